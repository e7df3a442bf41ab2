#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/render/CairoSurfaces.h"
#include "platform/render/DisplayConnection.h"

struct SDL_Window;
struct SDL_Surface;

namespace render {

// Input as the window host needs it, in window pixels, free of SDL's types.
struct InputEvent {
    enum class Kind {
        Press, Move, Release, Wheel,
        Text, DeleteBackward, Return,               // the keyboard
        FocusLost, FocusGained, Minimized, Restored,  // the window
        Resized,                                      // x and y hold its new pixel size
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

// The SDL side of the window: one resizable window, the cairo surface of its pixel size that a
// frame is drawn into, and the event queue. A frame is drawn straight into the window's own
// surface (X11's shared memory image) where that holds cairo's pixels as they are, else into a
// surface of ours that is copied there; only the parts that changed go to the screen. The frame
// is drawn on the processor anyway, and a graphics stack would only copy it again, whole, at
// every frame. Internal to the renderer.
class SdlWindow {
public:
    struct PixelSize {
        int width = 0;
        int height = 0;
    };
    struct PixelRect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    // Picks the window's pixel size from the usable area of the display it opens on (the
    // screen less the panels of the desktop).
    using SizeChooser = std::function<PixelSize(PixelSize usable)>;

    // Connects SDL's video to the desktop's display; nothing where the environment names no
    // display a user can see, or SDL cannot reach it.
    static std::unique_ptr<DisplayConnection> connect();
    // Begins opening a window of the size and title that open() will then most likely ask for,
    // so that the window manager maps it while the app launches. open() takes it if it asks for
    // the same, else closes it.
    static void begin(const std::string& title, PixelSize size, PixelSize minimum);
    // Nothing when SDL cannot open a window (no display, no video driver) or the chosen size is
    // empty. The window can be resized down to minimum.
    static std::unique_ptr<SdlWindow> open(const std::string& title, const SizeChooser& size, PixelSize minimum);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // SDL's number for the window.
    std::uint32_t id() const;
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    // The display's refresh rate, or 60 when it does not say.
    double refreshRate() const;
    // The usable area of a display, the screen less the desktop's panels (0 x 0 when not known).
    static PixelSize usableArea(int display);
    // The usable area of the display the window is on.
    PixelSize usableArea() const;
    // Asks for a new size; the window manager may refuse it (a maximised window keeps its size),
    // and a Resized event tells what came of it.
    void requestSize(PixelSize size);
    // Makes the frame surface the window's size after it changed; false when it could not be
    // made, and the old one stays.
    bool adoptSize(PixelSize size);

    // Readies the surface the next frame is drawn into; false when what was drawn before is gone
    // (the window's surface was made anew) and the whole frame must be drawn.
    bool prepareFrame();
    // The surface the next frame is drawn into, of the window's pixel size, opaque; kept between
    // frames, so a frame may redraw only a part of it.
    cairo_surface_t* frameSurface();
    // Shows what was drawn into the frame surface: the whole of it, or only the given parts.
    void present();
    void present(const std::vector<PixelRect>& parts);
    std::optional<InputEvent> poll();
    // Waits up to timeout for one event; nothing when none came.
    std::optional<InputEvent> wait(ns::Nanos timeout);
    // Wakes a wait() from any thread.
    static void wake();

private:
    SdlWindow() = default;
    // A window of the size on the display, shown or not yet, with no surface.
    static std::unique_ptr<SdlWindow> create(std::unique_ptr<DisplayConnection> display, const std::string& title,
                                             PixelSize size, PixelSize minimum, bool shown);
    // A frame surface of our own, of the window's pixel size, that present() copies from.
    bool makeOwnFrame();
    void releaseFrame();
    // Waits until the pages of the window's surface are made, where they are being made.
    void waitForPages();

    std::unique_ptr<DisplayConnection> display_;
    SDL_Window* window_ = nullptr;
    std::string title_;
    PixelSize asked_;  // the size the window was made at
    SurfacePtr frame_;
    SDL_Surface* frameView_ = nullptr;  // our frame's pixels as SDL sees them, to copy from
    SDL_Surface* screen_ = nullptr;     // the window's surface that frame_ draws into, if it does
    void* screenPixels_ = nullptr;
    std::future<void> pagesMade_;  // the pages of the window's surface, made for the first frame
    int width_ = 0;
    int height_ = 0;
};

}  // namespace render
