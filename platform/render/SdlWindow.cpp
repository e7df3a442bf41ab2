#include "platform/render/SdlWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/render/ComposeCache.h"

namespace render {

namespace {

// Shown and hidden are left out: SDL reports them while it sets the window up.
InputEvent::Kind windowChange(Uint8 event) {
    switch (event) {
        case SDL_WINDOWEVENT_EXPOSED: return InputEvent::Kind::Redraw;
        case SDL_WINDOWEVENT_SIZE_CHANGED: return InputEvent::Kind::Resized;
        case SDL_WINDOWEVENT_FOCUS_LOST: return InputEvent::Kind::FocusLost;
        case SDL_WINDOWEVENT_FOCUS_GAINED: return InputEvent::Kind::FocusGained;
        case SDL_WINDOWEVENT_MINIMIZED: return InputEvent::Kind::Minimized;
        case SDL_WINDOWEVENT_RESTORED: return InputEvent::Kind::Restored;
        case SDL_WINDOWEVENT_CLOSE: return InputEvent::Kind::Quit;
        default: return InputEvent::Kind::Other;
    }
}

// Keys that type no text; the text itself comes as text input.
InputEvent::Kind key(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_BACKSPACE: return InputEvent::Kind::DeleteBackward;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return InputEvent::Kind::Return;
        default: return InputEvent::Kind::Other;
    }
}

InputEvent translate(const SDL_Event& e) {
    InputEvent out;
    switch (e.type) {
        case SDL_QUIT: out.kind = InputEvent::Kind::Quit; break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT) break;
            out.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::Press : InputEvent::Kind::Release;
            out.x = e.button.x;
            out.y = e.button.y;
            break;
        case SDL_MOUSEMOTION:
            out.kind = InputEvent::Kind::Move;
            out.x = e.motion.x;
            out.y = e.motion.y;
            out.buttonDown = (e.motion.state & SDL_BUTTON_LMASK) != 0;
            break;
        case SDL_MOUSEWHEEL:
            out.kind = InputEvent::Kind::Wheel;
            out.wheelX = e.wheel.preciseX;
            out.wheelY = e.wheel.preciseY;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
                out.wheelX = -out.wheelX;
                out.wheelY = -out.wheelY;
            }
            out.x = e.wheel.mouseX;
            out.y = e.wheel.mouseY;
            break;
        case SDL_WINDOWEVENT:
            out.kind = windowChange(e.window.event);
            out.x = e.window.data1;
            out.y = e.window.data2;
            break;
        case SDL_TEXTINPUT:
            out.kind = InputEvent::Kind::Text;
            out.text = e.text.text;
            break;
        case SDL_KEYDOWN: out.kind = key(e.key.keysym.sym); break;
        default: break;
    }
    return out;
}

// SDL falls back to a driver that shows nothing when no display is reachable; a window there
// would run unseen, so it counts as no display unless someone asked for that driver by name.
bool showsOnScreen() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    const bool invisible = std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return !invisible || (asked && std::strcmp(asked, driver) == 0);
}

// The pages of a new window surface are made in one call rather than one fault at a time as
// the first frame touches them: a frame is some hundreds of pages, and a fault is dear, the more
// so in a virtual machine. A kernel that does not know the call makes them at the faults, as before.
// A virtual machine may still map each page for the process only at its first touch: one read of
// each does that too.
void makePages(const void* pixels, std::size_t bytes) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(pixels) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(pixels) + bytes + page - 1) & ~(page - 1);
#ifdef MADV_POPULATE_WRITE
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#endif
    // A byte of the pixels in each page: the first page and the last may hold other data too.
    const auto last = reinterpret_cast<std::uintptr_t>(pixels) + bytes;
    for (std::uintptr_t at = reinterpret_cast<std::uintptr_t>(pixels); at < last; at = (at & ~(page - 1)) + page) {
        (void)*reinterpret_cast<const volatile unsigned char*>(at);
    }
}

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The desktop drivers that the environment names a display for, in SDL's own order. SDL tries
// every driver it has, and the Wayland library complains on the console where no Wayland session
// runs ("XDG_RUNTIME_DIR is invalid"); so only a driver with a display named is tried, and none
// where the environment names no display. Someone who names a driver (SDL_VIDEODRIVER) gets it.
std::string desktopDrivers() {
    std::string drivers;
    if (isSet("DISPLAY")) drivers = "x11";
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool waylandNamed = wayland && *wayland && (*wayland == '/' || isSet("XDG_RUNTIME_DIR"));
    if (waylandNamed || isSet("WAYLAND_SOCKET")) drivers += drivers.empty() ? "wayland" : ",wayland";
    return drivers;
}

}  // namespace

DisplayConnection::~DisplayConnection() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

std::unique_ptr<DisplayConnection> SdlWindow::connect() {
    if (!isSet("SDL_VIDEODRIVER")) {
        const std::string drivers = desktopDrivers();
        if (drivers.empty()) return nullptr;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    // Once, before the first connection, while the process has one thread.
    static const auto composeCache = isSet("DISPLAY") ? useComposeCache(ProcessIds::current()) : std::nullopt;
    (void)composeCache;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    std::unique_ptr<DisplayConnection> display(new DisplayConnection());  // from here it disconnects
    if (!showsOnScreen()) return nullptr;
    return display;
}

namespace {

// The window begun while the app launched, until open() takes it. Main thread only, like SDL's video.
std::unique_ptr<SdlWindow>& begunWindow() {
    static std::unique_ptr<SdlWindow> window;
    return window;
}

// Asks the display server to show the window, and does not wait as SDL would: a window manager
// takes its time to frame and map a window, which the caller spends on other work. SDL finds the
// window mapped (or waits for the rest) when it is shown.
void requestMap(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    XMapRaised(info.info.x11.display, info.info.x11.window);
    XFlush(info.info.x11.display);
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::create(std::unique_ptr<DisplayConnection> display, const std::string& title,
                                             PixelSize size, PixelSize minimum, bool shown) {
    if (!display || size.width <= 0 || size.height <= 0) return nullptr;
    std::unique_ptr<SdlWindow> w(new SdlWindow());  // from here the destructor closes what was opened
    w->display_ = std::move(display);
    w->title_ = title;
    // The window's surface straight on the display (X11's shared memory images), not through a
    // texture that a graphics stack, often a software one, would draw whole at every frame. The
    // environment variable of the same name still decides where set.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    w->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                                  size.height, (shown ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN) | SDL_WINDOW_RESIZABLE);
    if (!w->window_) return nullptr;
    SDL_SetWindowMinimumSize(w->window_, minimum.width, minimum.height);
    w->asked_ = size;
    return w;
}

void SdlWindow::begin(const std::string& title, PixelSize size, PixelSize minimum) {
    auto w = create(connect(), title, size, minimum, false);
    if (w) requestMap(w->window_);
    begunWindow() = std::move(w);
}

std::unique_ptr<SdlWindow> SdlWindow::open(const std::string& title, const SizeChooser& size, PixelSize minimum) {
    auto begun = std::move(begunWindow());
    auto display = connect();
    if (!display) return nullptr;
    // A new window opens on the first display.
    const PixelSize chosen = size(usableArea(0));
    std::unique_ptr<SdlWindow> w;
    if (begun && begun->title_ == title && begun->asked_.width == chosen.width && begun->asked_.height == chosen.height) {
        w = std::move(begun);
    } else {
        begun.reset();
        w = create(std::move(display), title, chosen, minimum, true);
    }
    if (!w) return nullptr;
    // The window manager may have given another size than the one asked for.
    PixelSize given = chosen;
    SDL_GetWindowSize(w->window_, &given.width, &given.height);
    if (!w->adoptSize(given)) return nullptr;
    // A begun window's surface is made while the window manager maps it; showing it waits for
    // what of that is left.
    SDL_ShowWindow(w->window_);
    // The first frame sent is the dearest: the display server maps the shared image's pages as
    // it first reads them, some hundreds of faults. The new frame, still black, is sent at once,
    // so the server does that while the first real frame is drawn and its black shows in the
    // meantime, where the window would show nothing of its own.
    w->present();
    return w;
}

SdlWindow::~SdlWindow() {
    releaseFrame();
    if (window_) SDL_DestroyWindow(window_);
}

std::uint32_t SdlWindow::id() const { return SDL_GetWindowID(window_); }

double SdlWindow::refreshRate() const {
    SDL_DisplayMode mode;
    const int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (SDL_GetCurrentDisplayMode(std::max(display, 0), &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
    return 60;
}

bool SdlWindow::adoptSize(PixelSize size) {
    if (size.width <= 0 || size.height <= 0) return false;
    if (frame_ && size.width == width_ && size.height == height_) return true;
    const PixelSize before{width_, height_};
    width_ = size.width;
    height_ = size.height;
    releaseFrame();
    prepareFrame();
    if (frame_) return true;
    width_ = before.width;
    height_ = before.height;
    prepareFrame();
    return false;
}

bool SdlWindow::prepareFrame() {
    // SDL makes the window's surface anew after the window's size changed (only while it handles
    // events, never between here and present()); until the frame has that size too, ours is drawn
    // and what overlaps is copied. Making it anew unmaps the old one: its pages are made first.
    waitForPages();
    SDL_Surface* screen = SDL_GetWindowSurface(window_);
    // cairo's RGB24 is native-endian 32-bit words 0x00RRGGBB, SDL's RGB888.
    const bool drawable = screen && screen->pixels && screen->format->format == SDL_PIXELFORMAT_RGB888 &&
                          screen->w == width_ && screen->h == height_ && screen->pitch % 4 == 0;
    if (drawable) {
        if (frame_ && screen == screen_ && screen->pixels == screenPixels_) return true;
        SurfacePtr onScreen(cairo_image_surface_create_for_data(static_cast<unsigned char*>(screen->pixels),
                                                                CAIRO_FORMAT_RGB24, width_, height_, screen->pitch));
        if (cairo_surface_status(onScreen.get()) == CAIRO_STATUS_SUCCESS) {
            releaseFrame();
            // Made on another thread while the window gets on with its first frame's other work;
            // nothing draws into the surface before they are.
            pagesMade_ = std::async(std::launch::async, makePages, static_cast<const void*>(screen->pixels),
                                    static_cast<std::size_t>(screen->pitch) * height_);
            frame_ = std::move(onScreen);
            screen_ = screen;
            screenPixels_ = screen->pixels;
            return false;
        }
    }
    if (frame_ && !screen_) return true;
    releaseFrame();
    makeOwnFrame();
    return false;
}

bool SdlWindow::makeOwnFrame() {
    SurfacePtr frame(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_));
    if (cairo_surface_status(frame.get()) != CAIRO_STATUS_SUCCESS) return false;
    SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(cairo_image_surface_get_data(frame.get()), width_, height_, 32,
                                                           cairo_image_surface_get_stride(frame.get()),
                                                           SDL_PIXELFORMAT_RGB888);
    if (!view) return false;
    frameView_ = view;
    frame_ = std::move(frame);
    return true;
}

void SdlWindow::waitForPages() {
    if (pagesMade_.valid()) pagesMade_.get();
}

cairo_surface_t* SdlWindow::frameSurface() {
    waitForPages();
    return frame_.get();
}

void SdlWindow::releaseFrame() {
    waitForPages();
    if (frameView_) SDL_FreeSurface(frameView_);
    frameView_ = nullptr;
    frame_.reset();
    screen_ = nullptr;
    screenPixels_ = nullptr;
}

SdlWindow::PixelSize SdlWindow::usableArea(int display) {
    SDL_Rect area{};
    if (SDL_GetDisplayUsableBounds(display, &area) != 0 && SDL_GetDisplayBounds(display, &area) != 0) return {};
    return {area.w, area.h};
}

SdlWindow::PixelSize SdlWindow::usableArea() const { return usableArea(std::max(SDL_GetWindowDisplayIndex(window_), 0)); }

void SdlWindow::requestSize(PixelSize size) {
    // Maximised or full screen, the window manager decides the size.
    if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) return;
    SDL_SetWindowSize(window_, size.width, size.height);
}

void SdlWindow::present() { present({PixelRect{0, 0, width_, height_}}); }

void SdlWindow::present(const std::vector<PixelRect>& parts) {
    if (!frame_) return;
    cairo_surface_flush(frame_.get());
    std::vector<SDL_Rect> shown;
    shown.reserve(parts.size());
    if (screen_) {
        const SDL_Rect all{0, 0, width_, height_};
        for (const PixelRect& part : parts) {
            SDL_Rect rect{part.x, part.y, part.width, part.height};
            if (SDL_IntersectRect(&rect, &all, &rect)) shown.push_back(rect);
        }
    } else if (SDL_Surface* screen = SDL_GetWindowSurface(window_)) {
        for (const PixelRect& part : parts) {
            SDL_Rect from{part.x, part.y, part.width, part.height};
            SDL_Rect to = from;  // SDL clips it to the screen
            if (SDL_BlitSurface(frameView_, &from, screen, &to) == 0 && to.w > 0 && to.h > 0) shown.push_back(to);
        }
    }
    if (!shown.empty()) SDL_UpdateWindowSurfaceRects(window_, shown.data(), static_cast<int>(shown.size()));
}

std::optional<InputEvent> SdlWindow::poll() {
    SDL_Event e;
    if (!SDL_PollEvent(&e)) return std::nullopt;
    return translate(e);
}

std::optional<InputEvent> SdlWindow::wait(ns::Nanos timeout) {
    SDL_Event e;
    const int ms = static_cast<int>(std::clamp<ns::Nanos>((timeout + 999'999) / 1'000'000, 0, 1'000'000));
    if (!SDL_WaitEventTimeout(&e, ms)) return std::nullopt;
    return translate(e);
}

void SdlWindow::wake() {
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    SDL_PushEvent(&e);
}

}  // namespace render
