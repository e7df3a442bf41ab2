/*
 * Makes the alert with the cancel title and only the first other title, sets the style, then adds
 * the remaining titles in order. The cancel button is therefore at 0 when given, and the others
 * follow in their list order. The tap callback is then installed and the alert is shown before it
 * is returned.
 */
#include "platform/ui/AlertViewBlocks.h"

namespace ui {

std::shared_ptr<AlertView> showAlertWithTitle(std::optional<std::string> title, std::optional<std::string> message,
                                              AlertViewStyle style, std::optional<std::string> cancelButtonTitle,
                                              std::vector<std::string> otherButtonTitles,
                                              AlertView::ButtonCallback tapBlock) {
    std::vector<std::string> first;
    if (!otherButtonTitles.empty()) first.push_back(otherButtonTitles.front());
    auto alert = AlertView::initWithTitle(std::move(title), std::move(message), {}, std::move(cancelButtonTitle),
                                          std::move(first));
    alert->setAlertViewStyle(style);
    for (std::size_t i = 1; i < otherButtonTitles.size(); ++i) alert->addButtonWithTitle(otherButtonTitles[i]);
    alert->setTapCallback(std::move(tapBlock));
    alert->show();
    return alert;
}

}  // namespace ui
