#include "platform/ui/Label.h"

namespace ui {

// Labels let touches through to what lies behind them, as on the phone.
Label::Label(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

}  // namespace ui
