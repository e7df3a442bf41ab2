#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/sdk/logging/LogMessage.h"
#include "platform/sdk/logging/Logger.h"

namespace sdk {

// The central log: a registry of loggers, each with its own level, and one delivery thread that
// hands every message to them in the order the messages were logged. Tests build their own;
// the process has one default (shared()).
class Log {
public:
    Log();
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // The process-wide log, made on first use and kept until the process ends.
    static Log& shared();

    void addLogger(std::shared_ptr<Logger> logger, LogLevel level = LogLevelAll);
    void removeLogger(const std::shared_ptr<Logger>& logger);
    void removeAllLoggers();
    std::vector<std::shared_ptr<Logger>> allLoggers() const;

    // Logs one message. The text is taken as it is, never as a format. An absent text, or a flag
    // outside the given level, logs nothing. Asynchronous delivery returns at once; otherwise the
    // call returns once every logger has the message.
    void log(bool asynchronous, LogLevel level, std::uint32_t flag, int context, std::string_view file,
             std::string_view function, std::int32_t line, const std::optional<std::string>& tag,
             const std::optional<std::string>& message);

    // Waits until every message logged before the call has been delivered, then flushes the loggers.
    void flush();

private:
    struct Entry {
        std::shared_ptr<Logger> logger;
        LogLevel level;
    };

    void enqueue(LogMessage message);
    void deliver(const LogMessage& message);
    void waitDelivered(std::uint64_t serial);
    bool onDeliveryThread() const;
    void run();

    mutable std::mutex loggersMutex_;
    std::vector<Entry> loggers_;

    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::deque<LogMessage> queue_;
    std::uint64_t queued_ = 0;     // serial of the newest queued message
    std::uint64_t delivered_ = 0;  // serial of the newest delivered message
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace sdk
