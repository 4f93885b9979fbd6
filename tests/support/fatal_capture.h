// Fatal reports as exceptions, so that fatal paths can be tested in-process.
#pragma once

#include <functional>
#include <string>

struct FatalError {
    std::string message;
};

// Runs `action` with fatal reports turned into FatalError; returns the
// message of the fatal report it raised, or "" when it raised none.
std::string fatal_message_of(const std::function<void()>& action);

// Collects log lines instead of printing them, for the lifetime of the object.
struct LogCapture {
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::string& text() const;
};
