// The scenes the game benchmarks build around what they measure: a runtime on
// the bundled content (with a save folder of its own where the game saves),
// flat ground, a main camera, the hero with the player's managers, the
// third-person camera rig, pooled traffic cars and renamed NPC copies.
#pragma once

#include "platform/engine.h"
#include "platform/math.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#ifndef OVERCITY_BUNDLED_CONTENT
#define OVERCITY_BUNDLED_CONTENT "content"
#endif

class FactionData;
class Player;
class SectorManager;
class TargetManager;
class PlayerInteractionsManager;
namespace Game::Character {
class CameraManager;
}
namespace Game::Character::Modes {
class ThirdPersonCameraMode;
}
namespace Game::GlobalComponent {
class PoolManager;
}
namespace Game::Traffic {
class RoadPoint;
class TrafficDriver;
class TrafficManager;
}  // namespace Game::Traffic
namespace Game::Vehicle {
class DrivableCar;
}

namespace BenchSupport {

// A runtime on the bundled content.
std::unique_ptr<Engine::Runtime> ContentRuntime();

// A runtime whose saves go to a fresh temporary folder of its own, removed
// once the runtime is gone: on the bundled content, or on none for a bench
// that builds everything it steps in code.
struct SavingRuntime {
    enum class Content { Bundled, None };
    explicit SavingRuntime(const std::string& folderName, Content content = Content::Bundled);
    ~SavingRuntime();
    SavingRuntime(const SavingRuntime&) = delete;
    SavingRuntime& operator=(const SavingRuntime&) = delete;

    std::string folder;
    std::unique_ptr<Engine::Runtime> runtime;
};

// A box of `size` m square and 1 m thick whose top is at y = 0, on the
// terrain layer where `terrain` is set.
Engine::GameObject* AddGround(float size, bool terrain);
Engine::GameObject* AddMainCamera(Engine::Vector3 position = {});
// The persistent store the hero's scripts read and write.
void AddStore();
// A navigation mesh over the flat square of half side `half`.
void BuildFlatNavMesh(float half, float cellSize);

struct HeroBody {
    const char* tag = nullptr;
    // A capsule on the player layer, for the NPCs and sensors that look for one.
    bool capsule = false;
};
// A bare hero object ("Hero") of the player's faction.
Player* AddHero(HeroBody body = {});
// The player manager and the interactions manager on `managers`.
PlayerInteractionsManager* AddPlayerComponents(Engine::GameObject& managers, Engine::GameObject* hero);
// The player's managers on an object of their own, set up while it is
// inactive (`extra` adds to them first) and then woken.
PlayerInteractionsManager* AddPlayerAccess(Engine::GameObject* hero, const char* name = "Managers",
                                           const std::function<void(PlayerInteractionsManager&)>& extra = {});

// The managers of a city of NPCs on one inactive object "Managers": the
// factions (reading `data`), the pool, the player's managers around a capsule
// hero, the pick-ups, the sector grid of `sectorSize` and the targets. The
// caller adds the rest and wakes it.
struct CityManagers {
    Engine::GameObject* object;
    Game::GlobalComponent::PoolManager* pool;
    Player* hero;
    TargetManager* targets;
};
CityManagers BeginCityManagers(FactionData* data, float sectorSize);

// The third-person mode (its config off) and the game camera that starts in
// it, with the camera input under it; then the bundled hero followed by it.
Game::Character::Modes::ThirdPersonCameraMode* AddThirdPersonMode();
Game::Character::CameraManager* AddGameCamera(Game::Character::Modes::ThirdPersonCameraMode* start);
Engine::GameObject* AddTemplateHero(Game::Character::CameraManager& cameras);

// Terrain 2 km wide, a main camera, the sector grid, the pool, and a bare
// hero with the player's managers: the yard the car benchmarks drive in.
struct CarYard {
    Game::GlobalComponent::PoolManager* pool;
    Player* hero;
};
CarYard AddCarYard(const std::function<void(PlayerInteractionsManager&)>& extra = {});
// The get-in and get-out buttons the interactions manager shows and hides:
// without them the hero cannot board.
void AddVehicleButtons(PlayerInteractionsManager& access);

// `copies` pooled copies of each named template.
void InitPools(Game::GlobalComponent::PoolManager& pool, std::initializer_list<const char*> templates, int copies);

struct TrafficCar {
    Game::Vehicle::DrivableCar* car;
    Game::Traffic::TrafficDriver* driver;
};
// A pooled car with its pooled driver on the lane from `from` to `to`,
// `along` of the way from the lane's start, facing its end.
TrafficCar PlaceTrafficCar(Game::GlobalComponent::PoolManager& pool, Game::Traffic::TrafficManager& traffic,
                           Engine::GameObject* carTemplate, Engine::GameObject* driverTemplate,
                           Game::Traffic::RoadPoint* from, Game::Traffic::RoadPoint* to, int lane, float along);

// The bundled gang fighter, its two controllers and its weapon holder
// registered again as prefix + "Npc" / "Walker" / "Fighter" / "Holder" + n,
// so that each copy has pools of its own within a pool's limit.
struct NpcCopy {
    Engine::GameObject* walker;
    Engine::GameObject* fighter;
    Engine::GameObject* holder;
    Engine::GameObject* npc;
};
NpcCopy RegisterNpcCopy(Engine::Runtime& runtime, const std::string& prefix, int n);

}  // namespace BenchSupport
