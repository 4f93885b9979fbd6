// Windows test helpers: a P-256 signing key made at test time and a small
// HTTP server on 127.0.0.1.
#pragma once

#include <cstdint>
#include <string>

// Makes a new key pair and keeps its private half: 0 with the public key
// (x then y, 32 big-endian bytes each), else -1.
int32_t test_key_make(uint8_t public_key[64]);
// Signs a SHA-256 digest with the key made last: 0 with r then s, else -1.
int32_t test_key_sign(const uint8_t digest[32], uint8_t signature[64]);

// What the server answers to every request.
struct TestHttpReply {
    int32_t status;
    std::string body;
    int32_t delay_ms;   // waited after the request and before the answer
    // With 0 or more, the headers and that many bytes of the body go before
    // the wait and the rest after it; with -1 all of it goes after the wait.
    int32_t body_before_delay = -1;
};

// Lets the platform's http_get reach the server by plain HTTP (to 127.0.0.1
// only), or no longer.
void test_http_allow_loopback_plain(int32_t on);
// Starts the server on a free port of 127.0.0.1: the port, or -1.
int32_t test_http_start(const TestHttpReply& reply);
// Stops it (ending a delayed answer early).
void test_http_stop();
// The requests served so far, and the last one's request line and headers.
int32_t test_http_request_count();
std::string test_http_last_request();
