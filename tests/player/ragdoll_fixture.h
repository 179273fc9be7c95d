// A pool, a small ragdoll rig with an animator bound to its bones, a get-up
// driver template and a ragdollable entity whose model has the rig's bones.
#pragma once

#include "core/pool_manager.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "player/ragdoll_status.h"
#include "player/ragdollable_hit_entity.h"
#include "support/engine_fixture.h"

#include <memory>
#include <string>

namespace RagdollTesting {

using Engine::Quaternion;
using Engine::Vector3;
using Game::GlobalComponent::PoolManager;
using Vorlan::Entity::RagdollableHitEntity;

constexpr double Step = 0.02;

// SetUp creates the pool and registers the avatar and controller by name; the template builders
// then refer to them. A test builds a template, takes copies through Spawn and steps time with
// Seconds, or calls an entity's handlers directly with a made-up Contact.
class RagdollTest : public TestSupport::EngineTest {
protected:
    Engine::RuntimeSettings Settings() const override {
        Engine::RuntimeSettings s = EngineTest::Settings();
        // The tests look up layers such as BigDynamic and Terrain by name, which needs the bundled
        // table.
        s.contentFolder = OVERCITY_BUNDLED_CONTENT;  // its layer table
        return s;
    }

    void SetUp() override {
        EngineTest::SetUp();
        pool = Make("Pool")->AddComponent<PoolManager>();
        auto rig = std::make_shared<Engine::Avatar>();
        rig->name = "TestRig";
        // Each entry maps a body part to a path below the rig's root. The paths repeat the
        // hierarchy that Rig builds, so a bone renamed or moved there must change here as well.
        rig->bones = {{"Hips", "hips"},
                      {"Chest", "hips/chest"},
                      {"Head", "hips/chest/head"},
                      {"LeftFoot", "hips/shin.L/foot.L"},
                      {"RightFoot", "hips/shin.R/foot.R"},
                      {"LeftToes", "hips/shin.L/foot.L/toe.L"},
                      {"RightToes", "hips/shin.R/foot.R/toe.R"}};
        Engine::Avatar::Register("TestRig", rig);
        auto getUp = std::make_shared<Engine::AnimatorController>();
        getUp->name = "TestGetUp";
        // The driver tells the two get-ups apart by these Bool parameters. The controller has a
        // single state, so the timing in the tests comes from the driver's lengths and not from
        // the clips.
        for (const char* p : {"GetUpFromBack", "GetUpFromChest"}) {
            Engine::AnimatorControllerParameter param;
            param.name = p;
            param.nameHash = Engine::Animator::StringToHash(p);
            param.type = Engine::AnimatorControllerParameterType::Bool;
            getUp->parameters.push_back(param);
        }
        Engine::AnimatorControllerLayer layer;
        layer.name = "Base";
        Engine::AnimationClip clip;
        clip.name = "GetUp";
        getUp->clips.push_back(clip);
        Engine::AnimatorState idle;
        idle.name = "GetUp";
        // Index 0 is the clip pushed just above. The state goes into the layer before the layer
        // goes into the controller, as push_back stores a copy.
        idle.clip = 0;
        layer.states.push_back(idle);
        getUp->layers.push_back(layer);
        Engine::AnimatorController::Register("TestGetUp", getUp);
    }

    // A bone with a small body (none when `body` is false) at a local position.
    Engine::GameObject* Bone(const char* name, Engine::GameObject* parent, Vector3 local, bool body = true) {
        Engine::GameObject* b = Make(name, parent ? &parent->transform() : nullptr);
        b->transform().SetLocalPosition(local);
        // Without gravity or joints a body stays where it was posed, and a push on one bone does
        // not drag the others. The spheres do not touch: the closest pair, the two shins, is 0.24
        // apart against a radius of 0.04.
        if (body) {
            auto* rb = b->AddComponent<Engine::Rigidbody>();
            rb->SetUseGravity(false);
            b->AddComponent<Engine::SphereCollider>()->SetRadius(0.04f);
        }
        return b;
    }

    // The rig: hips, chest, head, both arms and shins (the seven sourced
    // bones have bodies), feet and toes; `withBodies` false gives the model.
    Engine::GameObject* Rig(const std::string& name, bool withBodies) {
        // With the root at 0 the hips are at height 1, the chest at 1.3, the head at 1.65, the
        // shins at 0.5 and the feet at 0.05.
        Engine::GameObject* root = Make(name);
        Engine::GameObject* hips = Bone("hips", root, {0, 1, 0}, withBodies);
        Engine::GameObject* chest = Bone("chest", hips, {0, 0.3f, 0}, withBodies);
        Bone("head", chest, {0, 0.35f, 0}, withBodies);
        Bone("upper_arm.L", chest, {-0.25f, 0.2f, 0}, withBodies);
        Bone("upper_arm.R", chest, {0.25f, 0.2f, 0}, withBodies);
        for (const char* side : {"L", "R"}) {
            float x = side[0] == 'L' ? -0.12f : 0.12f;
            Engine::GameObject* shin = Bone((std::string("shin.") + side).c_str(), hips, {x, -0.5f, 0}, withBodies);
            // Feet and toes pass false even in the ragdoll, so they exist for the avatar but have
            // no body.
            Engine::GameObject* foot = Bone((std::string("foot.") + side).c_str(), shin, {0, -0.45f, 0}, false);
            Bone((std::string("toe.") + side).c_str(), foot, {0, 0, 0.12f}, false);
        }
        return root;
    }

    // The name matters, because the pool keeps its counts by template name: templates that are to
    // be counted apart need different names. The template is left inactive and serves only to be
    // copied.
    Engine::GameObject* RagdollTemplate(const std::string& name = "Ragdoll") {
        Engine::GameObject* root = Rig(name, true);
        auto* animator = root->AddComponent<Engine::Animator>();
        animator->SetAvatar(Engine::Avatar::Load("TestRig"));
        Engine::GameObject* holder = Make("Holder", &root->transform());
        holder->SetTag(RagdollWakeUper::UntweakableTag);
        root->SetActive(false);
        return root;
    }

    // The lengths differ on purpose, 1.5 s from the back and 2.5 s from the chest, so a test can
    // read from the driver's replace time which get-up was chosen.
    Engine::GameObject* GetUpTemplate() {
        Engine::GameObject* g = Make("GetUp");
        auto* driver = g->AddComponent<RagdollWakeUper>();
        driver->WakeUpAnimController = "TestGetUp";
        driver->WakeUpFromBackAnimationLength = 1.5f;
        driver->WakeUpFromChestAnimLength = 2.5f;
        g->AddComponent<RagdollStatus>();
        g->SetActive(false);
        return g;
    }

    // A ragdollable dummy template facing +z; taken from the pool by Spawn.
    Engine::GameObject* DummyTemplate(bool canGetUp = true, float destroyTime = 0) {
        Engine::GameObject* d = Make("Dummy");
        // The model uses the same bone names as the ragdoll but has no bodies, which lets the pose
        // be copied bone by bone. The false in SetParent keeps its local pose under the dummy.
        Engine::GameObject* model = Rig("Model", false);
        model->transform().SetParent(&d->transform(), false);
        auto* entity = d->AddComponent<RagdollableHitEntity>();
        entity->m_RootModel = &model->transform();
        entity->m_Ragdoll = RagdollTemplate();
        // Without a get-up template the entity has no driver to raise its body.
        if (canGetUp) entity->RagdollWakeUper = GetUpTemplate();
        entity->m_RagdollDestroyTime = destroyTime;
        d->SetActive(false);
        return d;
    }

    RagdollableHitEntity* Spawn(Engine::GameObject* dummyTemplate, Vector3 at = {}) {
        Engine::GameObject* copy = pool->GetFromPool(dummyTemplate, at, Quaternion::Identity());
        auto* entity = copy->GetComponent<RagdollableHitEntity>();
        // The damages in the test tables are raw numbers, so a spawned entity starts with a
        // default defence.
        entity->Defence = ::Defence();
        return entity;
    }

    // A contact closing at `speed` along `normal` with a collider on `layer`.
    Engine::Collision Contact(Vector3 normal, float speed, int layer = 0) {
        Engine::GameObject* other = Make("Other");
        other->SetLayer(layer);
        Engine::Collision hit;
        hit.collider = other->AddComponent<Engine::BoxCollider>();
        hit.gameObject = other;
        // The sign of the speed counts: normal (0, 0, -1) with speed -12 gives a relative velocity
        // of +12 along z, a contact that is parting.
        hit.relativeVelocity = normal * speed;
        Engine::ContactPoint contact;
        contact.normal = normal;
        hit.contacts.push_back(contact);
        return hit;
    }

    size_t InUse(const Engine::GameObject* tmpl) const {
        // A template the pool has no entry for counts as 0, so a test may read the count before
        // the first take.
        const PoolManager::PoolConfig* config = pool->Config(tmpl->Name());
        return config ? static_cast<size_t>(config->ItemsInUse) : 0;
    }

    void Seconds(double s) {
        // Rounds to whole frames: 0.98 s is 49 frames and 0.04 s is 2, which lets a test stop just
        // before and just after a moment.
        int n = static_cast<int>(s / Step + 0.5);
        Frames(n, Step);
    }

    PoolManager* pool = nullptr;
};

}  // namespace RagdollTesting
