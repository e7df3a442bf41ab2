#include "platform/render/SdlWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace render {

namespace {

// Shown and hidden are left out: SDL reports them while it sets the window up.
InputEvent::Kind windowChange(Uint8 event) {
    switch (event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: return InputEvent::Kind::Redraw;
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
        case SDL_WINDOWEVENT: out.kind = windowChange(e.window.event); break;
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

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::open(const std::string& title, int pixelWidth, int pixelHeight) {
    if (pixelWidth <= 0 || pixelHeight <= 0) return nullptr;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    if (!showsOnScreen()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    std::unique_ptr<SdlWindow> w(new SdlWindow());
    w->width_ = pixelWidth;
    w->height_ = pixelHeight;
    w->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, pixelWidth,
                                  pixelHeight, SDL_WINDOW_SHOWN);
    // Frames are drawn by cairo in memory, so presenting one is a copy, which the software
    // renderer makes into the window's own framebuffer (shared memory under X11). Accelerated
    // presenting, also of that framebuffer, would load and start the GL driver first: that
    // costs more at launch than the rest of it (a second and more where GL is in software) and
    // saves nothing on a picture copied once per frame. SDL_FRAMEBUFFER_ACCELERATION in the
    // environment still asks for an accelerated framebuffer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (w->window_) w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
    if (w->renderer_) {
        w->texture_ = SDL_CreateTexture(w->renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                        pixelWidth, pixelHeight);
    }
    if (!w->texture_) return nullptr;  // the destructor closes what was opened
    w->frame_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight));
    if (cairo_surface_status(w->frame_.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    return w;
}

SdlWindow::~SdlWindow() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

double SdlWindow::refreshRate() const {
    SDL_DisplayMode mode;
    const int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (SDL_GetCurrentDisplayMode(std::max(display, 0), &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
    return 60;
}

void SdlWindow::present() {
    cairo_surface_t* frame = frame_.get();
    cairo_surface_flush(frame);
    // cairo's ARGB32 is premultiplied native-endian 32-bit, the same layout as SDL's ARGB8888;
    // the frame is drawn over opaque black, so premultiplication changes nothing on screen.
    SDL_UpdateTexture(texture_, nullptr, cairo_image_surface_get_data(frame), cairo_image_surface_get_stride(frame));
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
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
