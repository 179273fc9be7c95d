/*
 * Gives the camera modes their common groundwork. Init, which the manager calls while switching to
 * a mode, fetches the camera, input, target and collision references; the other methods check
 * these before use and get by without them. The manager's Update then calls GameUpdate, which
 * handles the projection key, the debug sphere and the parameter store. cameraTarget is the point
 * the zoom, projection and debug methods share, and Init gives it its first value from the target.
 */
#include "camera/camera_mode.h"

#include "camera/camera_collision.h"
#include "camera/camera_manager.h"
#include "camera/config.h"
#include "camera/default_configs.h"
#include "core/dev_tools.h"
#include "platform/debug_gui.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "player/input_manager.h"

#include <cmath>
#include <memory>

namespace Game::Character::Modes {

std::string TypeName(Type type) {
    // Has no default case, so a compiler that checks enum switches can point out a kind added
    // without a name.
    switch (type) {
    case Type::ThirdPerson: return "ThirdPerson";
    case Type::ThirdPersonVehicle: return "ThirdPersonVehicle";
    case Type::RTS: return "RTS";
    case Type::RPG: return "RPG";
    case Type::LookAt: return "LookAt";
    case Type::Orbit: return "Orbit";
    case Type::Dead: return "Dead";
    case Type::FPS: return "FPS";
    case Type::Debug: return "Debug";
    case Type::None: return "None";
    case Type::Shop: return "Shop";
    case Type::Fly: return "Fly";
    case Type::ThirdPersonBig: return "ThirdPersonBig";
    }
    return std::to_string(static_cast<int>(type));
}

}  // namespace Game::Character::Modes

using Engine::Vector3;
using Game::Character::CameraCollision;
using Game::Character::CameraManager;
using Game::Character::Input::InputType;

void CameraMode::Fields(Engine::FieldVisitor& v) {
    v.Field("Target", Target);
    v.Field("ShowTargetDummy", ShowTargetDummy);
    v.Field("EnableLiveGUI", EnableLiveGUI);
    v.Field("DefaultConfiguration", DefaultConfiguration);
    v.Field("disableInput", disableInput);
}

void CameraMode::Init() {
    CameraManager* manager = CameraManager::Instance();
    VantorCamera = manager ? manager->VantorCamera.Get() : nullptr;
    InputManager = Game::Character::Input::InputManager::Instance();
    // A target the mode already has wins over the manager's. Without a target or camera,
    // targetDistance keeps its former value.
    if (!Target && manager) Target = manager->CameraTarget.Get();
    if (Engine::Transform* target = Target.Get()) {
        cameraTarget = target->Position();
        if (Engine::Camera* camera = VantorCamera.Get())
            targetDistance = Vector3::Distance(camera->transform().Position(), target->Position());
    }
    collision = CameraCollision::Instance();
}

void CameraMode::SetCameraConfigMode(std::string_view name) {
    if (Game::Character::Config* store = config.Get()) store->SetCameraMode(name);
}

void CameraMode::GameUpdate() {
    if (Engine::Input::GetKeyDown(Engine::KeyCode::O)) EnableOrthoCamera(!IsOrthoCamera());
    UpdateTargetDummy();
    if (Game::Character::Config* store = config.Get()) {
        store->EnableLiveGUI(EnableLiveGUI);
        store->Update();
        // Runs after the store's update, so it reads this frame's values. Where the configuration
        // has this key it overrules the O key in the same frame; IsBool only tests that the key is
        // there.
        if (store->IsBool("Orthographic")) EnableOrthoCamera(store->GetBool("Orthographic"));
    }
}

Vector3 CameraMode::GetTargetHeadPos() const {
    float offset = Game::Character::CollisionConfig::DefaultHeadOffset;
    if (CameraCollision* c = collision.Get()) offset = c->GetHeadOffset();
    // Crouching replaces the offset rather than lowering it, so it also overrides the collision
    // service's value.
    if (auto* input = InputManager.Get(); input && input->GetInput(InputType::Crouch, false)) offset = 1.2f;
    Engine::Transform* target = Target.Get();
    Vector3 base = target ? target->Position() : cameraTarget;
    return base + Vector3::Up() * offset;
}

void CameraMode::EnableCollision(bool on) {
    if (CameraCollision* c = collision.Get()) c->Enable(on);
}

// The orthographic size is half the distance to cameraTarget, and the way back puts the camera
// twice the size behind that point: a distance of 10 gives size 5, and size 5 gives 10 again. A
// zoom made in between thus carries over. Asking for the present projection changes nothing, which
// lets GameUpdate call this every frame.
void CameraMode::EnableOrthoCamera(bool on) {
    Engine::Camera* camera = VantorCamera.Get();
    if (!camera || camera->Orthographic() == on) return;
    if (on) {
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(Vector3::Distance(camera->transform().Position(), cameraTarget) * 0.5f);
    } else {
        camera->SetOrthographic(false);
        camera->transform().SetPosition(cameraTarget -
                                        camera->transform().Forward() * (2 * camera->OrthographicSize()));
    }
}

bool CameraMode::IsOrthoCamera() const {
    Engine::Camera* camera = VantorCamera.Get();
    return camera && camera->Orthographic();
}

float CameraMode::GetZoomFactor() const {
    Engine::Camera* camera = VantorCamera.Get();
    if (!camera) return 0;
    float d = camera->Orthographic() ? camera->OrthographicSize()
                                     : Vector3::Distance(camera->transform().Position(), cameraTarget);
    // The two branches meet at 1, where ln is 0. Above it the factor grows more slowly than the
    // distance: 10 gives about 3.03. Below 1 the formula would reach a zero divisor near 0.37.
    return d > 1 ? d / (std::log(d) + 1) : d;
}

void CameraMode::CreateTargetDummy() {
    Engine::GameObject* dummy = Engine::CreatePrimitive(Engine::PrimitiveType::Sphere);
    dummy->SetName("TargetDummy");
    dummy->transform().SetParent(&transform());
    // The sphere is only a marker; without its collider, physics queries can't hit it.
    if (auto* sphere = dummy->GetComponent<Engine::SphereCollider>()) Engine::DestroyImmediate(sphere);
    auto material = std::make_shared<Engine::Material>(Engine::Shader::Find("Diffuse"));
    material->SetColor(Engine::Color(1, 0, 1, 1));
    dummy->GetComponent<Engine::MeshRenderer>()->SetSharedMaterial(std::move(material));
    dummy->transform().SetPosition(cameraTarget);
    dummy->SetActive(ShowTargetDummy);
    targetDummy = dummy;
}

void CameraMode::UpdateTargetDummy() {
    Engine::GameObject* dummy = targetDummy.Get();
    if (!dummy) return;
    if (dummy->ActiveSelf() != ShowTargetDummy) dummy->SetActive(ShowTargetDummy);
    float distance = 0;
    if (Engine::Camera* camera = VantorCamera.Get())
        distance = Vector3::Distance(camera->transform().Position(), dummy->transform().Position());
    // Grows with the camera's distance so the marker roughly keeps its apparent size: 0.5 at 35
    // units, and 1 from 70 on.
    float scale = Engine::Mathf::Min(distance, 70.0f) / 70.0f;
    dummy->transform().SetLocalScale({scale, scale, scale});
    dummy->transform().SetPosition(cameraTarget);
}

void CameraMode::DebugDraw() const {
    const float from[3] = {cameraTarget.x, cameraTarget.y, cameraTarget.z};
    const Vector3 axes[3] = {Vector3::Right(), Vector3::Up(), Vector3::Forward()};
    const float colors[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    for (int i = 0; i < 3; ++i) {
        Vector3 end = cameraTarget + axes[i];
        const float to[3] = {end.x, end.y, end.z};
        Engine::Debug::DrawLine(from, to, colors[i]);
    }
}

void CameraMode::OnGUI() {
    // The developer overlay: the profiler's results down the right edge.
    std::vector<std::string> lines = Game::GlobalComponent::Profiler::GetResults();
    float x = static_cast<float>(Engine::Screen::Width()) - 300;
    for (size_t i = 0; i < lines.size(); ++i)
        Engine::DebugGui::Label(Engine::Rect(x, 10 + 20 * static_cast<float>(i), 500, 30), lines[i]);
}
