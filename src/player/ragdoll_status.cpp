/*
 * Runs a knocked-down body from the fall until it stands up or dies. RagdollWakeUper is the
 * driver: its Init keeps the fallen pose and starts RagdollStatus, which puts a damage receiver on
 * the main bones and polls their speed. Once they are slow the driver goes from Ragdolled through
 * BlendToAnim to Animated, and after the get-up clip DeInitRagdoll gives the place back to the
 * main object. Hits travel the other way, from a bone's receiver to the status and on to the
 * driver or the main entity. A death can end the driver in the middle of a call, so the code holds
 * weak references and checks them again afterwards.
 */
#include "player/ragdoll_status.h"

#include "ai/base_status_npc.h"
#include "ai/entity_manager.h"
#include "camera/camera_manager.h"
#include "camera/camera_mode.h"
#include "core/pool_manager.h"
#include "platform/log.h"
#include "player/animation_controller.h"
#include "player/human.h"
#include "player/player.h"
#include "player/player_manager.h"
#include "player/ragdollable_hit_entity.h"
#include "player/surface_sensor.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

using Engine::Quaternion;
using Engine::Vector3;
using Game::GlobalComponent::PoolEventProcessor;
using Game::GlobalComponent::PoolManager;

int RagdollWakeUper::BigDynamicLayerNumber = -1;
int RagdollDamageReciever::TerrainLayer = -1;
int RagdollDamageReciever::ComplexStaticObjectLayer = -1;
int RagdollDamageReciever::SimpleStaticObjectLayer = -1;
int RagdollDamageReciever::WaterLayer = -1;

namespace {
// The layer numbers are statics that are looked up only while they are -1, so a runtime reset must
// put -1 back or numbers from the earlier run would stay. The comma expression exists to register
// the hook during static initialisation.
[[maybe_unused]] const bool resetHooked = (Engine::Runtime::AddResetHook([] {
                                               RagdollWakeUper::BigDynamicLayerNumber = -1;
                                               RagdollDamageReciever::TerrainLayer = -1;
                                               RagdollDamageReciever::ComplexStaticObjectLayer = -1;
                                               RagdollDamageReciever::SimpleStaticObjectLayer = -1;
                                               RagdollDamageReciever::WaterLayer = -1;
                                           }),
                                           true);

PoolManager* Pool() { return PoolManager::InstanceOrNull(); }

// Parents come before their children, which the blend relies on: turning a parent also turns what
// hangs below it, and the child's own world rotation is written afterwards. A tagged object is
// left out, but its children are still collected.
void CollectParts(Engine::Transform& t, std::vector<BodyPart>& out) {
    if (!t.GetGameObject()->CompareTag(RagdollWakeUper::UntweakableTag)) out.push_back({&t, {}, {}});
    for (Engine::Transform* child : t.Children()) CollectParts(*child, out);
}
}  // namespace

// ---------------------------------------------------------------- RagdollWakeUper

Engine::Transform* RagdollWakeUper::FindBone(Engine::Transform* root, std::string_view name) {
    if (!root) return nullptr;
    if (root->GetGameObject()->Name() == name) return root;
    for (Engine::Transform* child : root->Children())
        if (Engine::Transform* found = FindBone(child, name)) return found;
    return nullptr;
}

void RagdollWakeUper::Fields(Engine::FieldVisitor& v) {
    v.Field("BlendTime", BlendTime);
    v.Field("RayLayerMask", RayLayerMask);
    v.Field("WakeUpAnimController", WakeUpAnimController);
    v.Field("WakeUpFromChestAnimLength", WakeUpFromChestAnimLength);
    v.Field("WakeUpFromBackAnimationLength", WakeUpFromBackAnimationLength);
}

void RagdollWakeUper::Awake() {
    if (BigDynamicLayerNumber == -1) BigDynamicLayerNumber = Engine::LayerMask::NameToLayer("BigDynamic");
}

// A rig without one of these bones leaves a null reference, so the users of these fields test them
// before each use.
void RagdollWakeUper::CacheBones() {
    Engine::Transform* root = rootTransform.Get();
    hips_ = FindBone(root, "hips");
    head_ = FindBone(root, "head");
    footL_ = FindBone(root, "foot.L");
    footR_ = FindBone(root, "foot.R");
    toeL_ = FindBone(root, "toe.L");
    toeR_ = FindBone(root, "toe.R");
}

void RagdollWakeUper::Init(Engine::GameObject* rootObject, float maxHp, float currentHp, const ::Defence& newDefence,
                           ::Faction newFaction) {
    // The driver sits on or under the animated body. Without an animator the top of the hierarchy
    // stands in as the root, and the pose steps below are skipped.
    anim = GetComponentInParent<Engine::Animator>();
    Engine::Animator* animator = anim.Get();
    rootTransform = animator ? &animator->transform() : transform().Root();
    mainObject = rootObject;

    // The parts first: the rebind below writes the bind pose, and the pose
    // the body fell in must survive it.
    bodyParts.clear();
    CollectParts(*rootTransform, bodyParts);
    for (BodyPart& part : bodyParts) {
        part.StoredPosition = part.Transform->LocalPosition();
        part.StoredRotation = part.Transform->LocalRotation();
    }
    if (animator) {
        if (!WakeUpAnimController.empty())
            if (auto controller = Engine::AnimatorController::Load(WakeUpAnimController))
                animator->SetController(std::move(controller));
        animator->Rebind();
        // The animator stays off while physics moves the bones; otherwise it would overwrite them.
        // SetRagdollWakeUpStatus turns it on for the get-up.
        animator->SetEnabled(false);
        for (BodyPart& part : bodyParts) {
            part.Transform->SetLocalPosition(part.StoredPosition);
            part.Transform->SetLocalRotation(part.StoredRotation);
        }
    }
    CacheBones();

    HitEntity* entity = rootObject ? rootObject->GetComponent<HitEntity>() : nullptr;
    mainHitEntity = entity;
    // One entity seen as several kinds: a cast that does not fit gives null, and later code picks
    // its path by which of these is set.
    mainHuman = dynamic_cast<Human*>(entity);
    humanoidNPC = dynamic_cast<HumanoidStatusNPC*>(entity);
    ragdollableHitEntity = dynamic_cast<Vorlan::Entity::RagdollableHitEntity*>(entity);

    // The first kind that fits supplies the time. Zero remains for other entities, and
    // DeInitRagdoll then schedules no removal of the dead body.
    ragDollDestroyTime = 0;
    if (Human* human = mainHuman.Get())
        ragDollDestroyTime = human->DestroyTime;
    else if (HumanoidStatusNPC* npc = humanoidNPC.Get())
        ragDollDestroyTime = npc->RagdollDestroyTime;
    else if (auto* ragdollable = ragdollableHitEntity.Get())
        ragDollDestroyTime = ragdollable->RagdollDestroyTime();

    CurrentState = RagdollState::Ragdolled;
    rdStatus = GetComponent<RagdollStatus>();
    if (RagdollStatus* status = rdStatus.Get()) {
        // The order matters: the status gathers the rigidbodies in its Init, SetBonesKinematic
        // walks that list, and the watch for slow bones starts once they can fall.
        status->Init(maxHp, currentHp, newDefence, &rootTransform->gameObject(), newFaction);
        SetBonesKinematic(false);
        status->CheckWakeUpAbility();
    }
    knockdownTime = Engine::Time::TimeSinceStart();
}

bool RagdollWakeUper::IsPlayer() const { return dynamic_cast<Player*>(mainHuman.Get()) != nullptr; }

void RagdollWakeUper::SetBonesKinematic(bool kinematic) {
    // While the animation drives the bones they follow it; physics takes
    // them again when the body falls.
    if (RagdollStatus* status = rdStatus.Get())
        for (const auto& ref : status->rigidbodies)
            if (Engine::Rigidbody* body = ref.Get()) body->SetIsKinematic(kinematic);
}

// Knows two moves: Ragdolled to BlendToAnim, and Animated back to Ragdolled. Other calls do
// nothing, so a request to fall during the blend is dropped.
void RagdollWakeUper::SetRagdollWakeUpStatus(bool wakeUp) {
    if (wakeUp && CurrentState == RagdollState::Ragdolled) {
        float now = Engine::Time::TimeSinceStart();
        rdEndTime = now;
        CurrentState = RagdollState::BlendToAnim;
        for (BodyPart& part : bodyParts) {
            // From here the stored pose is in world space, replacing the local pose Init kept,
            // because the blend compares it with bones under a root that moves.
            part.StoredPosition = part.Transform->Position();
            part.StoredRotation = part.Transform->Rotation();
        }
        SetBonesKinematic(true);
        // The lying pose is measured before the animator is switched on, since the animator will
        // move these bones.
        Engine::Transform* toeL = toeL_.Get();
        Engine::Transform* toeR = toeR_.Get();
        if (toeL && toeR) rdFeetPosition = (toeL->Position() + toeR->Position()) * 0.5f;
        if (Engine::Transform* head = head_.Get()) rdHeadPosition = head->Position();
        Engine::Transform* hips = hips_.Get();
        if (hips) rdHipPosition = hips->Position();
        Engine::Animator* animator = anim.Get();
        if (animator) animator->SetEnabled(true);
        // Hips whose forward axis points upwards mean a body lying face up. This picks both the
        // clip's parameter and the time to wait before the main object returns.
        bool onBack = hips && hips->Forward().y > 0;
        currentReplaceTime = onBack ? WakeUpFromBackAnimationLength : WakeUpFromChestAnimLength;
        if (animator) animator->SetBool(onBack ? FromBackParameter : FromChestParameter, true);
        knockdownTime = now;
        return;
    }
    if (!wakeUp && CurrentState == RagdollState::Animated) {
        // Cancels the pending ReplaceLater. Without this the old timer would bring the main object
        // back while the body is lying down again.
        StopAllRoutines();
        if (Engine::Animator* animator = anim.Get()) animator->SetEnabled(false);
        CurrentState = RagdollState::Ragdolled;
        SetBonesKinematic(false);
        knockdownTime = Engine::Time::TimeSinceStart();
        if (RagdollStatus* status = rdStatus.Get()) status->CheckWakeUpAbility();
    }
}

void RagdollWakeUper::LateUpdate() {
    // The blend belongs in the late step, where it can overwrite the pose the animator has written
    // for this frame.
    if (CurrentState == RagdollState::BlendToAnim) BlendToAnimation();
}

// Works in two stages. For getUpTransTime the root is shifted and turned so that the animated body
// lies where the fallen one lay, with the stored pose shown in full; then the stored pose fades
// into the animation over BlendTime.
void RagdollWakeUper::BlendToAnimation() {
    Engine::Transform* root = rootTransform.Get();
    if (!root) return;
    float now = Engine::Time::TimeSinceStart();
    Engine::Transform* hips = hips_.Get();
    if (now - rdEndTime <= getUpTransTime && hips) {
        // Moves the root by the gap between the lying and the animated hips. With the root at
        // height 0, animated hips at 1 and lying hips at 0.2, the root comes to -0.8, and the ray
        // below starts from 0.2 plus GroundRayHeight.
        Vector3 position = root->Position() + (rdHipPosition - hips->Position());
        // The highest point below that is not part of the ragdoll. The ray
        // starts above the lying hips at the least: the animated pose is the
        // standing bind pose, whose hips stand high above the ground, so the
        // moved root may lie under it.
        float ground = NoGroundHeight;
        Vector3 origin(position.x, std::max(position.y, rdHipPosition.y) + GroundRayHeight, position.z);
        int count =
            Engine::Physics::RaycastNonAlloc(origin, Vector3::Down(), groundHits_, GroundRayLength, RayLayerMask);
        for (int i = 0; i < count; ++i) {
            const Engine::RaycastHit& hit = groundHits_[static_cast<size_t>(i)];
            const Engine::Collider* c = hit.collider.Get();
            // The ray also meets the ragdoll's own colliders. Counting them would lift the root
            // onto its own body.
            if (!c || c->transform().IsChildOf(root)) continue;
            ground = std::max(ground, hit.point.y);
        }
        position.y = ground;
        root->SetPosition(position);
        Engine::Transform* footL = footL_.Get();
        Engine::Transform* footR = footR_.Get();
        Engine::Transform* head = head_.Get();
        if (head && footL && footR) {
            Vector3 animated = head->Position() - (footL->Position() + footR->Position()) * 0.5f;
            Vector3 lying = rdHeadPosition - rdFeetPosition;
            animated.y = 0;
            lying.y = 0;
            // A body lying head-up or along the vertical has no horizontal
            // direction: FromToRotation gives the identity for it.
            root->SetRotation(Quaternion::FromToRotation(animated, lying) * root->Rotation());
        }
    }
    // Stays at 1 during the first stage, because the clamp cuts off larger values, then falls in a
    // straight line. With a BlendTime of 0.5, b is 0.5 a quarter of a second after that stage and
    // 0 after half a second.
    float b = Engine::Mathf::Clamp01(1 - (now - rdEndTime - getUpTransTime) / BlendTime);
    for (BodyPart& part : bodyParts) {
        Engine::Transform* t = part.Transform.Get();
        // The root was placed above and must not be pulled back to its stored pose. Of the other
        // parts only the hips get a position; the rest are just turned, so the bones keep their
        // lengths.
        if (!t || t == root) continue;
        if (t == hips) t->SetPosition(Vector3::Lerp(t->Position(), part.StoredPosition, b));
        t->SetRotation(Quaternion::Slerp(t->Rotation(), part.StoredRotation, b));
    }
    if (b > 0) return;
    Vector3 e = root->EulerAngles();
    // Drops tilt and roll and keeps the heading, so the body ends upright. A yaw of 90 with a
    // pitch of 20 becomes a yaw of 90 alone.
    root->SetRotation(Quaternion::Euler(0, e.y, 0));
    if (Engine::Animator* animator = anim.Get()) {
        // Both parameters are cleared, whichever was set, so that the next wake-up starts with its
        // own one alone.
        animator->SetBool(FromBackParameter, false);
        animator->SetBool(FromChestParameter, false);
    }
    CurrentState = RagdollState::Animated;
    ReplaceOnNpcWithDelay(currentReplaceTime);
}

void RagdollWakeUper::ReplaceOnNpcWithDelay(float time) {
    // On an inactive object no timer is started, and the replacement does not happen from here.
    if (gameObject().ActiveInHierarchy()) StartRoutine(ReplaceLater(time));
}

Engine::Routine RagdollWakeUper::ReplaceLater(float time) {
    co_await Engine::WaitForSeconds(time);
    DeInitRagdoll(false, true, false, 0);
}

// Helps a player whose bones will not come to rest. WakeUpWatch calls it on each check that finds
// a fast bone, but it acts only when more than ForceWakeupTime has passed since the knock-down. It
// then pushes heavy objects away, deals periodic damage and, less often, straightens the limbs.
void RagdollWakeUper::TryWakeup() {
    if (!IsPlayer()) return;
    float now = Engine::Time::TimeSinceStart();
    if (now - knockdownTime <= ForceWakeupTime) return;
    Vector3 center = transform().Position();
    Engine::Physics::OverlapSphere(center, PushRigidbodiesRadius, pushScratch_);
    for (Engine::Collider* c : pushScratch_) {
        if (BigDynamicLayerNumber < 0 || !c) continue;
        const Engine::Transform* t = &c->transform();
        bool heavy = false;
        // Climbs the parents because a collider may sit on a child whose own layer differs from
        // that of the object it belongs to.
        for (; t && !heavy; t = t->Parent()) heavy = t->GetGameObject()->Layer() == BigDynamicLayerNumber;
        if (!heavy) continue;
        if (Engine::Rigidbody* body = c->AttachedRigidbody())
            body->AddExplosionForce(PushForce, center, PushRigidbodiesRadius);
    }
    if (RagdollStatus* status = rdStatus.Get())
        status->OnHit(DamageType::Instant, nullptr, PeriodicDamage, center, Vector3(), 0);
    if (now - resistTime > ResistTimeout) {
        for (BodyPart& part : bodyParts) {
            Engine::Transform* t = part.Transform.Get();
            if (!t || !t->GetComponent<Engine::Rigidbody>()) continue;
            // Takes half the bend out of each bone that has a rigidbody: one turned 60 degrees
            // from its parent's axes comes to 30, and to 15 the next time. ResistTimeout spaces
            // these steps apart.
            t->SetLocalRotation(Quaternion::Slerp(t->LocalRotation(), Quaternion::Identity(), 0.5f));
        }
        resistTime = now;
    }
}

// The status holds its own copy of the health, so a player's loss is repeated on the player at
// once. Another entity gets its health back in DeInitRagdoll; here a hit only knocks it down again
// if it has reached Animated.
void RagdollWakeUper::OnHealthChange(float amount) {
    if (auto* player = dynamic_cast<Player*>(mainHuman.Get()))
        player->Health.Change(-amount);
    else
        SetRagdollWakeUpStatus(false);
}

void RagdollWakeUper::Drowning(float waterDepth) {
    // The float is for NPCs. For other entities this does nothing, and RagdollStatus::Drowning
    // goes on to the death by itself.
    if (!humanoidNPC) return;
    SetRagdollWakeUpStatus(false);
    Engine::Transform* hips = hips_.Get();
    if (!hips) return;
    // A second call reuses the float already on the hips and just gives it the new water height,
    // so the removal event is added once per float.
    auto* drowning = hips->GetComponent<RagdollDrowning>();
    if (!drowning) {
        drowning = hips->GetGameObject()->AddComponent<RagdollDrowning>();
        Engine::Ref<RagdollDrowning> added(drowning);
        // The float goes with the body, not with this driver: the death that
        // follows a drowning sends the driver back at once.
        Engine::Transform* root = rootTransform.Get();
        if (PoolManager* pool = Pool(); pool && root)
            pool->AddBeforeReturnEvent(root->GetGameObject(),
                                       PoolEventProcessor::PoolEvent([added](Engine::GameObject*) {
                                           if (RagdollDrowning* d = added.Get()) Engine::Destroy(d);
                                       }));
    }
    drowning->Init(hips, waterDepth);
}

// Ends the ragdoll and hands over to the main object. When dead, the body stays lying for its
// destroy time; otherwise health, camera and control go back and the main object is shown again.
// The driver itself returns to the pool in both cases, and a second call stops at the null
// mainObject.
void RagdollWakeUper::DeInitRagdoll(bool mainObjectDead, bool callOnDieEvent, bool instantly, int isBug) {
    Engine::GameObject* main = mainObject.Get();
    if (!main) return;
    Engine::Transform* root = rootTransform.Get();
    Engine::Transform* hips = hips_.Get();
    // Physics carries the hips away while the root stays where the fall began, so a body that is
    // dead or replaced at once is placed by its hips. After a get-up the blend has already brought
    // the root under the body.
    Engine::Transform* place = (mainObjectDead || instantly) && hips ? hips : root;
    if (place) main->transform().SetPosition(place->Position());
    if (root) main->transform().SetRotation(root->Rotation());
    Engine::Animator* animator = anim.Get();
    if (animator) animator->SetEnabled(false);
    // The bones fall freely again for the next body that takes this ragdoll.
    SetBonesKinematic(false);

    PoolManager* pool = Pool();
    if (root && pool) {
        // The controller is let go when the body returns to the pool, which for a dead one can be
        // much later than this call. The weak reference covers an animator destroyed before then.
        Engine::Ref<Engine::Animator> held(animator);
        pool->AddBeforeReturnEvent(root->GetGameObject(), PoolEventProcessor::PoolEvent([held](Engine::GameObject*) {
                                       if (Engine::Animator* a = held.Get()) a->SetController(nullptr);
                                   }));
    }
    // Must come after the bones were set free above, because DeInit empties the list of
    // rigidbodies that step walks.
    if (RagdollStatus* status = rdStatus.Get()) status->DeInit();
    if (isBug >= 1)
        Engine::Debug::Log("DeInitRagdoll " + std::to_string(isBug) + " = " +
                           std::to_string(main->transform().GetInstanceID()));

    Engine::Ref<RagdollWakeUper> self(this);
    HitEntity* entity = mainHitEntity.Get();
    auto* player = dynamic_cast<Player*>(mainHuman.Get());
    if (mainObjectDead) {
        if (callOnDieEvent && entity) {
            entity->OnDieEventCaller();
            // The death may have ended this very driver (an NPC's death
            // finishes its ragdoll): the rest is done.
            if (!self || !mainObject) return;
        }
        // A player's body is not given to the pool here: only the moment of its removal is noted
        // on the player. Other bodies are queued for the pool, and a time of zero queues nothing.
        if (ragDollDestroyTime > 0) {
            if (player)
                player->DestroyRagdollTime = Engine::Time::TimeSinceStart() + ragDollDestroyTime;
            else if (root && pool)
                pool->ReturnToPoolWithDelay(root->GetGameObject(), ragDollDestroyTime);
        }
    } else {
        RagdollStatus* status = rdStatus.Get();
        // Damage taken while lying went to the status's copy, so it is written back before the
        // entity is shown again.
        if (entity && status) entity->Health.Current = status->Health.Current;
        // A Human lets go of its ragdoll through ClearCurrentRagdoll. An entity of another kind
        // has no such step, so the body is returned to the pool directly.
        if (Human* human = mainHuman.Get()) {
            human->ClearCurrentRagdoll();
            if (player) {
                if (auto* cameras = Game::Character::CameraManager::Instance()) {
                    // The mode is reset only when it differs from the scene's starting one; the
                    // target and the default configuration are set either way.
                    if (cameras->GetCurrentCameraMode() != cameras->ActivateModeOnStart.Get())
                        cameras->ResetCameraMode();
                    cameras->SetCameraTarget(&player->transform());
                    if (CameraMode* mode = cameras->GetCurrentCameraMode()) mode->SetCameraConfigMode("Default");
                }
                player->ResetRotation();
                player->SetEnabled(true);
                if (AnimationController* controller = player->animController.Get()) controller->ResetCollisionNormal();
            }
            human->CheckReloadOnWakeUp();
        } else if (root && pool) {
            pool->ReturnToPool(root->GetGameObject());
        }
        // Shown last, when place, health and control are already restored. The reference is read
        // again because the calls above may have destroyed the object.
        if (Engine::GameObject* still = mainObject.Get()) still->SetActive(true);
    }
    if (!self) return;
    // Cleared before the pool and the listeners are reached, so a call that comes back through
    // them finds the ragdoll already ended.
    mainObject = nullptr;
    SetupRagdollMark(transform().Parent() ? transform().Parent()->GetGameObject() : nullptr);
    if (pool) pool->ReturnToPool(GetGameObject());
    OnDeInit.Raise(this);
}

// ---------------------------------------------------------------- RagdollStatus

void RagdollStatus::Fields(Engine::FieldVisitor& v) {
    HitEntity::Fields(v);
    v.Field("BoneSource", BoneSource);
    v.Field("WaterSensor", WaterSensor);
}

// Takes over health, defence and faction from the fallen entity and fits the bones to receive
// damage. It is paired with DeInit, which takes the receivers off and removes the registration
// made here.
void RagdollStatus::Init(float maxHp, float currentHp, const ::Defence& newDefence, Engine::GameObject* rootObject,
                         ::Faction newFaction) {
    mainRootObject = rootObject;
    EntityManager::Instance().RegisterLivingRagdoll(this);
    wakeUper = GetComponent<RagdollWakeUper>();
    Health.Max = maxHp;
    Health.Current = currentHp;
    Defence = newDefence;
    Faction = newFaction;
    Dead = false;
    canNotWakeUpSpeed = CanNotWakeUpSpeedPlayer;
    // Gathered only when the list is empty; DeInit clears it, so the next knock-down searches the
    // tree again.
    if (rigidbodies.empty() && rootObject) {
        // Through a kept list: a pooled ragdoll caches its bodies on every knock-down.
        treeScratch_.clear();
        rootObject->transform().Descendants(treeScratch_);
        for (Engine::Transform* t : treeScratch_)
            if (auto* body = t->GetGameObject()->GetComponent<Engine::Rigidbody>()) rigidbodies.emplace_back(body);
    }
    if (CharacterWaterSensor* sensor = WaterSensor.Get()) sensor->Init(this);

    damageRecievers.clear();
    for (const auto& ref : rigidbodies) {
        Engine::Rigidbody* body = ref.Get();
        if (!body) continue;
        const std::string& name = body->gameObject().Name();
        // Bones outside the list get no receiver. They still fall and take pushes through the list
        // of rigidbodies, but their speed does not count for waking up.
        if (std::find(SourcedBonesNames.begin(), SourcedBonesNames.end(), name) == SourcedBonesNames.end()) continue;
        auto* reciever = body->GetComponent<RagdollDamageReciever>();
        if (!reciever) reciever = body->gameObject().AddComponent<RagdollDamageReciever>();
        damageRecievers.emplace_back(reciever);
        reciever->RdStatus = this;
        reciever->Faction = newFaction;
        reciever->SetNPCShootVectorOffset(Vector3());
        reciever->rootParent = rootObject ? &rootObject->transform() : nullptr;
        reciever->DamageMultiplier = name == HeadName ? HeadDamageMultiplier : DefaultDamageMultiplier;
        // From here on the chest bone alone is handled: it carries the pooled sensor, centred on
        // the bone. The receiver keeps the link so that its DeInit can return the sensor.
        if (name != ChestName || !BoneSource) continue;
        Engine::GameObject* sensor = nullptr;
        try {
            if (PoolManager* pool = Pool()) sensor = pool->GetFromPool(BoneSource.Get());
        } catch (const std::exception& e) {
            // The body lies on without the sensor and the bones after it.
            Engine::Debug::LogError(e.what());
        }
        if (!sensor) break;
        sensor->transform().SetParent(&body->transform(), false);
        sensor->transform().SetLocalPosition(Vector3());
        sensor->transform().SetLocalRotation(Quaternion::Identity());
        reciever->RecieverSensor = sensor;
    }
}

void RagdollStatus::DeInit() {
    for (const auto& ref : damageRecievers)
        if (RagdollDamageReciever* reciever = ref.Get()) {
            // The sensor goes back to the pool before its receiver is destroyed, since the
            // receiver holds the link to it.
            reciever->DeInit();
            Engine::Destroy(reciever);
        }
    damageRecievers.clear();
    rigidbodies.clear();
    EntityManager::Instance().UnregisterRagdoll(this);
}

void RagdollStatus::CheckWakeUpAbility() {
    if (gameObject().ActiveInHierarchy()) StartRoutine(WakeUpWatch());
}

// A speed equal to the limit still counts as slow: with a limit of 1, bones at 0.2 and 1 pass, and
// one at 1.1 fails. With no receivers at all the answer is true, and the body gets up at the first
// check.
bool RagdollStatus::AllBonesSlow() const {
    for (const auto& ref : damageRecievers)
        if (const RagdollDamageReciever* reciever = ref.Get())
            if (reciever->Magnitude() > canNotWakeUpSpeed) return false;
    return true;
}

// Waits once, then checks at a fixed period until the bones are slow, wakes the driver and ends. A
// later fall needs a new watch, which SetRagdollWakeUpStatus starts.
Engine::Routine RagdollStatus::WakeUpWatch() {
    co_await Engine::WaitForSeconds(BeginCheckWakeUpAbilityTime);
    while (true) {
        if (AllBonesSlow()) {
            if (RagdollWakeUper* driver = wakeUper.Get()) driver->SetRagdollWakeUpStatus(true);
            co_return;
        }
        if (RagdollWakeUper* driver = wakeUper.Get()) driver->TryWakeup();
        co_await Engine::WaitForSeconds(CheckWakeUpAbilityPeriod);
    }
}

// VelocityChange ignores mass, so light and heavy bones gain the same speed. The bone that was hit
// gets its share multiplied, which makes the body bend around the hit.
void RagdollStatus::ApplyForce(Engine::Rigidbody* hitBody, Vector3 force) {
    for (const auto& ref : rigidbodies)
        if (Engine::Rigidbody* body = ref.Get())
            body->AddForce(body == hitBody ? force * ToSpecificBodyForceCounter : force,
                           Engine::ForceMode::VelocityChange);
}

void RagdollStatus::OnHit(DamageType damageType, HitEntity* owner, float damage, Vector3 hitPos, Vector3 hitVector,
                          float defenceReduction) {
    RagdollWakeUper* driver = wakeUper.Get();
    // Copied before the damage is dealt, because the base call may already report the death.
    if (HitEntity* main = driver ? driver->OriginHitEntity() : nullptr) main->KilledByAbillity = KilledByAbillity;
    Engine::Ref<RagdollWakeUper> held(driver);
    HitEntity::OnHit(damageType, owner, damage, hitPos, hitVector, defenceReduction);
    // A deadly hit can end the driver inside the base call. Its mainObject is then null, and the
    // health change is not passed on.
    if (RagdollWakeUper* still = held.Get(); still && still->mainObject) still->OnHealthChange(damage);
}

void RagdollStatus::OnDie() {
    if (Dead) return;
    // Set before the main entity is told, so a death that comes back to this method stops at the
    // check above.
    Dead = true;
    RagdollWakeUper* driver = wakeUper.Get();
    HitEntity* main = driver ? driver->OriginHitEntity() : nullptr;
    Engine::Ref<RagdollWakeUper> held(driver);
    if (main) {
        main->KilledByAbillity = KilledByAbillity;
        main->Die(LastHitOwner.Get());
    }
    RagdollWakeUper* still = held.Get();
    if (!still || !still->mainObject) return;
    // A player's ragdoll is not ended here; that is left to the player. Another entity's driver is
    // ended now, unless the death call has already done so.
    if (!dynamic_cast<Player*>(main)) still->DeInitRagdoll(true, true, false, 0);
}

void RagdollStatus::Drowning(float waterDepth, float) {
    // Comes before the death because the driver needs its bones to attach the float. On a body
    // already dead the float is still set up, but nobody dies twice.
    if (RagdollWakeUper* driver = wakeUper.Get()) driver->Drowning(waterDepth);
    if (Dead) return;
    // The bodies first: the death ends the driver, which forgets them.
    for (const auto& ref : rigidbodies)
        if (Engine::Rigidbody* body = ref.Get()) body->SetVelocity(Vector3());
    OnDie();
}

// ---------------------------------------------------------------- RagdollDamageReciever

void RagdollDamageReciever::Awake() {
    HitEntity::Awake();
    if (TerrainLayer == -1) TerrainLayer = Engine::LayerMask::NameToLayer("Terrain");
    if (ComplexStaticObjectLayer == -1)
        ComplexStaticObjectLayer = Engine::LayerMask::NameToLayer("ComplexStaticObject");
    if (SimpleStaticObjectLayer == -1) SimpleStaticObjectLayer = Engine::LayerMask::NameToLayer("SimpleStaticObject");
    if (WaterLayer == -1) WaterLayer = Engine::LayerMask::NameToLayer("Water");
}

void RagdollDamageReciever::Start() {
    rigidBody = GetComponent<Engine::Rigidbody>();
    Health.Setup();
    Dead = false;
}

float RagdollDamageReciever::Magnitude() const {
    // The speed may be asked for before Start has filled the field, so the component is looked up
    // as a fallback. Without a body the bone counts as still.
    const Engine::Rigidbody* body = rigidBody ? rigidBody.Get() : GetComponent<Engine::Rigidbody>();
    return body ? body->Speed() : 0;
}

// Passes the hit to the shared status with the bone's multiplier applied, then pushes the whole
// body along the hit.
void RagdollDamageReciever::OnHit(DamageType damageType, HitEntity* owner, float damage, Vector3 hitPos,
                                  Vector3 hitVector, float defenceReduction) {
    RagdollStatus* status = RdStatus.Get();
    if (!status) return;
    Engine::Ref<RagdollDamageReciever> self(this);
    status->OnHit(damageType, owner, damage * DamageMultiplier, hitPos, hitVector, defenceReduction);
    // The hit may have killed the entity and removed this receiver, and its status link may be
    // gone too. Both are checked before the push.
    if (!self) return;
    Engine::Rigidbody* body = rigidBody ? rigidBody.Get() : GetComponent<Engine::Rigidbody>();
    if (body && (status = RdStatus.Get()))
        status->ApplyForce(body, hitVector.Normalized() * std::min(damage, MaxVelocityCounter) / AppliedForceReducer);
    SpecifficEffect(hitPos);
}

void RagdollDamageReciever::OnCollisionEnter(const Engine::Collision& collision) {
    RagdollStatus* status = RdStatus.Get();
    if (!status || collision.contacts.empty()) return;
    const Engine::Collider* other = collision.collider.Get();
    if (!other) return;
    Engine::Transform* root = rootParent.Get();
    // Limbs knock against each other during a fall; such contacts must not hurt.
    if (root && other->transform().IsChildOf(root)) return;
    int layer = other->gameObject().Layer();
    // A layer missing from the project keeps a negative number, and the second test in each pair
    // stops it from matching.
    bool isStatic = (layer == TerrainLayer && TerrainLayer >= 0) ||
                    (layer == SimpleStaticObjectLayer && SimpleStaticObjectLayer >= 0) ||
                    (layer == ComplexStaticObjectLayer && ComplexStaticObjectLayer >= 0);
    const RagdollWakeUper* driver = status->wakeUper.Get();
    // Ground and buildings hurt only a falling body. While it gets up its animated bones touch the
    // ground as a matter of course.
    if (isStatic && (!driver || driver->CurrentState != RagdollState::Ragdolled)) return;
    const Engine::ContactPoint& contact = collision.contacts.front();
    // The impact's strength: bodies parting as the contact starts never heal.
    float damage = std::fabs(Vector3::Dot(collision.relativeVelocity, contact.normal));
    if (damage < OnCollisionKnockingTreshold) return;
    if (status->Faction == ::Faction::Player && layer == PlayerIgnoredLayer) return;
    // Goes straight to the status, so neither the bone's multiplier nor the push of OnHit applies
    // to a collision.
    status->OnHit(DamageType::Collision, nullptr, damage, contact.point, contact.normal.Normalized(), 0);
}

void RagdollDamageReciever::DeInit() {
    if (Engine::GameObject* sensor = RecieverSensor.Get())
        if (PoolManager* pool = Pool()) pool->ReturnToPool(sensor);
    RecieverSensor = nullptr;
}

// ---------------------------------------------------------------- RagdollDrowning

void RagdollDrowning::Init(Engine::Transform* hipsBone, float height) {
    isInit = true;
    waterHight = height;
    hips = hipsBone ? hipsBone->GetComponent<Engine::Rigidbody>() : nullptr;
    if (Engine::Rigidbody* body = hips.Get()) body->SetVelocity(Vector3());
}

// Keeps a drowned body drifting at the water's surface for as long as the player has a clear line
// to it. Once that line is blocked, or there is no PlayerManager, the body goes back to the pool.
void RagdollDrowning::FixedUpdate() {
    if (!isInit) return;
    Engine::Rigidbody* body = hips.Get();
    if (!body) return;
    PlayerManager* holder = PlayerManager::Instance();
    if (!holder || !holder->OnPlayerSignline(body->transform())) {
        // The nearest pooled copy above: the ragdoll, not a bone of it.
        if (PoolManager* pool = Pool())
            for (Engine::Transform* t = &transform(); t; t = t->Parent())
                if (pool->IsInUse(t->GetGameObject())) {
                    pool->ReturnToPool(t->GetGameObject());
                    break;
                }
        return;
    }
    Vector3 position = body->transform().Position();
    // The force grows with the distance to the surface and changes sign there. With the water at
    // 5, hips at 3 are pushed up with a factor of 2, and hips at 6 are pushed down with a factor
    // of 1.
    body->AddForce(Vector3::Up() * FloatingForсe * (waterHight - position.y));
    Vector3 v = body->Velocity();
    // Sideways drift is limited, while vertical speed is left to the floating force. Clearing the
    // spin around the vertical below keeps the body from turning like a top.
    v.x = std::clamp(v.x, -ClampVelocity, ClampVelocity);
    v.z = std::clamp(v.z, -ClampVelocity, ClampVelocity);
    body->SetVelocity(v);
    Vector3 w = body->AngularVelocity();
    w.y = 0;
    body->SetAngularVelocity(w);
    Vector3 target(position.x, waterHight, position.z);
    // Besides the force, the hips are moved a share of the way to the surface: a step of 0.02
    // seconds closes 2 percent of the gap, or 4 cm of 2 m. The clamp prevents overshoot on a long
    // step.
    body->transform().SetPosition(Vector3::Lerp(position, target, Engine::Mathf::Clamp01(Engine::Time::DeltaTime())));
}

// These types are registered without named methods; their work starts from engine hooks and direct
// calls.
ENGINE_REGISTER(RagdollWakeUper, {});
ENGINE_REGISTER(RagdollStatus, {});
ENGINE_REGISTER(RagdollDamageReciever, {});
ENGINE_REGISTER(RagdollMark, {});
ENGINE_REGISTER(RagdollDrowning, {});
