// Seven camera effects playing at once (every numbered kind but one shake,
// and the landing dip), looping, for ten seconds at 60 frames a second:
// the heap allocations of their frame steps once warm.
#include "camera/effect_manager.h"
#include "platform/rendering.h"

#include <benchmark/benchmark.h>

#include "alloc_counter.h"

#include <memory>

namespace {

using namespace Game::Character::CameraEffects;

template <class T>
T* Playing(EffectManager* manager, Engine::Camera* camera) {
    T* effect = manager->Create<T>();
    effect->vantorCamera = camera;
    effect->Loop = true;
    effect->Length = 0.7f;
    effect->FadeIn = effect->FadeOut = 0.2f;
    effect->Play();
    return effect;
}

void BM_SevenCameraEffectsAllocations(benchmark::State& state) {
    auto runtime = std::make_unique<Engine::Runtime>();
    Engine::GameObject* eye = Engine::GameObject::Create("Camera");
    auto* camera = eye->AddComponent<Engine::Camera>();
    auto* manager = Engine::GameObject::Create("Effects")->AddComponent<EffectManager>();
    auto* blast = Playing<ExplosionCFX>(manager, camera);
    blast->Mass = 1;
    blast->Strength = 20;
    blast->Distance = 0.3f;
    blast->position = {0, 0, 10};
    Playing<Stomp>(manager, camera)->Mass = 1;
    Playing<Earthquake>(manager, camera);
    Playing<Yes>(manager, camera);
    Playing<No>(manager, camera);
    Playing<FireKick>(manager, camera);
    auto* fall = Playing<Fall>(manager, camera);
    fall->Mass = 1;
    fall->Force = 2;
    fall->ForceFrames = 3;
    long allocations = 0;
    for (auto _ : state) {
        for (int f = 0; f < 60; ++f) {  // warm: the shared noise is made on first use
            runtime->Step(1.0 / 60);
            manager->PostUpdate();
        }
        const long before = BenchSupport::Allocations();
        for (int f = 0; f < 600; ++f) {
            runtime->Step(1.0 / 60);
            manager->PostUpdate();
        }
        allocations = BenchSupport::Allocations() - before;
    }
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_SevenCameraEffectsAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
