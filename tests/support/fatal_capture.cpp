#include "tests/support/fatal_capture.h"

#include "runtime/host_services.h"

static void throw_fatal(const char* message) { throw FatalError{message}; }

std::string fatal_message_of(const std::function<void()>& action) {
    void (*saved)(const char*) = host_services.fatal_report;
    host_services.fatal_report = throw_fatal;
    std::string message;
    try {
        action();
    } catch (const FatalError& e) {
        message = e.message;
    }
    host_services.fatal_report = saved;
    return message;
}

static std::string captured;
static void capture_line(const char* line) {
    captured += line;
    captured += '\n';
}
static void (*saved_log_line)(const char*);

LogCapture::LogCapture() {
    captured.clear();
    saved_log_line = host_services.log_line;
    host_services.log_line = capture_line;
}
LogCapture::~LogCapture() { host_services.log_line = saved_log_line; }
const std::string& LogCapture::text() const { return captured; }
