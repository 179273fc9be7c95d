/*
 * Plays timed camera effects: shakes, spring jolts, nods and kicks. The manager keeps a list of
 * references and, in its PostUpdate, steps the effects that are playing; an effect's own
 * PostUpdate advances its clock, works out the fade and calls OnUpdate, which moves or turns the
 * camera. The turning effects remember the offset they added in diff and take it out before adding
 * the next, so turns made by other code stay. Start has to find the manager and the camera before
 * an effect can act on it, and Play restarts the clock. The shakes share one noise source.
 */
#include "camera/effect_manager.h"

#include "camera/camera_manager.h"
#include "core/gameplay_utils.h"
#include "platform/rendering.h"

#include <algorithm>
#include <cmath>

namespace Game::Character::CameraEffects {

using Engine::Quaternion;
using Engine::Vector3;
using Game::GlobalComponent::Interpolation;

namespace {
Engine::Ref<EffectManager> instance;
// The pointer lives inside the function so that it is built on first use, whatever the order in
// which statics are set up.
std::unique_ptr<FractalNoise>& SharedNoise() {
    static std::unique_ptr<FractalNoise> noise;
    return noise;
}
// Drops the noise as well as the manager, so the next run draws new random tables.
[[maybe_unused]] bool resetHooked = (Engine::Runtime::AddResetHook([] {
                                         instance.Reset();
                                         SharedNoise().reset();
                                     }),
                                     true);
}  // namespace

// ---------------------------------------------------------------- spring

void Spring::Setup(float newMass, float newDistance, float springStrength, float newDamping) {
    // Also clears the velocity, so a replayed effect starts from rest at the given distance.
    mass = newMass;
    distance = newDistance;
    springConstant = springStrength;
    damping = newDamping;
    velocity = 0;
}

float Spring::Calculate(float timeStep) {
    // The code default mass 0 would make the displacement not a number.
    if (!(mass > 0)) return 0;
    // Velocity is updated before distance, and distance uses the new velocity; the order affects
    // how stable the spring is. With mass 1, distance 1, constant 10, no damping and a step of
    // 0.1, the force is -10, the velocity becomes -1 and the distance 0.9.
    springForce = -springConstant * distance - velocity * damping;
    acceleration = springForce / mass;
    velocity += acceleration * timeStep;
    distance += velocity * timeStep;
    return distance;
}

// ---------------------------------------------------------------- noise

Perlin::Perlin() {
    for (int i = 0; i < B; ++i) {
        p_[i] = i;
        for (int j = 0; j < 2; ++j)
            g2_[i][j] = static_cast<float>(Engine::Random::Range(0, B + B) - B) / static_cast<float>(B);
        const float length = std::sqrt(g2_[i][0] * g2_[i][0] + g2_[i][1] * g2_[i][1]);
        // A gradient of length zero stays zero instead of being divided by it.
        if (length > 0) {
            g2_[i][0] /= length;
            g2_[i][1] /= length;
        }
    }
    // Swapping entries keeps p_ a permutation, so each gradient index still occurs exactly once.
    for (int i = B - 1; i > 0; --i) std::swap(p_[i], p_[Engine::Random::Range(0, B)]);
    for (int i = 0; i < B + 2; ++i) {
        // The tables repeat past B, so Noise can add a cell index to a table value, up to B - 1
        // each, without wrapping the sum.
        p_[B + i] = p_[i];
        g2_[B + i] = g2_[i];
    }
}

// Gradient noise in two dimensions: each of the four surrounding cell corners contributes the dot
// product of its gradient and the offset to the point, and the four are blended along x, then y.
// At whole-number inputs the result is 0, since the offset to the nearest corner is zero and the
// blend gives that corner full weight.
float Perlin::Noise(float x, float y) const {
    auto setup = [](float v, int& b0, int& b1, float& r0, float& r1) {
        const float t = v + N;
        // The cast cuts towards zero, so v + N must not be negative if r0 is to lie from 0 up to
        // 1. A fraction of 0.25 gives r0 = 0.25 and r1 = -0.75.
        const int whole = static_cast<int>(t);
        b0 = whole & BM;
        b1 = (b0 + 1) & BM;
        r0 = t - static_cast<float>(whole);
        r1 = r0 - 1;
    };
    // Flattens the blend at both cell edges, so neighbouring cells join without a visible kink:
    // 0.25 becomes about 0.156, while 0, 0.5 and 1 stay as they are.
    auto sCurve = [](float t) { return t * t * (3 - 2 * t); };
    auto lerp = [](float t, float a, float b) { return a + t * (b - a); };
    int bx0, bx1, by0, by1;
    float rx0, rx1, ry0, ry1;
    setup(x, bx0, bx1, rx0, rx1);
    setup(y, by0, by1, ry0, ry1);
    const int i = p_[bx0], j = p_[bx1];
    const int b00 = p_[i + by0], b10 = p_[j + by0], b01 = p_[i + by1], b11 = p_[j + by1];
    const float sx = sCurve(rx0), sy = sCurve(ry0);
    auto at = [this](int b, float rx, float ry) { return rx * g2_[b][0] + ry * g2_[b][1]; };
    const float a = lerp(sx, at(b00, rx0, ry0), at(b10, rx1, ry0));
    const float b = lerp(sx, at(b01, rx0, ry1), at(b11, rx1, ry1));
    return lerp(sy, a, b);
}

FractalNoise::FractalNoise(float inH, float inLacunarity, float inOctaves, std::shared_ptr<Perlin> noise)
    : m_Noise(noise ? std::move(noise) : std::make_shared<Perlin>()),
      m_IntOctaves(static_cast<int>(inOctaves)),
      m_Octaves(inOctaves),
      m_Lacunarity(inLacunarity) {
    // The same value in every entry, as the game's noise has it.
    m_Exponent.assign(static_cast<size_t>(m_IntOctaves) + 1, std::pow(inLacunarity, -inH));
}

// Sums octaves of rising frequency, each scaled by a weight built from the signals before it, so
// detail fades out where the coarser octaves are low. With a weight of 0.2 and a signal of 0.1,
// the octave adds 0.02 and the next weight is 0.02.
float FractalNoise::HybridMultifractal(float x, float y, float offset) const {
    float result = (m_Noise->Noise(x, y) + offset) * m_Exponent[0];
    float weight = result;
    x *= m_Lacunarity;
    y *= m_Lacunarity;
    int i = 1;
    for (; i < m_IntOctaves; ++i) {
        // The cap keeps a strong octave from amplifying the ones after it.
        weight = std::min(weight, 1.0f);
        const float signal = (m_Noise->Noise(x, y) + offset) * m_Exponent[static_cast<size_t>(i)];
        result += weight * signal;
        weight *= signal;
        x *= m_Lacunarity;
        y *= m_Lacunarity;
    }
    // The fractional part of the octave count scales one last octave: 8.36 octaves give 8 full
    // ones and 0.36 of a ninth. The min keeps the index within the table when there are no whole
    // octaves and i is still 1.
    const float remainder = m_Octaves - static_cast<float>(m_IntOctaves);
    result += remainder * m_Noise->Noise(x, y) * m_Exponent[static_cast<size_t>(std::min(i, m_IntOctaves))];
    return result;
}

Vector3 SmoothRandom::GetVector3(float speed) {
    std::unique_ptr<FractalNoise>& noise = SharedNoise();
    if (!noise) noise = std::make_unique<FractalNoise>(1.27f, 2.04f, 8.36f);
    // Time moves along x while each axis reads its own fixed y, which gives three separate smooth
    // tracks. After 10 seconds at speed 5, t is 0.5. Two callers with the same speed at the same
    // moment get the same vector.
    const float t = Engine::Time::TimeSinceStart() * 0.01f * speed;
    return {noise->HybridMultifractal(t, 15.73f, 0), noise->HybridMultifractal(t, 63.94f, 0),
            noise->HybridMultifractal(t, 0.2f, 0)};
}

// ---------------------------------------------------------------- effect

void CameraEffect::Fields(Engine::FieldVisitor& v) {
    v.Field("Loop", Loop);
    v.Field("Length", Length);
    v.Field("FadeIn", FadeIn);
    v.Field("FadeOut", FadeOut);
}

void CameraEffect::Start() {
    // A camera already found means Init has run, so a second Start does not register the effect
    // twice.
    if (vantorCamera) return;
    if (EffectManager* manager = EffectManager::Instance()) {
        manager->Register(this);
        Init();
    }
}

// Looks the camera up anew each time; without a manager or camera the reference is empty and
// CameraTransform returns null.
void CameraEffect::Init() {
    playing_ = false;
    CameraManager* cameras = CameraManager::Instance();
    vantorCamera = cameras ? cameras->VantorCamera.Get() : nullptr;
}

Engine::Transform* CameraEffect::CameraTransform() const {
    Engine::Camera* camera = vantorCamera.Get();
    return camera ? &camera->transform() : nullptr;
}

void CameraEffect::Play() {
    // A restart must take back the old offset first, because the OnPlay handlers that follow may
    // zero diff and lose it.
    if (playing_) UndoOffset();
    playing_ = true;
    timeout = 0;
    // Keeps each fade within the effect, and writes the result back to the field: a FadeIn of 2
    // with a Length of 1 becomes 1.
    FadeIn = Engine::Mathf::Clamp(FadeIn, 0.0f, Length);
    FadeOut = Engine::Mathf::Clamp(FadeOut, 0.0f, Length);
    OnPlay();
}

void CameraEffect::Stop() {
    playing_ = false;
    OnStop();
    UndoOffset();
}

void CameraEffect::Delete() {
    if (EffectManager* manager = EffectManager::Instance()) manager->Delete(this);
}

// Scales a value by the current fade. The fade-in passes the share still to go, which falls from 1
// to 0, and the fade-out passes the share already done.
float CameraEffect::Faded(float x) const {
    switch (fadeState) {
    case FadeState::FadeIn: return Interpolation::LerpS3(0.0f, x, 1 - fadeInNormalized);
    case FadeState::FadeOut: return Interpolation::LerpS2(x, 0.0f, fadeOutNormalized);
    default: return x;
    }
}

// One step of the effect's life: clock, fade, end check, then the visible change. The fade must be
// set before OnUpdate, which reads it.
void CameraEffect::PostUpdate() {
    timeout += Engine::Time::DeltaTime();
    timeoutNormalized = Length > 0 ? Engine::Mathf::Clamp01(timeout / Length) : 1.0f;
    fadeState = FadeState::Full;
    if (FadeIn > 0) {
        if (timeout < FadeIn) {
            fadeInNormalized = timeout / FadeIn;
            fadeState = FadeState::FadeIn;
        } else {
            fadeInNormalized = 1;
        }
    }
    // Tested after the fade-in, so the fade-out wins where the two overlap. With Length 2 and
    // FadeOut 0.5 it begins after 1.5, and at 1.75 the normalized value is 0.5.
    if (FadeOut > 0) {
        if (timeout > Length - FadeOut) {
            fadeOutNormalized = (timeout - (Length - FadeOut)) / FadeOut;
            fadeState = FadeState::FadeOut;
        } else {
            fadeOutNormalized = 0;
        }
    }
    bool ended = false;
    // A looping effect restarts through Play, which also takes back its offset; any other ends
    // here but still gets the OnUpdate below. The later test of playing_ leaves the offset alone
    // if a handler has started the effect again.
    if (timeout > Length) {
        if (Loop) {
            Play();
        } else {
            playing_ = false;
            OnStop();
            ended = true;
        }
    }
    OnUpdate();
    // The last update past the end leaves a little of the effect: taken back.
    if (ended && !playing_) UndoOffset();
}

// ---------------------------------------------------------------- shakes

void ShakeEffect::Fields(Engine::FieldVisitor& v) {
    CameraEffect::Fields(v);
    v.Field("Size", Size);
    v.Field("Speed", Speed);
}

// Swaps last frame's offset for a new one instead of adding up. If an angle reads 10 with an old
// offset of 2 and the new one is 3, it becomes 11, and the 8 underneath is kept.
void ShakeEffect::Shake(float shakeSize) {
    Engine::Transform* t = CameraTransform();
    const Vector3 n = SmoothRandom::GetVector3(Speed);
    if (t) t->SetRotation(Quaternion::Euler(t->EulerAngles() - diff + n * shakeSize));
    diff = n * shakeSize;
}

void ShakeEffect::OnUpdate() {
    size = Faded(Size);
    Shake(size);
}

void ShakeEffect::UndoOffset() {
    if (Engine::Transform* t = CameraTransform()) t->SetRotation(Quaternion::Euler(t->EulerAngles() - diff));
    // Zeroing diff makes a second undo change nothing.
    diff = Vector3::Zero();
}

void ExplosionCFX::Fields(Engine::FieldVisitor& v) {
    ShakeEffect::Fields(v);
    v.Field("Mass", Mass);
    v.Field("Distance", Distance);
    v.Field("Strength", Strength);
    v.Field("Damping", Damping);
    v.Field("position", position);
}

void ExplosionCFX::Init() {
    CameraEffect::Init();
    posSpring = Spring();
}

void ExplosionCFX::OnPlay() {
    posSpring.Setup(Mass, Distance, Strength, Damping);
    Engine::Transform* t = CameraTransform();
    // The unit direction from the camera to the blast is fixed at the start, so later camera
    // movement does not turn the jolt. Without a camera the origin is used.
    v0 = (position - (t ? t->Position() : Vector3::Zero())).Normalized();
    diff = Vector3::Zero();
}

void ExplosionCFX::OnUpdate() {
    // The spring must step once per update, whatever the fade, or its motion would stall.
    const float a = posSpring.Calculate(Engine::Time::DeltaTime());
    // The spring kinds fade by a weight that holds the spring's own value.
    float b = 1;
    // The shake's size is faded separately from the spring's weight, because b is worked out from
    // a, not from Size.
    size = Size;
    if (fadeState == FadeState::FadeIn) {
        b = Interpolation::LerpS3(0.0f, a, 1 - fadeInNormalized);
        size = Interpolation::LerpS3(0.0f, Size, 1 - fadeInNormalized);
    } else if (fadeState == FadeState::FadeOut) {
        b = Interpolation::LerpS2(a, 0.0f, fadeOutNormalized);
        size = Interpolation::LerpS2(Size, 0.0f, fadeOutNormalized);
    }
    Shake(size);
    if (Engine::Transform* t = CameraTransform()) t->SetPosition(t->Position() + v0 * (a * b));
}

// ---------------------------------------------------------------- springs

void Stomp::Fields(Engine::FieldVisitor& v) {
    CameraEffect::Fields(v);
    v.Field("Mass", Mass);
    v.Field("Distance", Distance);
    v.Field("Strength", Strength);
    v.Field("Damping", Damping);
}

void Stomp::Init() {
    CameraEffect::Init();
    spring = Spring();
}

void Stomp::OnPlay() { spring.Setup(Mass, Distance, Strength, Damping); }

void Stomp::OnUpdate() {
    const float d = spring.Calculate(Engine::Time::DeltaTime());
    // Faded returns its argument unchanged outside the fades, so the weight of 1 is chosen here;
    // otherwise a full-strength offset of 0.5 would be multiplied by itself and come out as 0.25.
    const float b = fadeState == FadeState::Full ? 1.0f : Faded(d);
    if (Engine::Transform* t = CameraTransform()) t->SetPosition(t->Position() + Vector3::Up() * (d * b));
}

void Fall::Fields(Engine::FieldVisitor& v) {
    CameraEffect::Fields(v);
    v.Field("Mass", Mass);
    v.Field("Distance", Distance);
    v.Field("Strength", Strength);
    v.Field("Damping", Damping);
    v.Field("Force", Force);
    v.Field("ForceFrames", ForceFrames);
    v.Field("ImpactVelocity", ImpactVelocity);
}

void Fall::Init() {
    CameraEffect::Init();
    spring.Setup(Mass, Distance, Strength, Damping);
}

void Fall::OnPlay() {
    // The push is counted in updates, not seconds, so its total depends on the frame rate.
    frameCounter = ForceFrames;
    spring.Setup(Mass, Distance, Strength, Damping);
}

void Fall::OnUpdate() {
    if (frameCounter > 0) {
        spring.AddForce(Force);
        --frameCounter;
    }
    float a = spring.Calculate(Engine::Time::DeltaTime());
    const float b = fadeState == FadeState::Full ? 1.0f : Faded(a);
    // The dip limit grows with the impact: a velocity of 5 allows 1, and 10 or more allows 2. Zero
    // or less allows none.
    DistanceMax = 2 * Engine::Mathf::Clamp01(ImpactVelocity / 10);
    // The cap comes after the weight b has been taken from the uncapped value, and it bounds only
    // the downward side; a negative a, which lifts the camera, passes through.
    a = std::min(a, DistanceMax);
    if (Engine::Transform* t = CameraTransform()) t->SetPosition(t->Position() - Vector3::Up() * (a * b));
}

// ---------------------------------------------------------------- nods

void NodEffect::Fields(Engine::FieldVisitor& v) {
    CameraEffect::Fields(v);
    v.Field("Angle", Angle);
    v.Field("Speed", Speed);
}

void NodEffect::OnPlay() {
    diff = 0;
    Engine::Transform* t = CameraTransform();
    // The position at the start is kept because OnUpdate holds the camera there while the nod
    // plays.
    origPos = t ? t->Position() : Vector3::Zero();
}

void NodEffect::OnUpdate() {
    Engine::Transform* t = CameraTransform();
    if (!t) return;
    currPos = origPos;
    if (fadeState == FadeState::FadeIn) {
        size = Interpolation::LerpS3(0.0f, Angle, 1 - fadeInNormalized);
    } else if (fadeState == FadeState::FadeOut) {
        size = Interpolation::LerpS2(Angle, 0.0f, fadeOutNormalized);
        // Read before SetPosition overwrites it: the fade-out blends from the held position
        // towards where the camera stands now, so that control of the position is handed back
        // gradually.
        const Vector3 placed = t->Position();
        currPos = {Interpolation::LerpS2(origPos.x, placed.x, fadeOutNormalized),
                   Interpolation::LerpS2(origPos.y, placed.y, fadeOutNormalized),
                   Interpolation::LerpS2(origPos.z, placed.z, fadeOutNormalized)};
    } else {
        size = Angle;
    }
    // Speed is in radians per second, and the swing starts from zero. With Speed 3, timeout 0.5
    // and size 10 the angle is about 9.97 degrees.
    const float s = std::sin(timeout * Speed);
    t->SetPosition(currPos);
    // A nod turns about world x and a shake of the head about local y. In both, last frame's angle
    // is subtracted before the new one is added.
    if (Nods()) {
        const Vector3 e = t->EulerAngles();
        t->SetRotation(Quaternion::Euler(e.x - diff + s * size, e.y, e.z));
    } else {
        const Vector3 e = t->LocalEulerAngles();
        t->SetLocalRotation(Quaternion::Euler(e.x, e.y - diff + s * size, e.z));
    }
    diff = s * size;
}

void NodEffect::UndoOffset() {
    if (Engine::Transform* t = CameraTransform()) {
        // The undo must use the same axis and the same space as OnUpdate, or it would leave a turn
        // behind. Only the rotation is taken back, not the position.
        if (Nods()) {
            const Vector3 e = t->EulerAngles();
            t->SetRotation(Quaternion::Euler(e.x - diff, e.y, e.z));
        } else {
            const Vector3 e = t->LocalEulerAngles();
            t->SetLocalRotation(Quaternion::Euler(e.x, e.y - diff, e.z));
        }
    }
    diff = 0;
}

// ---------------------------------------------------------------- kick

void FireKick::Fields(Engine::FieldVisitor& v) {
    CameraEffect::Fields(v);
    v.Field("KickTime", KickTime);
    v.Field("KickAngle", KickAngle);
}

void FireKick::OnPlay() {
    diff = 0;
    // Keeps the kick within the effect, so the return span Length - KickTime is never negative for
    // a Length of zero or more.
    KickTime = Engine::Mathf::Clamp(KickTime, 0.0f, Length);
}

void FireKick::OnUpdate() {
    // A zero span (no kick time, or a kick as long as the effect) counts as done.
    const float a = timeout < KickTime
                        ? Interpolation::LerpS2(0.0f, KickAngle, KickTime > 0 ? timeout / KickTime : 1.0f)
                        : Interpolation::LerpS(KickAngle, 0.0f,
                                               Length > KickTime ? (timeout - KickTime) / (Length - KickTime) : 1.0f);
    if (Engine::Transform* t = CameraTransform()) {
        const Vector3 e = t->EulerAngles();
        t->SetRotation(Quaternion::Euler(e.x - diff - a, e.y, e.z));
    }
    // Stored negative because the kick is subtracted from x; subtracting diff next time adds the
    // same angle back.
    diff = -a;
}

void FireKick::UndoOffset() {
    if (Engine::Transform* t = CameraTransform()) {
        const Vector3 e = t->EulerAngles();
        t->SetRotation(Quaternion::Euler(e.x - diff, e.y, e.z));
    }
    diff = 0;
}

// ---------------------------------------------------------------- manager

EffectManager* EffectManager::Instance() { return instance.Get(); }

void EffectManager::Awake() { instance = this; }

void EffectManager::OnDestroy() {
    if (instance.Get() == this) instance.Reset();
}

// Maps a type to its class; a value without a case gives null, so callers must check the result.
CameraEffect* EffectManager::Create(CameraEffects::Type type) {
    switch (type) {
    case CameraEffects::Type::Explosion: return Create<ExplosionCFX>();
    case CameraEffects::Type::Stomp: return Create<Stomp>();
    case CameraEffects::Type::Earthquake: return Create<Earthquake>();
    case CameraEffects::Type::Yes: return Create<Yes>();
    case CameraEffects::Type::No: return Create<No>();
    case CameraEffects::Type::FireKick: return Create<FireKick>();
    case CameraEffects::Type::SprintShake: return Create<SprintShake>();
    }
    return nullptr;
}

// Stores a reference and ignores null. Duplicates are not filtered here; CameraEffect::Start
// guards against them.
void EffectManager::Register(CameraEffect* effect) {
    if (effect) effects.emplace_back(effect);
}

// Takes the first matching entry off the list, so the effect is no longer stepped; the effect
// object itself is not destroyed here.
void EffectManager::Delete(CameraEffect* effect) {
    auto it = std::find_if(effects.begin(), effects.end(), [&](const auto& e) { return e.Get() == effect; });
    if (it != effects.end()) effects.erase(it);
}

void EffectManager::StopAll() {
    for (size_t i = 0; i < effects.size(); ++i)
        if (CameraEffect* e = effects[i].Get()) e->Stop();
}

void EffectManager::PostUpdate() {
    // An index with the size read anew each time stays valid if a step registers an effect and the
    // vector reallocates, where iterators would not. Effects run in list order, each starting from
    // the camera as the one before left it.
    for (size_t i = 0; i < effects.size(); ++i)
        if (CameraEffect* e = effects[i].Get(); e && e->Playing()) e->PostUpdate();
}

ENGINE_REGISTER(EffectManager);
ENGINE_REGISTER(ExplosionCFX);
ENGINE_REGISTER(Stomp);
ENGINE_REGISTER(Earthquake);
ENGINE_REGISTER(Yes);
ENGINE_REGISTER(No);
ENGINE_REGISTER(SprintShake);
ENGINE_REGISTER(Fall);
ENGINE_REGISTER(FireKick);

}  // namespace Game::Character::CameraEffects
