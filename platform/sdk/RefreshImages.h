#pragma once

#include <memory>

#include "platform/ui/Image.h"

namespace sdk {

// The pull-to-refresh controls' pictures, drawn by our own code at scale 2, once per process.
// A grey arrow pointing down, 15 x 40 points.
std::shared_ptr<ui::Image> refreshArrowImage();
// A grey twelve-spoke spinner, kRefreshSpinnerSize points square, its brightest spoke at twelve o'clock.
constexpr double kRefreshSpinnerSize = 20;
std::shared_ptr<ui::Image> refreshSpinnerImage();

}  // namespace sdk
