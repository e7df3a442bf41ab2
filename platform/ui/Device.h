#pragma once

#include <string>

namespace ui {

enum class UserInterfaceIdiom { Unspecified = -1, Phone = 0, Pad = 1 };

// The device the app runs on. A desktop stands in for a phone; the idiom is a setting so the
// tablet paths can be exercised.
class Device {
public:
    static Device& currentDevice();

    UserInterfaceIdiom userInterfaceIdiom() const { return idiom_; }
    void setUserInterfaceIdiom(UserInterfaceIdiom idiom) { idiom_ = idiom; }

private:
    UserInterfaceIdiom idiom_ = UserInterfaceIdiom::Phone;
};

}  // namespace ui
