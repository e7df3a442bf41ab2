#pragma once

#include <memory>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/ImageView.h"

namespace sdk {

// The grey activity spinner of the refresh controls. It is hidden while stopped; while it
// animates it turns by one spoke every kStep, on a common-mode timer, so it keeps turning
// during a drag.
class RefreshSpinner : public ui::ImageView {
public:
    static std::shared_ptr<RefreshSpinner> create();
    RefreshSpinner();
    ~RefreshSpinner() override;

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return static_cast<bool>(timer_); }

    static constexpr int kSpokes = 12;
    static constexpr ns::Nanos kStep = ns::kNanosPerSecond / kSpokes;

private:
    void step();

    std::shared_ptr<ns::Timer> timer_;
    int spoke_ = 0;
};

}  // namespace sdk
