#include "platform/render/WindowHost.h"

#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/render/CairoSurfaces.h"
#include "platform/render/SdlWindow.h"
#include "platform/ui/Window.h"

namespace render {

namespace {

// One wheel notch scrolls this many points, about three lines of text.
constexpr double kPointsPerWheelNotch = 40;

// With the run loop's wake-ups arriving as window events this cap only bounds a missed one.
constexpr ns::Nanos kMaxIdleSleep = ns::kNanosPerSecond;

}  // namespace

std::unique_ptr<WindowHost> WindowHost::open(std::shared_ptr<ui::Window> root, Options options) {
    if (!root || !(options.scale > 0)) return nullptr;
    const ui::Size size = root->bounds().size;
    const int w = static_cast<int>(std::ceil(size.width * options.scale));
    const int h = static_cast<int>(std::ceil(size.height * options.scale));
    auto window = SdlWindow::open(options.title, w, h);
    if (!window) return nullptr;
    return std::unique_ptr<WindowHost>(new WindowHost(std::move(root), std::move(window), options.scale));
}

WindowHost::WindowHost(std::shared_ptr<ui::Window> root, std::unique_ptr<SdlWindow> window, double scale)
    : root_(std::move(root)),
      window_(std::move(window)),
      scale_(scale),
      pacer_(window_->refreshRate(), kMaxIdleSleep) {
    // Work posted to the main queue from another thread must end the wait for input.
    ns::RunLoop::main().setWakeHandler([] { SdlWindow::wake(); });
}

WindowHost::~WindowHost() { ns::RunLoop::main().setWakeHandler(nullptr); }

bool WindowHost::turn() {
    while (auto event = window_->poll()) handle(*event);
    auto& loop = ns::RunLoop::main();
    while (loop.runOnce()) dirty_ = true;
    root_->layoutIfNeeded();
    const ns::Nanos now = loop.now();
    const bool animating = root_->hasRunningAnimations(now) || renderer_.showsLayerAnimation();
    if (!dirty_ && !animating && !renderer_.hasNewVideoFrame(now)) return false;
    draw(now);
    return true;
}

void WindowHost::run() {
    stopped_ = false;
    auto& loop = ns::RunLoop::main();
    while (!stopped_) {
        turn();
        if (stopped_) break;
        const ns::Nanos now = loop.now();
        // A video on screen is watched at the display rate, like an animation.
        const bool moving = root_->hasRunningAnimations(now) || renderer_.showsLayerAnimation() || renderer_.showsVideo();
        const ns::Nanos sleep = pacer_.sleepFor(now, lastFrame_, moving, loop.nextDeadline());
        if (sleep > 0) {
            if (auto event = window_->wait(sleep)) handle(*event);
        }
    }
}

void WindowHost::handle(const InputEvent& event) {
    using Kind = InputEvent::Kind;
    // Window pixels to the window's points.
    const ui::Point p{event.x / scale_, event.y / scale_};
    switch (event.kind) {
        case Kind::Quit: stopped_ = true; return;
        case Kind::Other: return;
        case Kind::Redraw: break;
        case Kind::Press: root_->sendTouchBegan(p); break;
        case Kind::Move:
            // A mouse moving with no button down is no finger on the glass.
            if (!event.buttonDown || !root_->hasActiveTouch()) return;
            root_->sendTouchMoved(p);
            break;
        case Kind::Release:
            if (!root_->hasActiveTouch()) return;
            root_->sendTouchEnded(p);
            break;
        case Kind::Wheel:
            // Turning the wheel away from the user shows what is above: the offset goes down.
            root_->sendScrollWheel(p, -event.wheelX * kPointsPerWheelNotch, -event.wheelY * kPointsPerWheelNotch);
            break;
    }
    dirty_ = true;
}

void WindowHost::draw(ns::Nanos now) {
    ContextPtr cr(cairo_create(window_->frameSurface()));
    renderer_.drawFrame(cr.get(), *root_, scale_, now);
    cr.reset();
    window_->present();
    dirty_ = false;
    lastFrame_ = now;
    ++framesDrawn_;
}

}  // namespace render
