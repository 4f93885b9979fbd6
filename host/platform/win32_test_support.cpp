// Windows test helpers: a signing key (CNG) and a loopback HTTP server
// (Winsock) that serves one connection at a time on its own thread.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <bcrypt.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "host/platform/win32_internal.h"
#include "host/platform/win32_test_support.h"

// ---- Signing key ----

static BCRYPT_ALG_HANDLE sign_algorithm;
// Null until a key is made; test_key_sign refuses to sign while it is null.
static BCRYPT_KEY_HANDLE sign_key;

// Replaces the kept pair, so later signatures no longer match a public key handed out earlier.
int32_t test_key_make(uint8_t public_key[64]) {
    if (sign_key) BCryptDestroyKey(sign_key);
    sign_key = nullptr;
    // The provider is opened on the first call and kept in sign_algorithm for later ones.
    if (!sign_algorithm && BCryptOpenAlgorithmProvider(&sign_algorithm, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0) != 0)
        return -1;
    if (BCryptGenerateKeyPair(sign_algorithm, &sign_key, 256, 0) != 0 || BCryptFinalizeKeyPair(sign_key, 0) != 0)
        return -1;
    // The exported blob is an 8-byte header followed by x and y, so any size other than 72 is
    // refused and the copy below skips the header.
    uint8_t blob[sizeof(BCRYPT_ECCKEY_BLOB) + 64];
    ULONG size = 0;
    if (BCryptExportKey(sign_key, nullptr, BCRYPT_ECCPUBLIC_BLOB, blob, ULONG(sizeof blob), &size, 0) != 0 ||
        size != sizeof blob)
        return -1;
    std::memcpy(public_key, blob + sizeof(BCRYPT_ECCKEY_BLOB), 64);
    return 0;
}

int32_t test_key_sign(const uint8_t digest[32], uint8_t signature[64]) {
    if (!sign_key) return -1;
    // BCryptSignHash takes a non-const pointer, so the digest is copied rather than cast.
    uint8_t hash[32];
    std::memcpy(hash, digest, 32);
    ULONG size = 0;
    return BCryptSignHash(sign_key, nullptr, hash, 32, signature, 64, &size, 0) == 0 && size == 64 ? 0 : -1;
}

// ---- Loopback HTTP server ----

static SOCKET listener = INVALID_SOCKET;
static std::thread server;
// Set by the test's thread and polled by the server's, hence atomic.
static std::atomic<bool> stopping;
// Guards last_request and request_count, which the server thread writes while a test may read
// them.
static std::mutex requests_lock;
static std::string last_request;
static int32_t request_count;
// Written only while no server thread runs, so the thread reads it without the lock.
static TestHttpReply served;

static void send_all(SOCKET s, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take fewer bytes than offered, so the loop advances by what it returns; the cap
        // of 65536 keeps the length within an int.
        int piece = int(bytes.size() - sent < 65536 ? bytes.size() - sent : 65536);
        int n = send(s, bytes.data() + sent, piece, 0);
        if (n <= 0) return;
        sent += size_t(n);
    }
}

static void serve_connection(SOCKET s) {
    // Milliseconds for each recv. A client that connects and stays silent would otherwise hold
    // this thread, and with it the join in test_http_stop.
    DWORD receive_timeout = 2000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&receive_timeout), sizeof receive_timeout);
    std::string request;
    char chunk[2048];
    // Reads up to the blank line that ends the headers. The size is checked before each read, so
    // the text can pass 16384 by up to one chunk less a byte.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
        int n = recv(s, chunk, int(sizeof chunk), 0);
        if (n <= 0) break;
        request.append(chunk, size_t(n));
    }
    {
        // Recorded before any of the answer is sent, so a client that has its answer finds its
        // request already counted.
        std::lock_guard<std::mutex> hold(requests_lock);
        last_request = request;
        request_count++;
    }
    char head[256];
    std::snprintf(head, sizeof head, "HTTP/1.1 %d Answer\r\nContent-Length: %zu\r\nConnection: close\r\n\r\n",
                  int(served.status), served.body.size());
    std::string answer = head + served.body;
    // The bytes sent before the wait: with body_before_delay 10 it is the headers plus 10, with -1
    // none.
    size_t first = served.body_before_delay < 0 ? 0 : std::strlen(head) + size_t(served.body_before_delay);
    // substr throws when its start lies past the end, so a count larger than the body is cut to
    // the whole answer.
    if (first > answer.size()) first = answer.size();
    send_all(s, answer.substr(0, first));
    // Waits in 5 ms steps so that test_http_stop can cut a long delay short; the rest of the
    // answer is then not sent.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(served.delay_ms);
    while (!stopping && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!stopping) send_all(s, answer.substr(first));
    shutdown(s, SD_SEND);
    closesocket(s);
}

static void serve() {
    while (!stopping) {
        fd_set ready;
        // select rewrites the set, so it is filled again on each pass.
        FD_ZERO(&ready);
        FD_SET(listener, &ready);
        // 20 ms, the longest an idle server takes to look at stopping again.
        timeval wait = {0, 20000};
        if (select(0, &ready, nullptr, nullptr, &wait) <= 0) continue;
        SOCKET s = accept(listener, nullptr, nullptr);
        if (s != INVALID_SOCKET) serve_connection(s);
    }
}

void test_http_allow_loopback_plain(int32_t on) { win32_http_loopback_plain = on; }

int32_t test_http_start(const TestHttpReply& reply) {
    test_http_stop();
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return -1;
    listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET) return -1;
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname below reads back which one.
    address.sin_port = 0;
    int length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 4) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        closesocket(listener);
        listener = INVALID_SOCKET;
        return -1;
    }
    // test_http_stop has joined any earlier thread, so this state is set without the lock. It must
    // be complete before the new thread starts; with stopping still true, serve would return at
    // once.
    served = reply;
    last_request.clear();
    request_count = 0;
    stopping = false;
    server = std::thread(serve);
    return int32_t(ntohs(address.sin_port));
}

// The thread is joined before the listener closes, so select and accept never run on a closed
// socket. With nothing running, both conditions are false and the call only sets the flag.
void test_http_stop() {
    stopping = true;
    if (server.joinable()) server.join();
    if (listener != INVALID_SOCKET) {
        closesocket(listener);
        listener = INVALID_SOCKET;
        WSACleanup();
    }
}

int32_t test_http_request_count() {
    std::lock_guard<std::mutex> hold(requests_lock);
    return request_count;
}

std::string test_http_last_request() {
    std::lock_guard<std::mutex> hold(requests_lock);
    return last_request;
}
