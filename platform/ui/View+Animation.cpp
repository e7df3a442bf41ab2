// The animation blocks of View: the open-block stack, the records and the completions.
#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

namespace ui {

// Shared state of one animateWithDuration call: each record it leaves points back to it weakly,
// and finish runs once, after the delay plus duration.
struct AnimationGroup {
    View::Completion completion;
    std::vector<std::weak_ptr<View>> views;
    // Records made inside the block, one for each property change, including those later replaced.
    int recorded = 0;

    // Drops the records this block left and runs its completion: finished is false only when
    // every property it animated was taken over by a later change before the end.
    void finish() {
        // remaining ends as the number of this block's records still present, that is, not taken
        // over. For example, a block animating alpha and center records 2; if alpha is changed
        // again in the meantime, 1 remains and finished is true; if both are changed, 0 remains
        // and finished is false.
        int remaining = 0;
        for (auto& weak : views) {
            if (auto view = weak.lock()) view->dropAnimationsOf(this, remaining);
        }
        if (completion) completion(recorded == 0 || remaining > 0);
    }
};

namespace {

struct OpenBlock {
    ns::Nanos start;
    ns::Nanos duration;
    AnimationCurve curve;
    std::shared_ptr<AnimationGroup> group;  // none: changes are not animated
};

// Open animation blocks of this thread, innermost last. Only non-empty while a block runs.
thread_local std::vector<OpenBlock> tOpenBlocks;

// Pushes on construction and pops on destruction, so the stack is restored even if the block
// throws, and nested blocks unwind innermost first.
struct BlockScope {
    explicit BlockScope(OpenBlock block) { tOpenBlocks.push_back(std::move(block)); }
    ~BlockScope() { tOpenBlocks.pop_back(); }
};

ns::Nanos durationOf(double seconds) {
    // Zero, negative, NaN and infinite times all become 0.
    if (!(seconds > 0) || !std::isfinite(seconds)) return 0;
    return ns::seconds(seconds);
}

AnimationCurve curveOf(AnimationOptions options) {
    // Bits 16 to 19 of the options choose the curve; 0, or any value other than 1 to 3, gives
    // EaseInOut.
    switch ((static_cast<unsigned>(options) >> 16) & 0xF) {
        case 1: return AnimationCurve::EaseIn;
        case 2: return AnimationCurve::EaseOut;
        case 3: return AnimationCurve::Linear;
        default: return AnimationCurve::EaseInOut;
    }
}

}  // namespace

void View::animateWithDuration(double duration, const std::function<void()>& animations, Completion completion) {
    animateWithDuration(duration, 0, AnimationOptions::None, animations, std::move(completion));
}

void View::animateWithDuration(double duration, double delay, AnimationOptions options,
                               const std::function<void()>& animations, Completion completion) {
    auto& loop = ns::RunLoop::main();
    const ns::Nanos dur = durationOf(duration);
    const ns::Nanos wait = durationOf(delay);
    // The group outlives this call through its records and the scheduled completion.
    auto group = std::make_shared<AnimationGroup>();
    group->completion = std::move(completion);
    {
        // A block of no duration and no delay changes the values without animating them.
        BlockScope scope({loop.now() + wait, dur, curveOf(options), dur + wait > 0 ? group : nullptr});
        if (animations) animations();
    }
    // The completion never runs synchronously: after the duration, or on the next turn.
    auto done = [group] { group->finish(); };
    if (dur + wait > 0) {
        loop.performAfter(dur + wait, done);
    } else {
        loop.perform(done);
    }
}

void View::performWithoutAnimation(const std::function<void()>& changes) {
    // This block has no group and is innermost, so changes made inside are not animated even
    // within an enclosing animated block.
    BlockScope scope({0, 0, AnimationCurve::Linear, nullptr});
    if (changes) changes();
}

// Any record with the same key path is removed whether or not a new one is made. Outside any
// block, or in a block with no group, the property simply loses its running animation.
void View::recordAnimation(const char* keyPath, AnimatedValue from, AnimatedValue to) {
    auto existing = std::find_if(animations_.begin(), animations_.end(),
                                 [keyPath](const Animation& a) { return a.keyPath == keyPath; });
    const ns::Nanos now = ns::RunLoop::main().now();
    if (existing != animations_.end()) {
        // A new change takes over from what is on screen now, so nothing jumps.
        if (existing->isRunning(now)) from = existing->valueAt(now);
        animations_.erase(existing);
    }
    if (tOpenBlocks.empty() || !tOpenBlocks.back().group) return;
    const OpenBlock& block = tOpenBlocks.back();
    animations_.push_back({keyPath, std::move(from), std::move(to), block.start, block.duration, block.curve, block.group});
    auto& views = block.group->views;
    const auto self = weak_from_this();
    // Calling owner_before both ways compares owners, so each view is listed once per group
    // however many properties it animates.
    if (std::none_of(views.begin(), views.end(), [&](const auto& w) { return !w.owner_before(self) && !self.owner_before(w); })) {
        views.push_back(self);
    }
    ++block.group->recorded;
}

void View::dropAnimationsOf(const AnimationGroup* group, int& dropped) {
    const auto before = animations_.size();
    // A record whose group has expired locks to null and never matches.
    std::erase_if(animations_, [group](const Animation& a) { return a.group.lock().get() == group; });
    dropped += static_cast<int>(before - animations_.size());
}

void View::removeAllAnimations() { animations_.clear(); }

const Animation* View::animationForKey(const std::string& keyPath) const {
    for (const auto& a : animations_) {
        if (a.keyPath == keyPath) return &a;
    }
    return nullptr;
}

std::optional<AnimatedValue> View::presentationValue(const std::string& key, ns::Nanos now) const {
    const Animation* a = animationForKey(key);
    // A record that is not running at now gives nothing, so the presentation getters fall back to
    // the model value.
    if (!a || !a->isRunning(now)) return std::nullopt;
    return a->valueAt(now);
}

double View::presentationAlpha(ns::Nanos now) const {
    auto v = presentationValue("alpha", now);
    return v ? std::get<double>(*v) : alpha_;
}

Point View::presentationCenter(ns::Nanos now) const {
    auto v = presentationValue("center", now);
    return v ? std::get<Point>(*v) : center_;
}

Rect View::presentationBounds(ns::Nanos now) const {
    auto v = presentationValue("bounds", now);
    return v ? std::get<Rect>(*v) : bounds_;
}

AffineTransform View::presentationTransform(ns::Nanos now) const {
    auto v = presentationValue("transform", now);
    return v ? std::get<AffineTransform>(*v) : transform_;
}

std::optional<Color> View::presentationBackgroundColor(ns::Nanos now) const {
    auto v = presentationValue("backgroundColor", now);
    return v ? std::optional<Color>(std::get<Color>(*v)) : backgroundColor_;
}

Rect View::presentationFrame(ns::Nanos now) const {
    const Rect b = presentationBounds(now);
    const Point c = presentationCenter(now);
    // The bounds size is centred on the origin, transformed, then moved to the centre. For
    // example, bounds of 100 by 50 with an identity transform and centre (60, 40) turn local (-50,
    // -25, 100, 50) into the frame (10, 15, 100, 50).
    const Rect local{-b.width() * 0.5, -b.height() * 0.5, b.width(), b.height()};
    return presentationTransform(now).apply(local).offsetBy(c.x, c.y);
}

bool View::hasRunningAnimations(ns::Nanos now) const {
    for (const auto& a : animations_) {
        if (a.isRunning(now)) return true;
    }
    // A view counts as animating when any descendant has a running record.
    return std::any_of(subviews_.begin(), subviews_.end(), [now](const auto& v) { return v->hasRunningAnimations(now); });
}

}  // namespace ui
