/*
 * Builds the worlds that the benchmarks step, from a temporary save folder up to whole scenes. The
 * small helpers each create one object or attach a few components, and the larger ones, such as
 * the car yard and the city managers, are composed of them. Most take no runtime and create
 * objects through the engine's global functions, so a caller makes its runtime first. Managers
 * that depend on each other are put together on an inactive object, linked, and only then
 * activated. The pointers handed back are plain ones that the caller does not delete.
 */
#include "fixtures.h"

#include "ai/factions_manager.h"
#include "camera/camera_manager.h"
#include "camera/default_configs.h"
#include "camera/third_person_camera_mode.h"
#include "combat/target_manager.h"
#include "core/persistant_data.h"
#include "core/pool_manager.h"
#include "platform/input.h"
#include "platform/json.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/storage.h"
#include "player/input_manager.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "vehicles/drivable_car.h"
#include "vehicles/traffic_driver.h"
#include "vehicles/traffic_manager.h"
#include "vehicles/vehicle_parts.h"
#include "world/pick_up_manager.h"
#include "world/sector_manager.h"

#include <filesystem>

namespace BenchSupport {

std::unique_ptr<Engine::Runtime> ContentRuntime() {
    Engine::RuntimeSettings settings;
    settings.contentFolder = OVERCITY_BUNDLED_CONTENT;
    return std::make_unique<Engine::Runtime>(settings);
}

// The folder name has to differ between runtimes alive at the same time, because construction and
// destruction both delete the folder. The storage paths are set before the runtime is made, so
// whatever it reads while starting already comes from the new folder.
SavingRuntime::SavingRuntime(const std::string& folderName, Content content) {
    folder = (std::filesystem::temp_directory_path() / folderName).string();
    // What an interrupted run left there would be read back as saved.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Engine::Storage::SetPersistentDataPath(folder + "/");
    // Without content the constructor leaves here, so the content path keeps whatever value it
    // had.
    if (content == Content::None) {
        runtime = std::make_unique<Engine::Runtime>();
        return;
    }
    Engine::Storage::SetContentPath(OVERCITY_BUNDLED_CONTENT);
    runtime = ContentRuntime();
}

SavingRuntime::~SavingRuntime() {
    // Members are destroyed only after this body has run, so without the explicit reset the
    // runtime would still be alive while its folder is deleted.
    runtime.reset();
    std::filesystem::remove_all(folder);
}

Engine::GameObject* AddGround(float size, bool terrain) {
    Engine::GameObject* ground = Engine::GameObject::Create("Ground");
    if (terrain) ground->SetLayer(Engine::LayerMask::NameToLayer("Terrain"));
    // The box is 1 high and centred at -0.5, so it spans -1 to 0.
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<Engine::BoxCollider>()->SetSize({size, 1, size});
    return ground;
}

Engine::GameObject* AddMainCamera(Engine::Vector3 position) {
    Engine::GameObject* camera = Engine::GameObject::Create("Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<Engine::Camera>();
    camera->transform().SetPosition(position);
    return camera;
}

void AddStore() { Engine::GameObject::Create("Store")->AddComponent<Game::GlobalComponent::PersistantData>(); }

// Takes half the side, while AddGround takes the full one: a half of 50 covers -50 to 50 on x and
// z and matches a ground of size 100. The mesh lies at y = 0, level with the top of that ground.
void BuildFlatNavMesh(float half, float cellSize) {
    Engine::NavMeshGeometry geometry;
    geometry.AddGround({-half, 0, -half}, {half, 0, half}, 0, 0);
    Engine::NavMeshBuildSettings mesh;
    mesh.cellSize = cellSize;
    mesh.cellHeight = 0.2f;
    Engine::NavigationSystem::Get().Build(geometry, mesh);
}

Player* AddHero(HeroBody body) {
    Engine::GameObject* heroObject = Engine::GameObject::Create("Hero");
    if (body.tag) heroObject->SetTag(body.tag);
    if (body.capsule) {
        heroObject->SetLayer(Engine::LayerMask::NameToLayer("Player"));
        heroObject->AddComponent<Engine::CapsuleCollider>()->SetCenter({0, 0.9f, 0});
    }
    Player* hero = heroObject->AddComponent<Player>();
    hero->Faction = Faction::Player;
    return hero;
}

// Both callers pass an inactive object, so the hero is assigned before either manager wakes.
PlayerInteractionsManager* AddPlayerComponents(Engine::GameObject& managers, Engine::GameObject* hero) {
    managers.AddComponent<PlayerManager>()->CharacterObj = hero;
    return managers.AddComponent<PlayerInteractionsManager>();
}

PlayerInteractionsManager* AddPlayerAccess(Engine::GameObject* hero, const char* name,
                                           const std::function<void(PlayerInteractionsManager&)>& extra) {
    Engine::GameObject* managers = Engine::GameObject::Create(name);
    managers->SetActive(false);
    PlayerInteractionsManager* access = AddPlayerComponents(*managers, hero);
    // Calling an empty std::function throws, so the default argument is skipped. The hook runs
    // while the object is still inactive, which makes it the place to set fields the managers need
    // on waking, for instance with AddVehicleButtons.
    if (extra) extra(*access);
    managers->SetActive(true);
    return access;
}

CityManagers BeginCityManagers(FactionData* data, float sectorSize) {
    CityManagers city{};
    city.object = Engine::GameObject::Create("Managers");
    city.object->SetActive(false);
    city.object->AddComponent<FactionsManager>()->factionData = data;
    city.pool = city.object->AddComponent<Game::GlobalComponent::PoolManager>();
    // The hero is an object of its own and is active from here on, while the managers still wait.
    // It gets no tag.
    city.hero = AddHero({.capsule = true});
    AddPlayerComponents(*city.object, city.hero->GetGameObject());
    city.object->AddComponent<PickUpManager>();
    city.object->AddComponent<SectorManager>()->SectorSize = sectorSize;
    city.targets = city.object->AddComponent<TargetManager>();
    return city;
}

Game::Character::Modes::ThirdPersonCameraMode* AddThirdPersonMode() {
    Engine::GameObject* mode = Engine::GameObject::Create("ThirdPersonMode");
    auto* thirdPerson = mode->AddComponent<Game::Character::Modes::ThirdPersonCameraMode>();
    mode->AddComponent<Game::Character::ThirdPersonConfig>()->SetEnabled(false);
    return thirdPerson;
}

Game::Character::CameraManager* AddGameCamera(Game::Character::Modes::ThirdPersonCameraMode* start) {
    Engine::GameObject* camera = Engine::GameObject::Create("GameCamera");
    camera->SetActive(false);
    camera->SetTag("MainCamera");
    camera->AddComponent<Engine::Camera>();
    // Created under the inactive camera, the input object becomes active together with it.
    Engine::GameObject* input = Engine::GameObject::Create("CameraInput", &camera->transform());
    input->AddComponent<Game::Character::Input::ThirdPersonInput>();
    input->AddComponent<Game::Character::Input::InputManager>();
    auto* cameras = camera->AddComponent<Game::Character::CameraManager>();
    // Assigned before the camera is activated, so the manager already has its mode when it starts.
    cameras->ActivateModeOnStart = start;
    camera->SetActive(true);
    return cameras;
}

// Needs a runtime that can load the "Hero" template, so one without content will not do.
Engine::GameObject* AddTemplateHero(Game::Character::CameraManager& cameras) {
    Engine::GameObject* heroObject = Engine::Instantiate(Engine::LoadTemplate("Hero"));
    AddPlayerAccess(heroObject, "PlayerAccess");
    cameras.SetCameraTarget(&heroObject->transform());
    return heroObject;
}

void AddVehicleButtons(PlayerInteractionsManager& access) {
    access.GetInVehicleButton = Engine::GameObject::Create("GetIn");
    access.GetOutVehicleButton = Engine::GameObject::Create("GetOut");
}

CarYard AddCarYard(const std::function<void(PlayerInteractionsManager&)>& extra) {
    AddGround(2000, true);
    AddMainCamera();
    Engine::GameObject::Create("Sectors")->AddComponent<SectorManager>();
    CarYard yard{};
    yard.pool = Engine::GameObject::Create("Pool")->AddComponent<Game::GlobalComponent::PoolManager>();
    yard.hero = AddHero();
    // Comes last, so the ground, camera, sector grid, pool and hero all exist when the managers
    // wake.
    AddPlayerAccess(yard.hero->GetGameObject(), "Managers", extra);
    return yard;
}

// The number applies to each template: three names with 4 copies ask for 12 objects.
void InitPools(Game::GlobalComponent::PoolManager& pool, std::initializer_list<const char*> templates, int copies) {
    for (const char* name : templates) pool.InitPoolingPrefab(Engine::LoadTemplate(name), copies);
}

TrafficCar PlaceTrafficCar(Game::GlobalComponent::PoolManager& pool, Game::Traffic::TrafficManager& traffic,
                           Engine::GameObject* carTemplate, Engine::GameObject* driverTemplate,
                           Game::Traffic::RoadPoint* from, Game::Traffic::RoadPoint* to, int lane, float along) {
    Engine::Vector3 start, end;
    traffic.CalcTargetPoint(from, to, lane, start, end);
    // A lane from (0, 1, 0) to (0, 1, 40) with along at 0.25 gives (0, 1, 10), lowered to (0, 0.5,
    // 10).
    const Engine::Vector3 place = Engine::Vector3::Lerp(start, end, along) - Engine::Vector3::Up() * 0.5f;
    // The heading comes from the lane itself, so its two ends must not coincide.
    auto* car = pool.GetFromPool(carTemplate, place, Engine::Quaternion::LookRotation((end - start).Normalized()))
                    ->GetComponent<Game::Vehicle::DrivableCar>();
    auto* driver = pool.GetFromPool(driverTemplate)->GetComponent<Game::Traffic::TrafficDriver>();
    driver->transform().SetParent(&car->transform());
    // The driver receives the same points and lane that placed the car, so its route matches the
    // car's position and heading.
    driver->Init(car->MainRigidbody(), car->VehiclePoints.TrafficDriverPosition.Get(), from, to, lane);
    return {car, driver};
}

namespace {

std::string ReadTemplate(const std::string& name) {
    // A template that cannot be read becomes an empty JSON object, which still parses.
    return Engine::Storage::ReadAllText(std::string(OVERCITY_BUNDLED_CONTENT) + "/templates/" + name + ".json")
        .value_or("{}");
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again: "a" to "aa" turns "aba" into "aabaa". The searched text must not
    // be empty, since it would match at every position and the loop would not end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

NpcCopy RegisterNpcCopy(Engine::Runtime& runtime, const std::string& prefix, int n) {
    const std::string suffix = std::to_string(n);
    // Works on the raw text, so a match must be exact, including the single space after the colon
    // in the name entry. With prefix "Gang" and n = 3, GangFighter is registered as "GangNpc3" and
    // its "@NpcWalkerController" becomes "@GangWalker3". The suffixes written into the references
    // must stay equal to those passed to add below, or the copy would point at names that were not
    // registered. Each prefix and number pair should be used once per runtime.
    auto add = [&](const std::string& from, const std::string& to) {
        std::string text = ReadTemplate(from);
        Replace(text, "\"name\": \"" + from + "\"", "\"name\": \"" + prefix + to + suffix + "\"");
        Replace(text, "@NpcWalkerController", "@" + prefix + "Walker" + suffix);
        Replace(text, "@NpcFighterController", "@" + prefix + "Fighter" + suffix);
        Replace(text, "@NpcPistolHolder", "@" + prefix + "Holder" + suffix);
        return runtime.RegisterTemplate(Engine::Json::Parse(text), prefix + to + suffix);
    };
    NpcCopy copy{};
    copy.walker = add("NpcWalkerController", "Walker");
    copy.fighter = add("NpcFighterController", "Fighter");
    copy.holder = add("NpcPistolHolder", "Holder");
    // Registered last, so the controllers and holder its references now name already exist.
    copy.npc = add("GangFighter", "Npc");
    return copy;
}

}  // namespace BenchSupport
