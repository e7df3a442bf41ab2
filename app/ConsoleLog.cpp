#include "app/ConsoleLog.h"

#include <memory>
#include <mutex>
#include <string>

#include "logformatter/JRMLogFormatter.h"
#include "platform/foundation/Console.h"
#include "platform/sdk/logging/SpdlogLogger.h"

namespace {

class ConsoleLineFormatter final : public sdk::LogFormatter {
public:
    std::string formatLogLine(const sdk::LogMessage& message) override {
        if (message.flag == sdk::LogFlagError || message.flag == sdk::LogFlagWarning) {
            return ns::Console::entry(framework().formatLogLine(message));
        }
        // The system log ends an entry with one line feed of its own, or none when the text has one.
        std::string_view text = message.message;
        if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
        return ns::Console::entry(text);
    }

private:
    // Made at the first error or warning: its date formatter would cost every launch several
    // milliseconds, and most runs log none.
    JRMLogFormatter& framework() {
        std::call_once(made_, [this] { framework_ = JRMLogFormatter::init(); });
        return *framework_;
    }

    std::once_flag made_;
    std::shared_ptr<JRMLogFormatter> framework_;
};

}  // namespace

void attachConsoleLog(sdk::Log& log) {
    auto console = std::make_shared<sdk::SpdlogLogger>();
    console->setLogFormatter(std::make_shared<ConsoleLineFormatter>());
    log.addLogger(console);
}
