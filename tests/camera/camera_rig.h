// A camera rig built in code for the camera tests: scripted input slots, the
// collision service with its store, the manager with its camera, and the mode
// objects beside it; plus static boxes to stand in the way.
#pragma once

#include "camera/camera_collision.h"
#include "camera/camera_manager.h"
#include "camera/default_configs.h"
#include "camera/third_person_camera_mode.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "player/input_manager.h"
#include "support/engine_fixture.h"

#include <optional>

namespace CameraTests {

// Writes the slots the test sets, every frame, as a preset would.
struct ScriptedInput : Game::Character::Input::GameInput {
    Game::Character::Input::InputPreset PresetType() const override {
        return Game::Character::Input::InputPreset::ThirdPerson;
    }
    void UpdateInput(Game::Character::Input::InputArray& inputs) override {
        using Game::Character::Input::InputType;
        // Rotate and move are written only when set, so a test can leave a slot unfilled, which
        // differs from filling it with a zero vector. The three switches below are written at each
        // update, false included, so clearing one takes effect the next time this runs.
        if (rotate) SetInput(inputs, InputType::Rotate, *rotate);
        if (move) SetInput(inputs, InputType::Move, *move);
        SetInput(inputs, InputType::Aim, aim);
        SetInput(inputs, InputType::Reset, reset);
        SetInput(inputs, InputType::Crouch, crouch);
    }
    std::optional<Engine::Vector2> rotate;  // unset: the slot stays invalid
    std::optional<Engine::Vector2> move;
    bool aim = false, reset = false, crouch = false;
};

class RigTest : public TestSupport::EngineTest {
protected:
    // The size goes to the collider while the transform keeps its scale, so the lengths passed in
    // are not multiplied by anything set here. No parent is given, so the position is the scene
    // position.
    Engine::GameObject* StaticBox(const std::string& name, Engine::Vector3 pos, Engine::Vector3 size,
                                  bool trigger = false) {
        Engine::GameObject* go = Make(name);
        go->transform().SetPosition(pos);
        auto* box = go->AddComponent<Engine::BoxCollider>();
        box->SetSize(size);
        box->SetIsTrigger(trigger);
        return go;
    }
    // A box with a mesh renderer on a material of its own (or the one given).
    Engine::GameObject* SeeThroughBox(const std::string& name, Engine::Vector3 pos, Engine::Vector3 size,
                                      std::shared_ptr<Engine::Material> material = nullptr) {
        Engine::GameObject* go = StaticBox(name, pos, size);
        // With the trigger flag left off by StaticBox, this tag makes CameraCollision::ClassOf
        // answer IgnoreTransparent rather than Collision.
        go->SetTag("CameraTransparent");
        // Without a material argument two boxes never share one, so a change made to one box's
        // material cannot show on the other. Pass the same pointer twice to get boxes that do
        // share.
        if (!material) material = std::make_shared<Engine::Material>(Engine::Shader::Find("Standard"));
        go->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(std::move(material));
        return go;
    }

    // The rig. Without a collision service the modes meet none.
    void BuildRig(bool withCollision = true, bool withBig = false) {
        Engine::GameObject* input = Make("CameraInput");
        // The object stays inactive until both components are on it, so neither starts work before
        // the other exists.
        input->SetActive(false);
        slots = input->AddComponent<ScriptedInput>();
        input->AddComponent<Game::Character::Input::InputManager>();
        input->SetActive(true);
        if (withCollision) {
            Engine::GameObject* c = Make("CameraCollision");
            c->SetActive(false);
            // When withCollision is false this block is skipped, and both collision pointers stay
            // null for the test to see.
            collisionStore = c->AddComponent<Game::Character::CollisionConfig>();
            collision = c->AddComponent<Game::Character::CameraCollision>();
            c->SetActive(true);
        }
        hero = Make("Hero");
        hero->SetTag("Player");
        rig = Make("Rig");
        // The rig is held inactive while its children are added and wired. The start mode, target
        // and rotation limits set below are therefore in place before the camera objects first
        // run.
        rig->SetActive(false);
        Engine::GameObject* cameraObject = Make("Camera", &rig->transform());
        cameraObject->SetTag("MainCamera");
        camera = cameraObject->AddComponent<Engine::Camera>();
        manager = cameraObject->AddComponent<Game::Character::CameraManager>();
        Engine::GameObject* third = Make("ThirdPerson", &rig->transform());
        mode = third->AddComponent<Game::Character::Modes::ThirdPersonCameraMode>();
        store = third->AddComponent<Game::Character::ThirdPersonConfig>();
        // The mode runs its store's blend itself. Left enabled, the store would also be updated by
        // the engine, and a 0.25 s blend would finish in 0.125 s.
        store->SetEnabled(false);
        // These limits are narrower than the store's own defaults of -80 and 80, so a test can
        // tell which pair is in force.
        mode->minRotationY = -60;
        mode->maxRotationY = 60;
        if (withBig) {
            Engine::GameObject* big = Make("ThirdPersonBig", &rig->transform());
            bigMode = big->AddComponent<Game::Character::Modes::ThirdPersonCameraModeBIG>();
            bigStore = big->AddComponent<Game::Character::ThirdPersonConfigBIG>();
            bigStore->SetEnabled(false);
        }
        // The big mode, when built, is just present beside this one; the start mode is the same
        // either way.
        manager->ActivateModeOnStart = mode;
        manager->CameraTarget = &hero->transform();
        rig->SetActive(true);
    }

    // Plain pointers that BuildRig fills; the scene objects own what they point to. They are null
    // before that call, and bigMode and bigStore stay null unless withBig is set.
    ScriptedInput* slots = nullptr;
    Game::Character::CollisionConfig* collisionStore = nullptr;
    Game::Character::CameraCollision* collision = nullptr;
    Engine::GameObject* hero = nullptr;
    Engine::GameObject* rig = nullptr;
    Engine::Camera* camera = nullptr;
    Game::Character::CameraManager* manager = nullptr;
    Game::Character::Modes::ThirdPersonCameraMode* mode = nullptr;
    Game::Character::ThirdPersonConfig* store = nullptr;
    Game::Character::Modes::ThirdPersonCameraModeBIG* bigMode = nullptr;
    Game::Character::ThirdPersonConfigBIG* bigStore = nullptr;
};

}  // namespace CameraTests
