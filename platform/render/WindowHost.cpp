#include "platform/render/WindowHost.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/render/CairoSurfaces.h"
#include "platform/render/FontLoading.h"
#include "platform/render/SdlWindow.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace render {

namespace {

// One wheel notch scrolls this many points, about three lines of text.
constexpr double kPointsPerWheelNotch = 40;

// With the run loop's wake-ups arriving as window events this cap only bounds a missed one.
constexpr ns::Nanos kMaxIdleSleep = ns::kNanosPerSecond;

// The pixels per point that keep text sharp on a desktop screen, where the window fits.
constexpr double kPreferredScale = 2;
// Room the window manager's title bar and borders take around the window, in pixels.
constexpr double kFrameWidth = 16;
constexpr double kFrameHeight = 48;
// The window may be made as small as this many pixels per point, and no smaller.
constexpr double kMinimumScale = 0.5;

SdlWindow::PixelSize pixelsFor(ui::Size points, double scale) {
    return {static_cast<int>(std::lround(points.width * scale)), static_cast<int>(std::lround(points.height * scale))};
}

// The largest pixels per point at which the window fits the usable area with its frame; nothing
// when the area is not known.
std::optional<double> largestFitting(ui::Size points, ui::Size usable) {
    if (!(points.width > 0 && points.height > 0) || !(usable.width > 0 && usable.height > 0)) return std::nullopt;
    const double fits = std::min((usable.width - kFrameWidth) / points.width, (usable.height - kFrameHeight) / points.height);
    return std::max(fits, kMinimumScale);
}

ui::Size sizeOf(SdlWindow::PixelSize pixels) { return {static_cast<double>(pixels.width), static_cast<double>(pixels.height)}; }

// The pixels per point at which the points fit into the pixels.
double scaleIn(ui::Size points, ui::Size pixels) { return std::min(pixels.width / points.width, pixels.height / points.height); }

// The window's pixel size on opening: at the scale asked for, or else the one that fits the display.
SdlWindow::PixelSize openingSize(ui::Size points, double scale, SdlWindow::PixelSize usable) {
    return pixelsFor(points, scale > 0 ? scale : WindowHost::fittingScale(points, sizeOf(usable)));
}

}  // namespace

double WindowHost::fittingScale(ui::Size points, ui::Size usable) {
    return std::min(largestFitting(points, usable).value_or(kPreferredScale), kPreferredScale);
}

std::unique_ptr<DisplayConnection> WindowHost::connect(Options options) {
    auto display = SdlWindow::connect();
    if (!display) return nullptr;
    const ui::Size points = ui::Screen::mainScreen().bounds().size;
    const SdlWindow::PixelSize size = openingSize(points, options.scale, SdlWindow::usableArea(0));
    // The scale the window will be drawn at, to the last digit: glyphs are made for one.
    startLoadingFonts(scaleIn(points, sizeOf(size)));
    SdlWindow::begin(options.title, size, pixelsFor(points, kMinimumScale));
    return display;
}

std::unique_ptr<WindowHost> WindowHost::open(std::shared_ptr<ui::Window> root, Options options) {
    if (!root || !(options.scale >= 0) || !std::isfinite(options.scale)) return nullptr;
    const ui::Size points = root->bounds().size;
    const auto size = [&](SdlWindow::PixelSize usable) { return openingSize(points, options.scale, usable); };
    auto window = SdlWindow::open(options.title, size, pixelsFor(points, kMinimumScale));
    if (!window) return nullptr;
    return std::unique_ptr<WindowHost>(new WindowHost(std::move(root), std::move(window)));
}

WindowHost::WindowHost(std::shared_ptr<ui::Window> root, std::unique_ptr<SdlWindow> window)
    : root_(std::move(root)),
      window_(std::move(window)),
      pacer_(window_->refreshRate(), kMaxIdleSleep) {
    fit();
    // Work posted to the main queue from another thread must end the wait for input.
    ns::RunLoop::main().setWakeHandler([] { SdlWindow::wake(); });
}

WindowHost::~WindowHost() { ns::RunLoop::main().setWakeHandler(nullptr); }

ui::Size WindowHost::pixelSize() const {
    return {static_cast<double>(window_->pixelWidth()), static_cast<double>(window_->pixelHeight())};
}

void WindowHost::fit() {
    const ui::Size points = root_->bounds().size;
    const ui::Size pixels = pixelSize();
    if (!(points.width > 0 && points.height > 0)) return;
    scale_ = scaleIn(points, pixels);
    // On whole pixels, so that lines and text stay as sharp as at the origin.
    origin_ = {std::floor((pixels.width - points.width * scale_) / 2), std::floor((pixels.height - points.height * scale_) / 2)};
}

void WindowHost::resized() {
    const double before = scale_;
    fit();
    // The side that was dragged sets the scale, as far as the display has room; the window is
    // asked to take the root's aspect at it.
    const ui::Size points = root_->bounds().size;
    const ui::Size pixels = pixelSize();
    if (!(points.width > 0 && points.height > 0)) return;
    const double byWidth = pixels.width / points.width;
    const double byHeight = pixels.height / points.height;
    double wanted = std::max(std::abs(byWidth - before) > std::abs(byHeight - before) ? byWidth : byHeight, kMinimumScale);
    if (const auto room = largestFitting(points, sizeOf(window_->usableArea()))) wanted = std::min(wanted, *room);
    const SdlWindow::PixelSize aspect = pixelsFor(points, wanted);
    // Within a pixel of it, the window has the aspect already (the sizes are whole pixels).
    if (std::abs(aspect.width - pixels.width) > 1 || std::abs(aspect.height - pixels.height) > 1) window_->requestSize(aspect);
}

bool WindowHost::turn() {
    while (auto event = window_->poll()) handle(*event);
    auto& loop = ns::RunLoop::main();
    while (loop.runOnce()) dirty_ = true;
    root_->layoutIfNeeded();
    if (auto alerts = ui::Application::sharedApplication().alertWindow()) alerts->layoutIfNeeded();
    // Nobody sees a minimised window: what changed is drawn once it is back.
    if (minimized_) return false;
    const ns::Nanos now = loop.now();
    const bool animating = hasRunningAnimations(now) || renderer_.showsLayerAnimation();
    if (dirty_ || animating) {
        draw(now, std::nullopt);
        return true;
    }
    // Only videos moved on: only where they show is drawn again, and sent to the screen.
    auto areas = renderer_.changedVideoAreas(now);
    if (areas.empty()) return false;
    draw(now, std::move(areas));
    return true;
}

void WindowHost::run() {
    stopped_ = closed_;
    auto& loop = ns::RunLoop::main();
    while (!stopped_) {
        ++loopTurns_;
        turn();
        if (stopped_) break;
        const ns::Nanos now = loop.now();
        const bool animating = !minimized_ && (hasRunningAnimations(now) || renderer_.showsLayerAnimation());
        // A video on screen wakes the loop when its next picture is due, not before.
        const auto picture = minimized_ ? std::nullopt : renderer_.nextVideoFrameDue(now);
        const ns::Nanos sleep = pacer_.sleepFor(now, lastFrame_, animating, loop.nextDeadline(), picture.value_or(-1));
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
        case Kind::Redraw:
            // Only a window on screen is exposed, whatever news of its restoring was missed.
            minimized_ = false;
            break;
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
        case Kind::Minimized:
            minimized_ = true;
            app.enterBackground();
            break;
        case Kind::Restored:
            minimized_ = false;
            // Restoring also undoes a maximised size; only a window coming back from the
            // background brings the app back to the front.
            if (app.applicationState() == ui::ApplicationState::Background) app.becomeActive();
            break;
        case Kind::Resized:
            if (!window_->adoptSize({static_cast<int>(event.x), static_cast<int>(event.y)})) return;
            resized();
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
    const ui::Point p{(event.x - origin_.x) / scale_, (event.y - origin_.y) / scale_};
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

void WindowHost::draw(ns::Nanos now, std::optional<std::vector<ui::Rect>> areas) {
    // What was drawn before is gone with the window's old surface: all of it is drawn again.
    if (!window_->prepareFrame()) areas.reset();
    if (!window_->frameSurface()) return;
    ContextPtr cr(cairo_create(window_->frameSurface()));
    std::vector<SdlWindow::PixelRect> parts;
    if (areas) {
        // On whole pixels: the clip needs no antialiasing, and what is shown is what was redrawn.
        const ui::Size frame = pixelSize();
        for (const ui::Rect& area : *areas) {
            const int x0 = static_cast<int>(std::max(std::floor(area.x()), 0.0));
            const int y0 = static_cast<int>(std::max(std::floor(area.y()), 0.0));
            const int x1 = static_cast<int>(std::min(std::ceil(area.maxX()), frame.width));
            const int y1 = static_cast<int>(std::min(std::ceil(area.maxY()), frame.height));
            if (x1 <= x0 || y1 <= y0) continue;
            parts.push_back({x0, y0, x1 - x0, y1 - y0});
            cairo_rectangle(cr.get(), x0, y0, x1 - x0, y1 - y0);
        }
        cairo_clip(cr.get());
    }
    cairo_translate(cr.get(), origin_.x, origin_.y);
    renderer_.drawFrame(cr.get(), *root_, scale_, now);
    cr.reset();
    if (areas) {
        window_->present(parts);
    } else {
        window_->present();
        dirty_ = false;
    }
    lastFrame_ = now;
    ++framesDrawn_;
}

}  // namespace render
