#pragma once

#include "platform/ui/Application.h"

namespace render {

// Text measuring for the views' layout (ui::Application::setTextMeasure), with the fonts and
// the wrapping that labels are drawn with.
ui::Application::TextMeasure textMeasure();

}  // namespace render
