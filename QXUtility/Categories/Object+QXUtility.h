#pragma once

// Questions any object can ask about the device it runs on. They read the main screen's bounds
// in points, so both orientations answer alike.
namespace QXCategories {

// Width or height of 480, 568, 667 or 736 points; no to screens of every other size.
bool isPhone4();
bool isPhone5();
bool isPhone6();
bool isPhone6Plus();

// The pad idiom; no on a phone and on a device that does not tell its idiom.
bool isPad();

}  // namespace QXCategories
