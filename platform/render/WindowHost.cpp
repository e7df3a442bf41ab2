#include "platform/render/WindowHost.h"

#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/render/CairoSurfaces.h"
#include "platform/render/SdlWindow.h"
#include "platform/ui/Application.h"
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
    if (auto alerts = ui::Application::sharedApplication().alertWindow()) alerts->layoutIfNeeded();
    const ns::Nanos now = loop.now();
    const bool animating = hasRunningAnimations(now) || renderer_.showsLayerAnimation();
    if (!dirty_ && !animating && !renderer_.hasNewVideoFrame(now)) return false;
    draw(now);
    return true;
}

void WindowHost::run() {
    stopped_ = closed_;
    auto& loop = ns::RunLoop::main();
    while (!stopped_) {
        turn();
        if (stopped_) break;
        const ns::Nanos now = loop.now();
        // A video on screen is watched at the display rate, like an animation.
        const bool moving = hasRunningAnimations(now) || renderer_.showsLayerAnimation() || renderer_.showsVideo();
        const ns::Nanos sleep = pacer_.sleepFor(now, lastFrame_, moving, loop.nextDeadline());
        if (sleep > 0) {
            if (auto event = window_->wait(sleep)) handle(*event);
        }
    }
}

bool WindowHost::hasRunningAnimations(ns::Nanos now) const {
    auto alerts = ui::Application::sharedApplication().alertWindow();
    return root_->hasRunningAnimations(now) || (alerts && alerts->hasRunningAnimations(now));
}

ui::Window& WindowHost::inputWindow() const {
    auto alerts = ui::Application::sharedApplication().alertWindow();
    return alerts ? *alerts : *root_;
}

void WindowHost::handle(const InputEvent& event) {
    using Kind = InputEvent::Kind;
    auto& app = ui::Application::sharedApplication();
    switch (event.kind) {
        case Kind::Other: return;
        case Kind::Redraw: break;
        case Kind::Press:
        case Kind::Move:
        case Kind::Release:
        case Kind::Wheel:
            if (!handlePointer(inputWindow(), event)) return;
            break;
        case Kind::Text: inputWindow().sendText(event.text); break;
        case Kind::DeleteBackward: inputWindow().sendDeleteBackward(); break;
        case Kind::Return: inputWindow().sendText("\n"); break;
        case Kind::FocusLost: app.resignActive(); break;
        case Kind::FocusGained: app.becomeActive(); break;
        case Kind::Minimized: app.enterBackground(); break;
        case Kind::Restored:
            // Restoring also undoes a maximised size; only a window coming back from the
            // background brings the app back to the front.
            if (app.applicationState() == ui::ApplicationState::Background) app.becomeActive();
            break;
        case Kind::Quit:
            app.terminate();
            closed_ = stopped_ = true;
            return;
    }
    dirty_ = true;
}

bool WindowHost::handlePointer(ui::Window& window, const InputEvent& event) {
    using Kind = InputEvent::Kind;
    // Window pixels to the window's points.
    const ui::Point p{event.x / scale_, event.y / scale_};
    switch (event.kind) {
        case Kind::Press: window.sendTouchBegan(p); return true;
        case Kind::Move:
            // A mouse moving with no button down is no finger on the glass.
            if (!event.buttonDown || !window.hasActiveTouch()) return false;
            window.sendTouchMoved(p);
            return true;
        case Kind::Release:
            if (!window.hasActiveTouch()) return false;
            window.sendTouchEnded(p);
            return true;
        case Kind::Wheel:
            // Turning the wheel away from the user shows what is above: the offset goes down.
            window.sendScrollWheel(p, -event.wheelX * kPointsPerWheelNotch, -event.wheelY * kPointsPerWheelNotch);
            return true;
        default: return false;
    }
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
