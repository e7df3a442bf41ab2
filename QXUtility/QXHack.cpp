#include "QXUtility/QXHack.h"

#include "platform/ui/ClassLookup.h"
#include "platform/ui/View.h"

namespace QXUtility::QXHack {

std::shared_ptr<ui::View> videoContainerAmongGrandchildren(const std::shared_ptr<ui::View>& view) {
    if (!view) return nullptr;
    for (const auto& child : view->subviews()) {
        for (const auto& grandchild : child->subviews()) {
            // Looked up for each view, as the class may not exist on this platform at all.
            const auto isContainer = ui::viewClassFromString("MPVideoContainerView");
            if (isContainer && isContainer(*grandchild)) return grandchild;
        }
    }
    return nullptr;
}

}  // namespace QXUtility::QXHack
