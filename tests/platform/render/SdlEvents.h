#pragma once

#include <SDL.h>

#include <cstring>
#include <string>

#include "platform/ui/Geometry.h"

// Input put into SDL's event queue as the desktop would put it there, for a window host that
// runs on SDL's window-less video driver.
namespace sdltest {

// SDL_VIDEODRIVER for tests: a window that shows nothing and loads no graphics libraries (the
// offscreen driver's EGL ones leave allocations that the leak checker cannot attribute).
constexpr const char* kHeadlessVideoDriver = "dummy";

inline void push(SDL_Event e) { SDL_PushEvent(&e); }

// The left button pressed or let go at a point of the window.
inline void mouseButton(ui::Point p, bool down, double scale) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<Sint32>(p.x * scale);
    e.button.y = static_cast<Sint32>(p.y * scale);
    push(e);
}

// A left click at a point of the window, given in points, at the host's pixels per point.
inline void click(ui::Point p, double scale) {
    mouseButton(p, true, scale);
    mouseButton(p, false, scale);
}

// The mouse moved to a point with the left button held down.
inline void dragTo(ui::Point p, double scale) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.state = SDL_BUTTON_LMASK;
    e.motion.x = static_cast<Sint32>(p.x * scale);
    e.motion.y = static_cast<Sint32>(p.y * scale);
    push(e);
}

// The mouse wheel turned over a point of the window by whole notches: positive turns it away
// from the user, which shows what is above.
inline void wheel(ui::Point p, int notches, double scale) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    e.wheel.y = notches;
    e.wheel.preciseY = static_cast<float>(notches);
    e.wheel.mouseX = static_cast<Sint32>(p.x * scale);
    e.wheel.mouseY = static_cast<Sint32>(p.y * scale);
    push(e);
}

inline void windowEvent(SDL_WindowEventID id, int data1 = 0, int data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<Uint8>(id);
    e.window.data1 = data1;
    e.window.data2 = data2;
    push(e);
}

// The window manager gave the window a new size in pixels.
inline void resized(int width, int height) { windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, width, height); }

inline void type(const std::string& text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, text.c_str(), sizeof e.text.text - 1);
    push(e);
}

inline void key(SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    push(e);
}

}  // namespace sdltest
