/*
 * Runs tweens in three layers: a runner steps the top-level ones each frame, each tween turns
 * elapsed time into loop progress and an eased value, and a sequence passes its own position on to
 * the tweens placed in it. Step adds frame time and decides completion, while GotoLocal seeks to a
 * given time and does the writing through Apply. Sequences move their children with GotoLocal
 * alone, so a nested tween follows its parent's time and is dropped from the runner's list. The
 * factory functions at the end create tweens and register them with the runner, which belongs to
 * the current runtime.
 */
#include "platform/tween.h"

#include "platform/engine.h"

#include <algorithm>
#include <cmath>

namespace Engine {
namespace {

// Frame times are floats; their sum may fall a hair short of the duration.
constexpr double kTimeTolerance = 1e-5;
constexpr float kPi = 3.14159265358979f;

// Four parabolas, each touching 1 where the next begins. Because n equals d squared, the first arc
// reaches 1 at t = 1/2.75. The later ones dip to 0.75, 0.9375 and 0.984375, and the last returns
// to 1 at t = 1.
float OutBounce(float t) {
    const float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

}  // namespace

float Evaluate(Ease ease, float t) {
    // The ends are answered before the formulas because some curves miss them: InExpo at 0 would
    // give 2^-10, about 0.001, instead of 0.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    const float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
    const float c4 = 2 * kPi / 3, c5 = 2 * kPi / 4.5f;
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    // The InOut curves join two mirrored halves at 0.5. Here t = 0.25 gives 0.125 and t = 0.75
    // gives 0.875.
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3.0f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: return 1 - std::pow(1 - t, 4.0f);
    case Ease::InOutQuart: return t < 0.5f ? 8 * t * t * t * t : 1 - std::pow(-2 * t + 2, 4.0f) / 2;
    case Ease::InExpo: return std::pow(2.0f, 10 * t - 10);
    case Ease::OutExpo: return 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo: return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
    case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
        return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - std::pow(-2 * t + 2, 2.0f)) + 1) / 2;
    case Ease::InBack: return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack: return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
    case Ease::InOutBack:
        return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c2 + 1) * 2 * t - c2)) / 2
                        : (std::pow(2 * t - 2, 2.0f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
    case Ease::InElastic: return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * c4);
    case Ease::OutElastic: return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
    case Ease::InOutElastic:
        return t < 0.5f ? -(std::pow(2.0f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c5)) / 2
                        : (std::pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c5)) / 2 + 1;
    case Ease::InBounce: return 1 - OutBounce(1 - t);
    case Ease::OutBounce: return OutBounce(t);
    // Each half rescales t to the full bounce: t = 0.25 looks up OutBounce(0.5) = 0.765625 and
    // returns (1 - 0.765625) / 2, about 0.117.
    case Ease::InOutBounce: return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    }
    return t;
}

// ---------------------------------------------------------------- tween

Tween& Tween::SetLoops(int loops, LoopType type) {
    // Zero loops would make the full duration just the delay, so it is read as one.
    loops_ = loops == 0 ? 1 : loops;
    loopType_ = type;
    return *this;
}

Tween& Tween::SetTarget(const Object* target) {
    target_ = Ref<Object>(const_cast<Object*>(target));
    // Remembered apart from the reference, so that a tween that never had a target can be told
    // from one whose target is gone. Passing null clears the target.
    hasTarget_ = target != nullptr;
    return *this;
}

// The delay is waited once, not per loop: a delay of 0.5 and three loops of 2 seconds give 6.5.
double Tween::FullDuration() const { return delay_ + duration_ * (loops_ < 0 ? 1 : loops_); }

void Tween::Kill(bool complete) {
    if (!IsActive()) return;
    if (complete && loops_ >= 0) {
        // Stepping by exactly the time left takes the normal completion path, final value and
        // callback included. An endless tween has no end to jump to, so it is only stopped below.
        Step(FullDuration() - elapsed_);
        return;
    }
    killed_ = true;
}

void Tween::Step(double dt) {
    if (!IsActive()) return;
    double full = FullDuration();
    double next = elapsed_ + dt;
    // With a full duration of 1, a sum of 0.999995 already counts as done and is snapped to 1
    // instead of costing another frame.
    bool done = loops_ >= 0 && next + kTimeTolerance >= full;
    GotoLocal(done ? full : next, true);
    // The seek may have killed the tween, through a lost target or a setter that calls Kill; then
    // no completion may follow.
    if (killed_ || !done) return;
    // Set before the callback, so that a Kill made from inside it finds the tween inactive and
    // does nothing.
    completed_ = true;
    if (onComplete_) onComplete_();
}

// Seeks to an absolute time, delay included, and may go backwards. It leaves completed_ alone, so
// a sequence can take a child past its end and back again.
void Tween::GotoLocal(double e, bool) {
    if (killed_) return;
    // Must come before Begin and Apply, whose getter and setter may hold a raw pointer to the
    // target.
    if (hasTarget_ && !target_) {
        killed_ = true;
        return;
    }
    double full = FullDuration();
    bool atEnd = loops_ >= 0 && e + kTimeTolerance >= full;
    double before = elapsed_;
    elapsed_ = std::max(0.0, atEnd ? full : e);
    if (e + kTimeTolerance < delay_ && !atEnd) {
        if (!begun_) return;  // not started yet: the value stays untouched
        // A tween that has already begun and is taken back before its delay is held at the delay's
        // end, so it writes its start again.
        elapsed_ = delay_;
    }
    if (!begun_) {
        // Begin reads the start value, so this happens once: replays and rewinds keep the first
        // start instead of sampling a value the tween itself has written.
        begun_ = true;
        Begin();
    }
    double local = std::max(0.0, elapsed_ - delay_);
    long loop = 0;
    // Stays 1 for a zero duration, which avoids the division and puts the value at its end as soon
    // as the delay is over.
    double p = 1;
    if (duration_ > 0) {
        if (atEnd) {
            // At the end the last loop is held at progress 1. Dividing would give the start of a
            // loop that does not exist: 4 seconds over two loops of 2 yields loop 2, progress 0.
            loop = (loops_ < 0 ? 1 : loops_) - 1;
        } else {
            loop = static_cast<long>(std::floor(local / duration_));
            p = (local - static_cast<double>(loop) * duration_) / duration_;
        }
    }
    // With Yoyo, duration 2 and local time 2.5, loop is 1 and p is 0.25, so progress is 0.75 on
    // the way back. An even number of Yoyo loops therefore finishes on the start value.
    bool forward = !(loopType_ == LoopType::Yoyo && loop % 2 == 1);
    float progress = static_cast<float>(forward ? p : 1 - p);
    // Easing follows the reversal, so the way back retraces the same curve.
    Apply(Eases() ? Evaluate(ease_, progress) : progress, forward);
    // Inside a sequence a tween completes each time its end is crossed.
    if (nested_ && atEnd && before + kTimeTolerance < full && onComplete_) onComplete_();
}

// ---------------------------------------------------------------- sequence

void Sequence::Place(double at, TweenPtr tween) {
    if (!tween) return;
    tween->nested_ = true;
    lastStart_ = at;
    items_.push_back(Item{at, tween, nullptr});
    // The length is read now, so delay and loops must be set on the tween before it is placed.
    // Placing a 1.5 second tween at 2 extends a shorter sequence to 3.5.
    duration_ = std::max(duration_, at + tween->FullDuration());
}

Sequence& Sequence::Append(TweenPtr tween) {
    Place(duration_, std::move(tween));
    return *this;
}

Sequence& Sequence::Join(TweenPtr tween) {
    Place(lastStart_, std::move(tween));
    return *this;
}

Sequence& Sequence::Insert(float atTime, TweenPtr tween) {
    double start = lastStart_;
    Place(std::max(0.0f, atTime), std::move(tween));
    lastStart_ = start;  // an insert is not what a later Join joins
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    duration_ += std::max(0.0f, seconds);
    return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
    double s = std::max(0.0f, seconds);
    for (auto& i : items_) i.at += s;
    // Shifted along with the items, so a later Join still lines up with the last placed tween.
    lastStart_ += s;
    duration_ += s;
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
    // Takes no time and leaves lastStart_ alone, so a later Join still pairs with the tween before
    // the callback.
    items_.push_back(Item{duration_, nullptr, std::move(fn)});
    return *this;
}

int Sequence::KillNested(const Object* target, bool complete) {
    int n = 0;
    for (auto& i : items_) {
        if (!i.tween || i.tween->killed_) continue;
        if (auto* inner = dynamic_cast<Sequence*>(i.tween.get())) n += inner->KillNested(target, complete);
        if (i.tween->Target() != target) continue;
        // Has to precede the killed flag, since GotoLocal returns at once for a killed tween.
        if (complete) i.tween->GotoLocal(i.tween->FullDuration(), true);
        i.tween->killed_ = true;
        ++n;
    }
    return n;
}

void Sequence::Apply(float progress, bool forward) {
    double pos = static_cast<double>(progress) * duration_;
    // Items may be inserted out of time order. The stable sort keeps those with equal starts in
    // the order they were placed.
    std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.at < b.at; });
    double previous = position_;
    position_ = pos;
    // Earlier tweens write first going forward, last going back, so that a
    // tween starting where another ended picks up that end value.
    auto visit = [&](Item& i) {
        if (i.callback) {
            // Callbacks run only in forward play. The position begins at -1, so one placed at time
            // 0 is also passed on the first update.
            if (forward && i.at <= pos + kTimeTolerance && previous < i.at) i.callback();
            return;
        }
        // The time is negative for a tween whose start lies ahead: if it has not begun it stays
        // untouched, otherwise it returns to its start value.
        i.tween->GotoLocal(pos - i.at, forward);
    };
    if (forward)
        for (auto& i : items_) visit(i);
    else
        for (auto it = items_.rbegin(); it != items_.rend(); ++it) visit(*it);
}

// ---------------------------------------------------------------- runner

class TweenRunner final : public EngineSystem {
public:
    struct Entry {
        TweenPtr tween;
        int madeInFrame;
    };
    std::vector<Entry> tweens;

    void AnimationPass(float scaled) override {
        const int frame = Time::FrameCount();
        const size_t n = tweens.size();  // tweens made during the pass wait for the next
        for (size_t i = 0; i < n && i < tweens.size(); ++i) {
            // A copy of the pointer, because a callback may create tweens and reallocate the
            // vector while this one is running.
            TweenPtr t = tweens[i].tween;
            // A nested tween is moved by its sequence; stepping it here too would advance it
            // twice.
            if (tweens[i].madeInFrame == frame || t->Nested()) continue;
            t->Step(t->Unscaled() ? Time::UnscaledDeltaTime() : scaled);
        }
        std::erase_if(tweens, [](const Entry& e) { return !e.tween->IsActive() || e.tween->Nested(); });
    }
};

namespace {
TweenRunner& Runner() {
    Runtime& rt = Runtime::Current();
    if (auto r = rt.GetSystem<TweenRunner>()) return *r;
    return rt.AddSystem<TweenRunner>();
}

template <class T>
TweenPtr Add(std::shared_ptr<T> t) {
    bool inFrame = Runtime::Current().InFrame();
    // Between frames -1 is stored in place of the frame number, so the tween is not held back as
    // one made during the pass's own frame.
    Runner().tweens.push_back({t, inFrame ? Time::FrameCount() : -1});
    return t;
}
}  // namespace

namespace Tweens {

TweenPtr To(std::function<float()> get, std::function<void(float)> set, float end, float duration) {
    return Add(std::make_shared<ValueTween<float>>(std::move(get), std::move(set), end, duration));
}
TweenPtr To(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 end, float duration) {
    return Add(std::make_shared<ValueTween<Vector3>>(std::move(get), std::move(set), end, duration));
}
TweenPtr To(std::function<Color()> get, std::function<void(Color)> set, Color end, float duration) {
    return Add(std::make_shared<ValueTween<Color>>(std::move(get), std::move(set), end, duration));
}
SequencePtr NewSequence() {
    auto s = std::make_shared<Sequence>();
    Add(s);
    return s;
}

TweenPtr Move(Transform& t, Vector3 end, float duration) {
    Transform* p = &t;
    auto tw = To([p] { return p->Position(); }, [p](Vector3 v) { p->SetPosition(v); }, end, duration);
    // Does two jobs: Kill can find the tween by its transform, and the lambdas' raw pointer is no
    // longer used once the transform is destroyed.
    tw->SetTarget(p);
    return tw;
}
TweenPtr LocalMove(Transform& t, Vector3 end, float duration) {
    Transform* p = &t;
    auto tw = To([p] { return p->LocalPosition(); }, [p](Vector3 v) { p->SetLocalPosition(v); }, end, duration);
    tw->SetTarget(p);
    return tw;
}
TweenPtr Scale(Transform& t, Vector3 end, float duration) {
    Transform* p = &t;
    auto tw = To([p] { return p->LocalScale(); }, [p](Vector3 v) { p->SetLocalScale(v); }, end, duration);
    tw->SetTarget(p);
    return tw;
}
TweenPtr Scale(Transform& t, float end, float duration) { return Scale(t, Vector3(end, end, end), duration); }
TweenPtr LocalRotate(Transform& t, Vector3 endEuler, float duration) {
    Transform* p = &t;
    auto tw =
        To([p] { return p->LocalEulerAngles(); }, [p](Vector3 v) { p->SetLocalEulerAngles(v); }, endEuler, duration);
    tw->SetTarget(p);
    return tw;
}
TweenPtr RotateZ(Transform& t, float endDegrees, float duration) {
    Transform* p = &t;
    auto tw = To([p] { return p->LocalEulerAngles().z; },
                 [p](float z) {
                     // x and y are read afresh at each write, so changes made to them elsewhere
                     // survive.
                     Vector3 e = p->LocalEulerAngles();
                     p->SetLocalEulerAngles(Vector3(e.x, e.y, z));
                 },
                 endDegrees, duration);
    tw->SetTarget(p);
    return tw;
}

int Kill(const Object* target, bool complete) {
    if (!Runtime::Exists() || !target) return 0;
    // Looks the runner up without adding one, as there is nothing to kill if no tween was ever
    // made.
    auto* r = Runtime::Current().GetSystem<TweenRunner>();
    if (!r) return 0;
    int n = 0;
    // Works on a copy because completion callbacks may add tweens to the runner's list during the
    // loop.
    auto list = r->tweens;
    for (auto& e : list) {
        if (!e.tween->IsActive()) continue;
        if (auto* s = dynamic_cast<Sequence*>(e.tween.get())) n += s->KillNested(target, complete);
        if (e.tween->Target() == target) {
            e.tween->Kill(complete);
            ++n;
        }
    }
    return n;
}

int KillAll() {
    if (!Runtime::Exists()) return 0;
    auto* r = Runtime::Current().GetSystem<TweenRunner>();
    if (!r) return 0;
    int n = 0;
    auto list = r->tweens;
    for (auto& e : list)
        if (e.tween->IsActive()) {
            // Stops without completing, so values stay where they are and no completion callback
            // runs. Tweens inside a sequence halt with it.
            e.tween->Kill();
            ++n;
        }
    return n;
}

int PlayingCount() {
    if (!Runtime::Exists()) return 0;
    auto* r = Runtime::Current().GetSystem<TweenRunner>();
    if (!r) return 0;
    int n = 0;
    // A sequence counts as one, however many tweens it holds.
    for (auto& e : r->tweens) n += e.tween->IsActive() && !e.tween->Nested();
    return n;
}

}  // namespace Tweens
}  // namespace Engine
