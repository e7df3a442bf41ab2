/*
 * Producers build a LogMessage and append it to a queue, counting serials. One delivery thread,
 * started in the constructor, pops messages in order and hands each to a snapshot of the loggers
 * whose level admits its flag. Synchronous logging and flush wait until the delivered count
 * reaches the serial of the newest queued message. queueMutex_ guards the queue and counters,
 * loggersMutex_ the registry. The destructor drains the queue before the thread ends.
 */
#include "platform/sdk/logging/Log.h"

#include <algorithm>

namespace sdk {

// thread_ is the last member, so the thread starts only after the queue and counters exist.
Log::Log() : thread_([this] { run(); }) {}

Log::~Log() {
    {
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
    }
    queueChanged_.notify_all();
    thread_.join();
}

Log& Log::shared() {
    // Never destroyed, so code that logs while the process exits still finds it.
    static Log* const log = new Log();
    return *log;
}

void Log::addLogger(std::shared_ptr<Logger> logger, LogLevel level) {
    if (!logger) return;
    std::lock_guard lock(loggersMutex_);
    loggers_.push_back({std::move(logger), level});
}

void Log::removeLogger(const std::shared_ptr<Logger>& logger) {
    std::lock_guard lock(loggersMutex_);
    std::erase_if(loggers_, [&](const Entry& e) { return e.logger == logger; });
}

void Log::removeAllLoggers() {
    std::lock_guard lock(loggersMutex_);
    loggers_.clear();
}

std::vector<std::shared_ptr<Logger>> Log::allLoggers() const {
    std::lock_guard lock(loggersMutex_);
    std::vector<std::shared_ptr<Logger>> out;
    for (const auto& e : loggers_) out.push_back(e.logger);
    return out;
}

void Log::log(bool asynchronous, LogLevel level, std::uint32_t flag, int context, std::string_view file,
              std::string_view function, std::int32_t line, const std::optional<std::string>& tag,
              const std::optional<std::string>& message) {
    // A mask test: with level Error|Warning (3) and flag Info (4), 3 & 4 is 0 and nothing is
    // logged.
    if (!message || (level & flag) == 0) return;
    LogMessage m;
    m.message = *message;
    m.level = level;
    m.flag = flag;
    m.context = context;
    m.file = std::string(file);
    m.fileName = LogMessage::fileNameOf(m.file);
    m.function = std::string(function);
    m.line = line;
    m.tag = tag;
    m.timestamp = ns::Date::now();

    if (!asynchronous && onDeliveryThread()) {
        // A logger that logs synchronously would otherwise wait on itself.
        deliver(m);
        return;
    }
    enqueue(std::move(m));
    if (!asynchronous) {
        std::uint64_t serial;
        {
            std::lock_guard lock(queueMutex_);
            // Taken after enqueue, so it covers this message and possibly later ones from other
            // threads, which the caller then waits for too.
            serial = queued_;
        }
        waitDelivered(serial);
    }
}

void Log::flush() {
    if (!onDeliveryThread()) {
        std::uint64_t serial;
        {
            std::lock_guard lock(queueMutex_);
            serial = queued_;
        }
        waitDelivered(serial);
    }
    for (const auto& logger : allLoggers()) logger->flush();
}

void Log::enqueue(LogMessage message) {
    {
        std::lock_guard lock(queueMutex_);
        queue_.push_back(std::move(message));
        ++queued_;
    }
    queueChanged_.notify_all();
}

void Log::deliver(const LogMessage& message) {
    std::vector<Entry> snapshot;
    {
        std::lock_guard lock(loggersMutex_);
        snapshot = loggers_;
    }
    for (const auto& e : snapshot) {
        // Each logger's own level filters again; for example, a logger added with Error alone
        // skips a Warning message.
        if (e.level & message.flag) e.logger->logMessage(message);
    }
}

void Log::waitDelivered(std::uint64_t serial) {
    std::unique_lock lock(queueMutex_);
    queueChanged_.wait(lock, [&] { return delivered_ >= serial; });
}

bool Log::onDeliveryThread() const { return std::this_thread::get_id() == thread_.get_id(); }

void Log::run() {
    std::unique_lock lock(queueMutex_);
    for (;;) {
        queueChanged_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        // Returns only once the queue is empty, so messages queued before destruction are still
        // delivered.
        if (queue_.empty()) return;  // stopping, and everything is out
        LogMessage message = std::move(queue_.front());
        queue_.pop_front();
        // Unlocked during delivery so producers can enqueue and waiters can check while loggers
        // write.
        lock.unlock();
        deliver(message);
        lock.lock();
        ++delivered_;
        // Wakes synchronous callers and flush, whose predicate checks delivered_ against their
        // serial.
        queueChanged_.notify_all();
    }
}

}  // namespace sdk
