// Deterministic tweens stepped by the frame loop: a value moves from where it
// is when the tween starts to its end value over a duration, on scaled frame
// time unless told otherwise, and lands exactly on the end value when the
// accumulated time reaches the duration. Sequences place tweens one after
// another (Append), beside each other (Join) or at a time (Insert).
#pragma once

#include "platform/handle.h"
#include "platform/math.h"

#include <functional>
#include <memory>
#include <vector>

namespace Engine {

class Transform;

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// Eased progress for t in [0, 1]; 0 and 1 map to themselves.
float Evaluate(Ease ease, float t);

enum class LoopType { Restart, Yoyo };

class Tween;
class Sequence;
using TweenPtr = std::shared_ptr<Tween>;
using SequencePtr = std::shared_ptr<Sequence>;

class Tween : public std::enable_shared_from_this<Tween> {
public:
    virtual ~Tween() = default;

    Tween& SetEase(Ease ease) {
        ease_ = ease;
        return *this;
    }
    // loops < 0: forever. Yoyo plays every second loop backwards.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    Tween& SetDelay(float seconds) {
        delay_ = seconds;
        return *this;
    }
    Tween& SetUnscaled(bool unscaled = true) {
        unscaled_ = unscaled;
        return *this;
    }
    // Killed without completing once the target is destroyed.
    Tween& SetTarget(const Object* target);
    Tween& OnComplete(std::function<void()> fn) {
        onComplete_ = std::move(fn);
        return *this;
    }

    // Stops the tween where it is; with complete, jumps to the end and raises
    // the completion first. A killed tween never completes afterwards.
    void Kill(bool complete = false);
    bool IsActive() const { return !killed_ && !completed_; }
    bool IsComplete() const { return completed_; }
    bool IsKilled() const { return killed_; }
    float Duration() const { return static_cast<float>(duration_); }
    // Delay plus all loops; infinite loops count one.
    double FullDuration() const;
    double Elapsed() const { return elapsed_; }
    const Object* Target() const { return target_.Get(); }
    bool HasTarget() const { return hasTarget_; }
    bool Unscaled() const { return unscaled_; }
    // Part of a sequence, which plays it.
    bool Nested() const { return nested_; }

    // Advances by a frame's time (used by the tween system and by sequences).
    void Step(double dt);

protected:
    explicit Tween(double duration) : duration_(duration) {}
    // Called once when the tween first moves past its delay.
    virtual void Begin() {}
    // Progress in [0, 1] after easing; forward tells the direction of play.
    virtual void Apply(float eased, bool forward) = 0;
    // Sequences apply their own children unevaluated.
    virtual bool Eases() const { return true; }
    void GotoLocal(double elapsed, bool forward);

    double duration_;
    friend class Sequence;

private:
    Ease ease_ = Ease::OutQuad;
    int loops_ = 1;
    LoopType loopType_ = LoopType::Restart;
    double delay_ = 0;
    double elapsed_ = 0;
    bool unscaled_ = false;
    bool begun_ = false;
    bool completed_ = false;
    bool killed_ = false;
    bool nested_ = false;
    bool hasTarget_ = false;
    Ref<Object> target_;
    std::function<void()> onComplete_;
    friend class TweenRunner;
};

class Sequence final : public Tween {
public:
    Sequence() : Tween(0) {}
    // After everything placed so far.
    Sequence& Append(TweenPtr tween);
    // At the start of the last appended tween.
    Sequence& Join(TweenPtr tween);
    Sequence& Insert(float atTime, TweenPtr tween);
    Sequence& AppendInterval(float seconds);
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> fn);
    // Kills the tweens placed in it, at any depth, whose target is the given
    // one (with complete: at their end); the rest plays on. Returns how many.
    int KillNested(const Object* target, bool complete);

protected:
    void Apply(float progress, bool forward) override;
    bool Eases() const override { return false; }

private:
    struct Item {
        double at;
        TweenPtr tween;
        std::function<void()> callback;
    };
    void Place(double at, TweenPtr tween);
    std::vector<Item> items_;
    double lastStart_ = 0;
    double position_ = -1;
};

// A tween from a getter and setter pair.
template <class T>
class ValueTween final : public Tween {
public:
    ValueTween(std::function<T()> get, std::function<void(T)> set, T end, double duration)
        : Tween(duration), get_(std::move(get)), set_(std::move(set)), end_(end) {}

protected:
    void Begin() override { start_ = get_(); }
    void Apply(float eased, bool) override {
        if (eased >= 1.0f)
            set_(end_);
        else if (eased <= 0.0f)
            set_(start_);
        else
            set_(start_ + (end_ - start_) * eased);
    }

private:
    std::function<T()> get_;
    std::function<void(T)> set_;
    T start_{};
    T end_;
};

// Making and controlling tweens. A tween made between frames plays from the
// next frame; one made during a frame from the frame after.
namespace Tweens {
TweenPtr To(std::function<float()> get, std::function<void(float)> set, float end, float duration);
TweenPtr To(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 end, float duration);
TweenPtr To(std::function<Color()> get, std::function<void(Color)> set, Color end, float duration);
SequencePtr NewSequence();

TweenPtr Move(Transform& t, Vector3 end, float duration);
TweenPtr LocalMove(Transform& t, Vector3 end, float duration);
TweenPtr Scale(Transform& t, Vector3 end, float duration);
TweenPtr Scale(Transform& t, float end, float duration);
// Local Euler angles, each axis straight from start to end (no wrap).
TweenPtr LocalRotate(Transform& t, Vector3 endEuler, float duration);
TweenPtr RotateZ(Transform& t, float endDegrees, float duration);

// Kills every tween of a target, those placed in sequences too; returns how many.
int Kill(const Object* target, bool complete = false);
int KillAll();
int PlayingCount();
}  // namespace Tweens

}  // namespace Engine
