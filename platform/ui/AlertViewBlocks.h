#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/AlertView.h"

namespace ui {

// Shows an alert answered through callbacks instead of a delegate: the cancel button and the
// first other title make the alert, the style is set, the remaining titles are added in order,
// and the tap callback hears every button before the alert goes away.
std::shared_ptr<AlertView> showAlertWithTitle(std::optional<std::string> title, std::optional<std::string> message,
                                              AlertViewStyle style, std::optional<std::string> cancelButtonTitle,
                                              std::vector<std::string> otherButtonTitles,
                                              AlertView::ButtonCallback tapBlock);

}  // namespace ui
