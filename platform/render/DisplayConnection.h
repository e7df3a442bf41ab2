#pragma once

namespace render {

// Keeps the desktop's display connected (SDL's video) while it lives; windows opened meanwhile
// use it. Made by WindowHost::connect.
class DisplayConnection {
public:
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

private:
    friend class SdlWindow;
    DisplayConnection() = default;
};

}  // namespace render
