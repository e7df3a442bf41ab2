#include "platform/sdk/refresh/RefreshImages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

#include "platform/sdk/refresh/RefreshComponent.h"

namespace sdk {

namespace {

constexpr double kScale = 2;
constexpr int kSamples = 4;  // per axis, for smooth edges

// Coverage in [0, 1] at a point given in points.
using Shape = std::function<double(double x, double y)>;

std::shared_ptr<ui::Image> paint(double width, double height, ui::Color color, const Shape& shape) {
    const int w = static_cast<int>(width * kScale), h = static_cast<int>(height * kScale);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 0);
    for (int py = 0; py < h; ++py) {
        for (int px = 0; px < w; ++px) {
            double sum = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    sum += shape((px + (sx + 0.5) / kSamples) / kScale, (py + (sy + 0.5) / kSamples) / kScale);
                }
            }
            const double a = color.alpha * sum / (kSamples * kSamples);
            auto* p = &rgba[(static_cast<std::size_t>(py) * w + px) * 4];
            p[0] = static_cast<std::uint8_t>(std::lround(color.red * 255));
            p[1] = static_cast<std::uint8_t>(std::lround(color.green * 255));
            p[2] = static_cast<std::uint8_t>(std::lround(color.blue * 255));
            p[3] = static_cast<std::uint8_t>(std::lround(std::clamp(a, 0.0, 1.0) * 255));
        }
    }
    return ui::Image::imageWithPixels(w, h, std::move(rgba), kScale);
}

// Distance from (x, y) to the segment from a to b.
double segmentDistance(double x, double y, ui::Point a, ui::Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
}

}  // namespace

// The pictures are the same for every control and every launch: each is drawn once, when a
// control first needs it, and shared.
std::shared_ptr<ui::Image> refreshArrowImage(ArrowDirection direction) {
    static const auto draw = [](bool up) {
        constexpr double kW = 15, kH = 40, kShaft = 1.5, kHead = 12;
        return paint(kW, kH, RefreshComponent::textColor(), [up](double x, double y) {
            // Drawn pointing down; an upward arrow is the same shape upside down.
            if (up) y = kH - y;
            const double mid = kW / 2;
            if (y < kH - kHead) return std::fabs(x - mid) <= kShaft ? 1.0 : 0.0;
            // The head narrows from the full width to a point at the bottom.
            const double half = mid * (kH - y) / kHead;
            return std::fabs(x - mid) <= half ? 1.0 : 0.0;
        });
    };
    static const auto down = draw(false), up = draw(true);
    return direction == ArrowDirection::Up ? up : down;
}

std::shared_ptr<ui::Image> refreshSpinnerImage() {
    static const auto image = [] {
        constexpr double kSize = kRefreshSpinnerSize, kOuter = 9.5, kInner = 5, kHalfWidth = 1.1;
        constexpr int kSpokes = 12;
        struct Spoke {
            ui::Point from, to;
        };
        std::array<Spoke, kSpokes> spokes;
        constexpr double c = kSize / 2;
        for (int i = 0; i < kSpokes; ++i) {
            const double angle = 2 * std::numbers::pi * i / kSpokes;
            const double sx = std::sin(angle), sy = -std::cos(angle);
            spokes[i] = {{c + sx * kInner, c + sy * kInner}, {c + sx * (kOuter - kHalfWidth), c + sy * (kOuter - kHalfWidth)}};
        }
        return paint(kSize, kSize, ui::Color::grayColor(), [&spokes](double x, double y) {
            // Only the ring between the spokes' ends holds any of them.
            const double r = std::hypot(x - c, y - c);
            if (r < kInner - kHalfWidth || r > kOuter) return 0.0;
            for (int i = 0; i < kSpokes; ++i) {
                // Spokes fade clockwise behind the brightest one.
                if (segmentDistance(x, y, spokes[i].from, spokes[i].to) <= kHalfWidth) return 1.0 - 0.75 * i / (kSpokes - 1);
            }
            return 0.0;
        });
    }();
    return image;
}

}  // namespace sdk
