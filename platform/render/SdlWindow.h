#pragma once

#include <cairo.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/render/CairoSurfaces.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace render {

// Input as the window host needs it, in window pixels, free of SDL's types.
struct InputEvent {
    enum class Kind {
        Press, Move, Release, Wheel,
        Text, DeleteBackward, Return,               // the keyboard
        FocusLost, FocusGained, Minimized, Restored,  // the window
        Quit, Redraw, Other
    };
    Kind kind = Kind::Other;
    double x = 0;
    double y = 0;
    double wheelX = 0;  // notches, positive to the right
    double wheelY = 0;  // notches, positive away from the user
    bool buttonDown = false;
    std::string text;  // typed text, UTF-8
};

// The SDL side of the window: one window of fixed pixel size, a streaming texture that takes
// the cairo-drawn frame, and the event queue. Internal to the renderer.
class SdlWindow {
public:
    // Nothing when SDL cannot open a window (no display, no video driver).
    static std::unique_ptr<SdlWindow> open(const std::string& title, int pixelWidth, int pixelHeight);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    // The display's refresh rate, or 60 when it does not say.
    double refreshRate() const;

    // The surface the next frame is drawn into, of the window's pixel size; kept between frames.
    cairo_surface_t* frameSurface() const { return frame_.get(); }
    // Shows what was drawn into the frame surface.
    void present();
    std::optional<InputEvent> poll();
    // Waits up to timeout for one event; nothing when none came.
    std::optional<InputEvent> wait(ns::Nanos timeout);
    // Wakes a wait() from any thread.
    static void wake();

private:
    SdlWindow() = default;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SurfacePtr frame_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace render
