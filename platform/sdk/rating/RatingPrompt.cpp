/*
 * Runs the store-rating prompt. appLaunched hands a use count to RatingPromptRecord on a
 * low-priority queue, checks the thresholds in Options and the record, probes the network, and
 * then shows the alert on the main queue through a RatingAlertPresenter. The button the user taps
 * comes back through clickedButtonAtIndex, which writes the choice into the record or opens the
 * address built by storeURL. Showing, tapping and resigning active each set or clear showingAlert_
 * with one atomic exchange, so only one of them acts on a given alert. Options, the date source
 * and the presenter are read and written under mutex_.
 */
#include "platform/sdk/rating/RatingPrompt.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/StringValue.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sdk/rating/RatingPromptPresenter.h"
#include "platform/ui/Application.h"

namespace sdk {

namespace {

// These texts are also the keys into the strings table; withAppName replaces each %@ in them with
// the app's name.
constexpr const char* kTitle = "Rate %@";
constexpr const char* kMessage =
    "If you enjoy using %@, would you mind taking a moment to rate it? It won't take more than a minute. "
    "Thanks for your support!";
constexpr const char* kCancelButton = "No, Thanks";
constexpr const char* kRateButton = "Rate %@";
constexpr const char* kRemindButton = "Remind me later";
// Twenty seconds, used for both timeouts of the probe request.
constexpr ns::Nanos kProbeTimeout = 20 * ns::kNanosPerSecond;

// The process-wide prompt behind shared(), made on first use; sharedMutex guards sharedPrompt.
std::mutex sharedMutex;
std::shared_ptr<RatingPrompt> sharedPrompt;

// Empty when the key is missing or its value is not a string.
std::optional<std::string> infoString(const ns::Bundle& bundle, const std::string& key) {
    auto value = bundle.objectForInfoDictionaryKey(key);
    if (!value || !value->string()) return std::nullopt;
    return *value->string();
}

// The display name from the bundle's localised information table, when it has one.
std::optional<std::string> localizedDisplayName(const ns::Bundle& bundle) {
    // The table is read straight from the bundle's InfoPlist.strings file; a missing file, an
    // unreadable table or a non-string entry all give nothing.
    auto path = bundle.pathForResource("InfoPlist", "strings");
    if (!path) return std::nullopt;
    auto table = ns::PropertyListSerialization::readFile(*path);
    const ns::PlistValue* name = table ? table->find("CFBundleDisplayName") : nullptr;
    if (!name || !name->string()) return std::nullopt;
    return *name->string();
}

// Prefers the localised display name, then the display name in the information dictionary, then
// the bundle name.
std::optional<std::string> appName(const ns::Bundle& bundle) {
    if (auto name = localizedDisplayName(bundle)) return name;
    if (auto name = infoString(bundle, "CFBundleDisplayName")) return name;
    return infoString(bundle, "CFBundleName");
}

// The name goes in by plain substitution: a translated text is never used as a format.
std::string withAppName(std::string text, const std::string& name) {
    // Each search resumes just past the name it inserted, so a name that itself holds %@ is not
    // replaced again; for example "Rate %@" with the name Notes becomes "Rate Notes".
    for (auto at = text.find("%@"); at != std::string::npos; at = text.find("%@", at + name.size()))
        text.replace(at, 2, name);
    return text;
}

}  // namespace

// The prompt is created lazily under the lock, so first calls that race still get the same one.
std::shared_ptr<RatingPrompt> RatingPrompt::shared() {
    std::lock_guard lock(sharedMutex);
    if (!sharedPrompt) sharedPrompt = create();
    return sharedPrompt;
}

// A null prompt makes the next shared() create a fresh one.
void RatingPrompt::setShared(std::shared_ptr<RatingPrompt> prompt) {
    std::lock_guard lock(sharedMutex);
    sharedPrompt = std::move(prompt);
}

RatingPrompt::RatingPrompt()
    : now_([] { return ns::Date::now(); }), record_(ns::UserDefaults::standardUserDefaults()) {}

// The constructor is private, hence new rather than make_shared. The presenter and the
// notification closure hold only weak references, so neither keeps the prompt alive, while the
// prompt owns the presenter.
std::shared_ptr<RatingPrompt> RatingPrompt::create() {
    std::shared_ptr<RatingPrompt> prompt(new RatingPrompt());
    std::weak_ptr<RatingPrompt> weak = prompt;
    prompt->setPresenter(std::make_shared<RatingPromptPresenter>(weak));
    auto onResign = [weak](const ns::Notification&) {
        if (auto self = weak.lock()) self->willResignActive();
    };
    ns::NotificationCenter::defaultCenter().addObserver(prompt.get(), ui::Application::kWillResignActiveNotification,
                                                        nullptr, onResign);
    return prompt;
}

// Removes the observer that create() registered under this same pointer.
RatingPrompt::~RatingPrompt() { ns::NotificationCenter::defaultCenter().removeObserver(this); }

void RatingPrompt::setAppId(std::string appId) { setOption(&Options::appId, std::move(appId)); }
void RatingPrompt::setDaysUntilPrompt(double days) { setOption(&Options::daysUntilPrompt, days); }
void RatingPrompt::setUsesUntilPrompt(int uses) { setOption(&Options::usesUntilPrompt, uses); }
void RatingPrompt::setSignificantEventsUntilPrompt(int events) {
    setOption(&Options::significantEventsUntilPrompt, events);
}
void RatingPrompt::setTimeBeforeReminding(double days) { setOption(&Options::timeBeforeReminding, days); }
void RatingPrompt::setDebug(bool debug) { setOption(&Options::debug, debug); }

// Every setter goes through this one locked path and picks its field by pointer to member.
template <typename T>
void RatingPrompt::setOption(T Options::*field, T value) {
    std::lock_guard lock(mutex_);
    options_.*field = std::move(value);
}

void RatingPrompt::setPresenter(std::shared_ptr<RatingAlertPresenter> presenter) {
    std::lock_guard lock(mutex_);
    presenter_ = std::move(presenter);
}

void RatingPrompt::setDateSource(std::function<ns::Date()> now) {
    std::lock_guard lock(mutex_);
    now_ = std::move(now);
}

std::shared_ptr<RatingAlertPresenter> RatingPrompt::presenter() const {
    std::lock_guard lock(mutex_);
    return presenter_;
}

RatingPrompt::Options RatingPrompt::options() const {
    std::lock_guard lock(mutex_);
    return options_;
}

// The date source is called while mutex_ is held, so it must not call back into the prompt's
// locked accessors.
double RatingPrompt::now() const {
    std::lock_guard lock(mutex_);
    return now_().timeIntervalSince1970();
}

void RatingPrompt::appLaunched(bool canPromptForRating) {
    // shared_from_this needs the prompt to be owned by a shared_ptr, as create() ensures; the
    // captured pointer keeps the prompt alive until the queued work runs.
    auto self = shared_from_this();
    ns::dispatch::globalAsync(ns::dispatch::Priority::Low,
                              [self, canPromptForRating] { self->incrementAndRate(canPromptForRating); });
}

// Runs on the low-priority global queue.
void RatingPrompt::incrementAndRate(bool canPromptForRating) {
    auto bundle = ns::Bundle::mainBundle();
    // A bundle without a build version counts its uses under an empty version.
    record_.countUse(infoString(*bundle, "CFBundleVersion").value_or(""), now());
    // The network probe, which can block for the probe timeout, comes last inside
    // ratingAlertIsAppropriate and runs only once the thresholds pass.
    if (!canPromptForRating || !ratingConditionsHaveBeenMet(options()) || !ratingAlertIsAppropriate()) return;
    auto self = shared_from_this();
    ns::dispatch::mainAsync([self] { self->showRatingAlert(); });
}

// Each threshold compares seconds. With the defaults, the first use must be at least 30 × 86400 =
// 2,592,000 seconds ago, at least 20 uses must be counted, and any event count of 0 or more passes
// the -1 limit. A reminder must be at least 86400 seconds old, and a reminder date of 0 counts
// from 1970.
bool RatingPrompt::ratingConditionsHaveBeenMet(const Options& options) const {
    if (options.debug) return true;
    const double at = now();
    if (at - record_.firstUseDate() < options.daysUntilPrompt * kSecondsPerDay) return false;
    if (record_.useCount() < options.usesUntilPrompt) return false;
    if (record_.significantEventCount() < options.significantEventsUntilPrompt) return false;
    return at - record_.reminderDate() >= options.timeBeforeReminding * kSecondsPerDay;
}

bool RatingPrompt::ratingAlertIsAppropriate() const {
    // The probe runs only when the record allows an alert and none is showing.
    return !record_.declinedToRate() && !showingAlert_ && !record_.ratedCurrentVersion() && connectedToNetwork();
}

void RatingPrompt::showRatingAlert() {
    // The presenter is checked first, so the flag is never set when there is nothing to show the
    // alert on.
    auto presenter = this->presenter();
    // Two launches reported in quick succession must not stack two alerts.
    if (!presenter || showingAlert_.exchange(true)) return;
    presenter->presentAlert(ratingAlert());
}

void RatingPrompt::clickedButtonAtIndex(int index) {
    // The exchange drops a tap that arrives after the alert was answered or taken away by
    // willResignActive. Indices follow the alert's order: 0 cancel, 1 rate, 2 remind later; any
    // other index only clears the flag.
    if (!showingAlert_.exchange(false)) return;
    switch (index) {
        case kDeclineButtonIndex: record_.setDeclinedToRate(true); break;
        case kRateButtonIndex: rateApp(); break;
        case kRemindButtonIndex: record_.setReminderDate(now()); break;
        default: break;
    }
}

void RatingPrompt::rateApp() {
    // The version counts as rated even when no store address or presenter is available.
    record_.setRatedCurrentVersion(true);
    auto presenter = this->presenter();
    auto url = storeURL(options().appId);
    if (presenter && url) presenter->openURL(*url);
}

void RatingPrompt::willResignActive() {
    // The flag is cleared first, so a tap that arrives after the dismissal is ignored.
    if (!showingAlert_.exchange(false)) return;
    if (auto presenter = this->presenter()) presenter->dismissAlert();
}

RatingAlert RatingPrompt::ratingAlert() {
    auto bundle = ns::Bundle::mainBundle();
    // Each key text is looked up in the strings table and then given the name; the buttons come
    // out in the order the click indices expect.
    const std::string name = ns::describe(appName(*bundle));
    auto text = [&](const char* key) {
        return withAppName(bundle->localizedStringForKey(key, std::nullopt, std::string(kStringsTable)), name);
    };
    return RatingAlert{text(kTitle), text(kMessage), text(kCancelButton), {text(kRateButton), text(kRemindButton)}};
}

std::optional<std::string> RatingPrompt::storeURL(const std::string& appId) {
    auto host = ns::Settings::stringForKey(kStoreHostSetting);
    if (!host || host->empty()) return std::nullopt;
    const std::string id = ns::percentEncodeQueryValue(appId);
    const std::string base = "itms-apps://" + *host;
    if (ns::floatValue(ns::Settings::systemVersion()) < 8) return base + "/app/id" + id;
    return base + "/WebObjects/MZStore.woa/wa/viewContentsUserReviews?type=Purple+Software&id=" + id;
}

bool RatingPrompt::connectedToNetwork() {
    auto probe = ns::Settings::stringForKey(kProbeSetting);
    auto url = probe ? ns::URL::URLWithString(*probe) : std::nullopt;
    // A probe setting that is unset, cannot be parsed or has no host counts as no network.
    if (!url || !url->host()) return false;
    // Any answer from the probe's server will do: it is the route that is tested, not the page.
    ns::URLRequest request{*url, kProbeTimeout, kProbeTimeout};
    return !ns::URLConnection::sendSynchronousRequest(request).error;
}

}  // namespace sdk
