#pragma once

#include "platform/ui/View.h"

namespace ui {

// The area inside a movie player's view that holds the picture.
class VideoContainerView : public View {
public:
    using View::View;
};

}  // namespace ui
