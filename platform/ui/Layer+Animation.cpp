// The presentation values of a layer's explicit animations.
#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "platform/ui/Layer.h"

namespace ui {

namespace {

// The last record of the key paths that runs at now: a later animation of the same property
// covers an earlier one.
const Animation* runningAnimation(const std::vector<Animation>& animations,
                                  std::initializer_list<std::string_view> keyPaths, ns::Nanos now) {
    for (auto it = animations.rbegin(); it != animations.rend(); ++it) {
        const bool matches = std::find(keyPaths.begin(), keyPaths.end(), it->keyPath) != keyPaths.end();
        if (matches && it->isRunning(now)) return &*it;
    }
    return nullptr;
}

std::optional<AffineTransform> transformAt(const Animation* a, ns::Nanos now) {
    if (!a) return std::nullopt;
    const AnimatedValue v = a->valueAt(now);
    if (const auto* t = std::get_if<AffineTransform>(&v)) return *t;
    if (const auto* s = std::get_if<double>(&v)) return AffineTransform::makeScale(*s, *s);
    return std::nullopt;
}

}  // namespace

double Layer::presentationOpacity(ns::Nanos now) const {
    if (const Animation* a = runningAnimation(animations_, {"opacity"}, now)) {
        const AnimatedValue v = a->valueAt(now);
        if (const auto* o = std::get_if<double>(&v)) return *o;
    }
    return opacity_;
}

AffineTransform Layer::presentationTransform(ns::Nanos now) const {
    return transformAt(runningAnimation(animations_, {"transform", "transform.scale"}, now), now).value_or(transform_);
}

bool Layer::hasRunningAnimations(ns::Nanos now) const {
    for (const auto& a : animations_) {
        if (a.isRunning(now)) return true;
    }
    return false;
}

}  // namespace ui
