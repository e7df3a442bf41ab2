/*
 * Converts a colour to packed 8-bit ARGB and prints its components unrounded.
 */
#include "platform/ui/Color.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace ui {

namespace {
std::uint32_t channel(double v) {
    if (!(v >= 0)) return 0;  // NaN and negatives
    // Values above 1 clamp to 255; 0.5 gives 127.5, which lround turns into 128.
    return static_cast<std::uint32_t>(std::lround(std::min(v, 1.0) * 255));
}
}  // namespace

std::uint32_t Color::argb() const {
    return channel(alpha) << 24 | channel(red) << 16 | channel(green) << 8 | channel(blue);
}

std::ostream& operator<<(std::ostream& os, const Color& c) {
    return os << "rgba(" << c.red << ", " << c.green << ", " << c.blue << ", " << c.alpha << ")";
}

}  // namespace ui
