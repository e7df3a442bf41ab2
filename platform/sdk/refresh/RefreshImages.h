#pragma once

#include <memory>

#include "platform/ui/Image.h"

namespace sdk {

enum class ArrowDirection { Down, Up };

// The pull-to-refresh controls' pictures, drawn by our own code at scale 2, once per process.
// A grey arrow, 15 x 40 points, pointing the given way.
std::shared_ptr<ui::Image> refreshArrowImage(ArrowDirection direction);
// A grey twelve-spoke spinner, kRefreshSpinnerSize points square, its brightest spoke at twelve o'clock.
constexpr double kRefreshSpinnerSize = 20;
std::shared_ptr<ui::Image> refreshSpinnerImage();

}  // namespace sdk
