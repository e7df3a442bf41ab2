/*
 * Maps phone class names to test functions through a fixed table searched in order by exact,
 * case-sensitive match. Each test checks a view with dynamic_cast, except the base view class,
 * which every view passes.
 */
#include "platform/ui/ClassLookup.h"

#include <type_traits>

#include "platform/ui/NavigationBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/VideoContainerView.h"

namespace ui {

namespace {

template <class T>
bool isKind(const View& view) {
    if constexpr (std::is_same_v<T, View>) {
        return true;  // every view is one
    } else {
        return dynamic_cast<const T*>(&view) != nullptr;
    }
}

struct NamedClass {
    std::string_view name;
    ViewKindTest test;
};

constexpr NamedClass kClasses[] = {
    {"UIView", isKind<View>},
    {"UINavigationBar", isKind<NavigationBar>},
    {"UITableView", isKind<TableView>},
    {"MPVideoContainerView", isKind<VideoContainerView>},
};

}  // namespace

ViewKindTest viewClassFromString(std::string_view name) {
    for (const auto& c : kClasses) {
        if (c.name == name) return c.test;
    }
    // Unknown names give a null pointer, so callers check before calling.
    return nullptr;
}

}  // namespace ui
