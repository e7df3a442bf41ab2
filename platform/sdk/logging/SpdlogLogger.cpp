/*
 * Adapts Logger to a spdlog logger, writing to standard error by default. Lines arrive already
 * formatted and filtered, so the output pattern prints only the text. The only thing taken from
 * each message is its flag, mapped to a spdlog level.
 */
#include "platform/sdk/logging/SpdlogLogger.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace sdk {

namespace {

spdlog::level::level_enum spdlogLevel(std::uint32_t flag) {
    switch (flag) {
    case LogFlagError: return spdlog::level::err;
    case LogFlagWarning: return spdlog::level::warn;
    case LogFlagInfo: return spdlog::level::info;
    case LogFlagDebug: return spdlog::level::debug;
    // Verbose and any other value, including a mask of several flags, map to trace.
    default: return spdlog::level::trace;
    }
}

std::shared_ptr<spdlog::logger> withPlainLines(std::shared_ptr<spdlog::logger> output) {
    // The line is complete already; the filtering happened in the log's levels.
    output->set_pattern("%v");
    // Trace lets every line through, so spdlog drops nothing the log's levels already admitted.
    output->set_level(spdlog::level::trace);
    return output;
}

}  // namespace

SpdlogLogger::SpdlogLogger()
    : SpdlogLogger(std::make_shared<spdlog::logger>("clipvora", std::make_shared<spdlog::sinks::stderr_sink_mt>())) {}

SpdlogLogger::SpdlogLogger(std::shared_ptr<spdlog::logger> output) : output_(withPlainLines(std::move(output))) {}

void SpdlogLogger::flush() { output_->flush(); }

// Passing the line as the argument of "{}" keeps braces in it from being read as format fields.
void SpdlogLogger::write(const LogMessage& message, const std::string& line) {
    // The line is data, never a format.
    output_->log(spdlogLevel(message.flag), "{}", line);
}

}  // namespace sdk
