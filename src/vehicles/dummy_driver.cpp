/*
 * Seats a pooled driver model in a vehicle and later turns it into an NPC that gets out or is
 * thrown out as a ragdoll. InitDriver must run first, as it supplies the model, the status object
 * and the vehicle that the other methods read. GetOut runs as a routine, and gettingOutNpc marks
 * it as unfinished; pool callbacks clear that mark when the NPC, the seat or the vehicle goes back
 * early. Both ways out end by stopping the vehicle and returning the seat, whereas a driver who
 * dies stays seated until he is taken out.
 */
#include "vehicles/dummy_driver.h"

#include "ai/base_npc.h"
#include "ai/base_status_npc.h"
#include "ai/factions_manager.h"
#include "ai/smart_humanoid_animation_controller.h"
#include "ai/smart_humanoid_controller.h"
#include "ai/smart_humanoid_weapon_controller.h"
#include "core/pool_manager.h"
#include "platform/physics.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/driver_status.h"
#include "vehicles/traffic_driver.h"
#include "vehicles/traffic_manager.h"
#include "vehicles/vehicle_status.h"

namespace Game::Vehicle {

using GlobalComponent::PoolEventProcessor;
using GlobalComponent::PoolManager;

void DummyDriver::Fields(Engine::FieldVisitor& v) {
    v.Field("DriverModel", DriverModel);
    v.Field("DriverNPC", DriverNPC);
    v.Field("DriverVehStatusPrefab", DriverVehStatusPrefab);
    v.Field("forceGetOutAnimationLength", forceGetOutAnimationLength);
    v.Field("getOutAnimationLength", getOutAnimationLength);
}

::BaseNPC* DummyDriver::ReleasedNPC() const { return releasedNpc.Get(); }
HumanoidStatusNPC* DummyDriver::InitedStatusNPC() const { return initedStatusNpc.Get(); }
DrivableVehicle* DummyDriver::Vehicle() const { return localDrivableVehicle.Get(); }
// True from the moment GetOut draws the NPC until it stands free or goes back to the pool.
bool DummyDriver::GettingOut() const { return static_cast<bool>(gettingOutNpc); }

// Poses a model by walking both hierarchies together and matching children by name, so their order
// may differ; the first namesake wins. A child without a namesake keeps its pose, and so does
// everything below it, since the recursion follows matched pairs only.
void DummyDriver::CopyTransformRecurse(Engine::Transform* ideal, Engine::GameObject* model) {
    if (!ideal || !model) return;
    Engine::Transform& target = model->transform();
    target.SetLocalPosition(ideal->LocalPosition());
    target.SetLocalRotation(ideal->LocalRotation());
    target.SetLocalScale(ideal->LocalScale());
    for (Engine::Transform* child : target.Children())
        for (Engine::Transform* namesake : ideal->Children())
            if (namesake->Name() == child->Name()) {
                CopyTransformRecurse(namesake, child->GetGameObject());
                break;
            }
}

void DummyDriver::InitDriver(DrivableVehicle* vehicle) {
    if (!DriverModel || !vehicle) return;
    PoolManager& pool = PoolManager::Instance();
    driverOnVehicle = true;
    Engine::GameObject* model = pool.GetFromPool(DriverModel.Get(), transform().Position(), transform().Rotation());
    model->transform().SetParent(GetTransform(), true);
    initedDriverModel = model;
    localDrivableVehicle = vehicle;
    const VehicleSpecific* part = vehicle->VehicleSpecificPrefab.Get();

    // The callbacks hold this Ref and not a bare pointer, and test it before use, since they may
    // run after the seat is gone.
    Engine::Ref<DummyDriver> self(this);
    // A status still held from before is kept, and is neither placed again nor given another
    // callback.
    if (!driverStatusGO && DriverVehStatusPrefab) {
        Engine::GameObject* status = pool.GetFromPool(DriverVehStatusPrefab.Get());
        // The part's offsets are relative to the hips bone, or to the model's root when the rig
        // has no such path, so the status moves with the body.
        Engine::Transform* hips = model->transform().Find("metarig/hips");
        status->transform().SetParent(hips ? hips : model->GetTransform(), false);
        if (part) {
            status->transform().SetLocalPosition(part->DriverStatusPosition);
            status->transform().SetLocalEulerAngles(part->DriverStatusRotation);
        }
        driverStatusGO = status;
        // The status object may go back on its own (the driver's death): then
        // neither this seat nor the vehicle may reach it in its next life.
        if (!onStatusReturn)
            onStatusReturn = PoolEventProcessor::PoolEvent([self](Engine::GameObject* returned) {
                DummyDriver* dummy = self.Get();
                // The seat may hold a different status by now, and that one must not be cleared.
                if (!dummy || dummy->driverStatusGO.Get() != returned) return;
                // Read before the references are cleared, because the vehicle's driver is compared
                // with it below; if somebody else has become CurrentDriver, he stays.
                Enemy::DriverStatus* status = dummy->DriverStatus.Get();
                dummy->driverStatusGO = nullptr;
                dummy->DriverStatus = nullptr;
                if (DrivableVehicle* car = dummy->localDrivableVehicle.Get())
                    if (status && car->CurrentDriver.Get() == status) car->CurrentDriver = nullptr;
            });
        pool.AddBeforeReturnEvent(status, onStatusReturn);
    }
    DriverStatus = driverStatusGO ? driverStatusGO->GetComponent<Enemy::DriverStatus>() : nullptr;
    if (Enemy::DriverStatus* status = DriverStatus.Get()) {
        const VehicleStatus* vehicleStatus = vehicle->GetVehicleStatus();
        // The driver is vulnerable unless the vehicle's status says IsArmored, so a vehicle
        // without a status counts as unarmoured.
        status->Init(GetGameObject(), !(vehicleStatus && vehicleStatus->IsArmored));
    }
    vehicle->SetDummyDriver(this);
    // Sends the status back with the seat, whichever way the seat is returned. If the status went
    // back earlier, its own callback has cleared driverStatusGO, so it is not returned twice.
    if (!onReturnStatus)
        onReturnStatus = PoolEventProcessor::PoolEvent([self](Engine::GameObject*) {
            DummyDriver* dummy = self.Get();
            if (!dummy) return;
            if (Engine::GameObject* status = dummy->driverStatusGO.Get())
                if (PoolManager* p = PoolManager::InstanceOrNull()) p->ReturnToPool(status);
        });
    pool.AddBeforeReturnEvent(this, onReturnStatus);
    // The seat is pooled and may have held a corpse in its last life; a flag left true would make
    // GetOut bring the new driver out dead.
    DriverDead = false;
    driverIdeal = part ? part->Skeleton.Get() : nullptr;
    CopyTransformRecurse(driverIdeal.Get(), model);
}

// ---------------------------------------------------------------- getting out

void DummyDriver::InitOutOfVehicle(bool force, HitEntity* disturber, bool isReplaceOnRagdoll) {
    // GetOut clears driverOnVehicle in its first step, so a second request during the exit is
    // ignored.
    if (!HaveDriver() || !driverOnVehicle || !DriverNPC) return;
    // The disturber travels as a Ref because the exit animation plays out before step 7 uses him,
    // and he may be gone by then.
    StartRoutine(GetOut(force, Engine::Ref<HitEntity>(disturber), isReplaceOnRagdoll));
}

// Undoes the hold of step 3. Only the colliders listed there become solid again, so those that
// were triggers from the start stay triggers, and the body gets back the kinematic flag it had. A
// second call finds nothing to undo.
void DummyDriver::ReleaseHeldBodies() {
    for (const auto& collider : heldColliders)
        if (Engine::Collider* c = collider.Get()) c->SetIsTrigger(false);
    heldColliders.clear();
    if (Engine::Rigidbody* body = heldBody.Get()) body->SetIsKinematic(heldBodyWasKinematic);
    heldBody = nullptr;
}

// Runs as an NPC goes back to the pool, and acts only if it is the one now getting out; an NPC
// whose exit is over no longer matches. The hold is undone so that the NPC does not start its next
// life with trigger colliders. Clearing the mark also makes GetOut quit after its current wait.
void DummyDriver::ForgetNpc(Engine::GameObject* returned) {
    ::BaseNPC* npc = gettingOutNpc.Get();
    if (!npc || npc->GetGameObject() != returned) return;
    ReleaseHeldBodies();
    gettingOutNpc = nullptr;
}

// The whole exit is one routine with two waits: a frame, then the length of the animation. After
// each wait it compares gettingOutNpc with its own npc and quits if they differ, since a return to
// the pool meanwhile has cleared the mark and the NPC may already serve elsewhere.
Engine::Routine DummyDriver::GetOut(bool force, Engine::Ref<HitEntity> disturber, bool isReplaceOnRagdoll) {
    PoolManager& pool = PoolManager::Instance();
    DrivableVehicle* vehicle = localDrivableVehicle.Get();
    Engine::GameObject* seated = initedDriverModel.Get();

    // 1. The seat is empty from now on.
    driverOnVehicle = false;
    // CurrentDriver is already null for a driver who died, because the return of his status
    // cleared it. While somebody is still registered, the vehicle keeps its side.
    if (vehicle && !vehicle->CurrentDriver)
        if (VehicleStatus* status = vehicle->GetVehicleStatus()) status->Faction = Faction::NoneFaction;

    // 2. The NPC the driver turns into, counted among the pedestrians.
    ::BaseNPC* npc = pool.GetFromPool(DriverNPC.Get(), seated->transform().Position(), seated->transform().Rotation());
    // releasedNpc stays set after the exit, for ReleasedNPC to hand out; gettingOutNpc only marks
    // an exit in progress.
    releasedNpc = npc;
    gettingOutNpc = npc;
    if (Traffic::TrafficManager* traffic = Traffic::TrafficManager::InstanceOrNull()) traffic->TakePedestrianSlot(npc);
    ::BaseControllerNPC* controller = nullptr;
    npc->ChangeController(::BaseNPC::NPCControllerType::Smart, controller);
    auto* smart = dynamic_cast<::SmartHumanoidController*>(controller);
    if (smart) smart->InitBackToDummyLogic();
    Engine::Ref<DummyDriver> self(this);
    if (!onNpcReturn)
        onNpcReturn = PoolEventProcessor::PoolEvent([self](Engine::GameObject* returned) {
            if (DummyDriver* dummy = self.Get()) dummy->ForgetNpc(returned);
        });
    pool.AddBeforeReturnEvent(npc, onNpcReturn);
    // The dummy (or the vehicle, which returns it) going back half-way
    // through must not carry the NPC into its next life.
    if (!onReturnMidGetOut)
        onReturnMidGetOut = PoolEventProcessor::PoolEvent([self](Engine::GameObject*) {
            DummyDriver* dummy = self.Get();
            if (!dummy) return;
            if (::BaseNPC* held = dummy->gettingOutNpc.Get())
                if (PoolManager* p = PoolManager::InstanceOrNull()) p->ReturnToPool(held);
            dummy->gettingOutNpc = nullptr;
        });
    pool.AddBeforeReturnEvent(this, onReturnMidGetOut);
    if (!onVehicleReturnMidGetOut)
        onVehicleReturnMidGetOut = PoolEventProcessor::PoolEvent([self](Engine::GameObject*) {
            DummyDriver* dummy = self.Get();
            // Returning the seat sets off the callback above, which returns the NPC too, so the
            // vehicle's return ends the whole exit. Once the exit is over the mark is null and the
            // seat is left alone.
            if (!dummy || !dummy->gettingOutNpc) return;
            if (PoolManager* p = PoolManager::InstanceOrNull()) p->ReturnToPool(dummy->GetGameObject());
        });
    if (vehicle) pool.AddBeforeReturnEvent(vehicle, onVehicleReturnMidGetOut);

    // 3. The NPC hangs where the seated model does, held still, with the driver's health.
    auto* status =
        dynamic_cast<HumanoidStatusNPC*>(npc->StatusNpc ? npc->StatusNpc.Get() : npc->GetComponent<BaseStatusNPC>());
    initedStatusNpc = status;
    npc->transform().SetParent(seated->transform().Parent(), true);
    // Trigger colliders push nothing and a kinematic body is not moved by forces, so the NPC can
    // overlap the seat and bodywork without shoving the vehicle or being thrown out by it.
    heldColliders.clear();
    for (Engine::Collider* c : npc->GetComponentsInChildren<Engine::Collider>())
        if (!c->IsTrigger()) {
            c->SetIsTrigger(true);
            heldColliders.emplace_back(c);
        }
    heldBody = npc->GetComponent<Engine::Rigidbody>();
    if (Engine::Rigidbody* body = heldBody.Get()) {
        heldBodyWasKinematic = body->IsKinematic();
        body->SetIsKinematic(true);
    }
    if (status) {
        // Initialised first: the initialisation refills the health, and the
        // NPC is to keep the driver's, a killed driver's none.
        status->Init();
        // DriverDead is tested first because a dead driver's status has gone back and DriverStatus
        // is null; without the test he would keep the health that Init refilled.
        if (DriverDead)
            status->Health.Current = 0;
        else if (Enemy::DriverStatus* driverStatus = DriverStatus.Get())
            status->Health.Current = driverStatus->Health.Current;
    }
    if (smart && smart->AnimationController)
        smart->AnimationController->StartInCar(vehicle ? static_cast<int>(vehicle->GetVehicleType()) : 0, force,
                                               DriverDead);
    co_await Engine::NextFrame();
    if (gettingOutNpc.Get() != npc) co_return;

    // 4. At the door, the seated model gone.
    Engine::GameObject* controllerObject = controller ? controller->GetGameObject() : nullptr;
    if (smart && smart->WeaponController) smart->WeaponController->HideWeapon();
    // An inactive controller gets no updates, so it cannot steer the NPC while the animation
    // plays; step 5 turns it on again.
    if (controllerObject) controllerObject->SetActive(false);
    // The vehicle's own lookup: a list too short for the door logs the
    // vehicle and the index, and its first point stands in.
    const int entry = force ? ForcedExitPoint : DriverDead ? DeadDriverExitPoint : ExitPoint;
    if (Engine::Transform* point = vehicle ? vehicle->EnterFromPoint(entry) : nullptr)
        npc->transform().SetPositionAndRotation(point->Position(), point->Rotation());
    else if (vehicle)
        npc->transform().SetPosition(vehicle->transform().Position());
    if (Engine::GameObject* model = initedDriverModel.Get()) {
        // Cleared here so that DeInitDriver in step 8 does not return the same model a second
        // time.
        initedDriverModel = nullptr;
        pool.ReturnToPool(model);
    }
    const VehicleSpecific* part = vehicle ? vehicle->VehicleSpecificPrefab.Get() : nullptr;
    // DriverDead is tested first here, but force is first in the choice of the point above: a dead
    // driver pulled out by force appears at ForcedExitPoint and waits CorpseFallAnimationLength. A
    // living one pulled from a vehicle whose part has the default length waits 3 seconds.
    float wait = DriverDead ? CorpseFallAnimationLength
                 : force    ? (part ? part->forceGetOutAnimationLength : forceGetOutAnimationLength)
                            : getOutAnimationLength;
    co_await Engine::WaitForSeconds(wait);
    if (gettingOutNpc.Get() != npc) co_return;

    // 5. On its own feet.
    if (smart && smart->WeaponController) smart->WeaponController->ShowWeapon();
    if (controllerObject) controllerObject->SetActive(true);
    ReleaseHeldBodies();
    npc->transform().SetParent(nullptr, true);
    // Must come before the seat's return in step 8, whose callback would otherwise send the freed
    // NPC back to the pool as well.
    gettingOutNpc = nullptr;

    // 6. Thrown out backwards, or standing upright; a killed driver's body falls.
    if (status && (isReplaceOnRagdoll || DriverDead)) {
        npc->QuietControllerType = ::BaseNPC::NPCControllerType::Pedestrian;
        if (smart) smart->InitBackToDummyLogic();
        // The argument says whether he can get up again, as canWakeUp does in DropRagdoll, so it
        // is false for a corpse.
        status->ReplaceOnRagdoll(!DriverDead);
        if (Engine::Transform* hips = status->GetRagdollHips())
            if (auto* body = hips->GetGameObject()->GetComponent<Engine::Rigidbody>())
                body->AddForce(hips->Forward() * -DropForce);
    } else {
        // Keeps the heading alone: angles of (12, 90, 5), taken from a door point on a tilted
        // vehicle, become (0, 90, 0), and he does not stand leaning.
        Engine::Vector3 euler = npc->transform().EulerAngles();
        npc->transform().SetEulerAngles({0, euler.y, 0});
    }

    // 7. Whoever made him get out is his enemy (a body lying there has
    // none); pulling a driver out is a crime.
    if (HitEntity* by = disturber.Get()) {
        if (npc->gameObject().ActiveSelf()) {
            if (status) status->OnStatusAlarm(by);
            if (smart) smart->AddPersonalTarget(by);
        }
        if (by->Faction == Faction::Player && force && FactionsManager::HasInstance())
            FactionsManager::Instance()->CommitedACrime();
    }

    // 8. Done: the vehicle stands, the seat goes back.
    DummyExitEvent.Raise();
    // The seat will be used again, and listeners left in place would also hear the next driver's
    // exit.
    DummyExitEvent.Clear();
    if (vehicle) vehicle->StopVehicle();
    DeInitTrafficDriver();
    DeInitDriver();
    // Returned last, because the two calls before it still read the seat's vehicle, model and
    // status.
    pool.ReturnToPool(GetGameObject());
}

// ---------------------------------------------------------------- thrown out

void DummyDriver::DropRagdoll(HitEntity* disturber, Engine::Vector3 direction, bool canWakeUp, bool isOnWater,
                              float waterHight) {
    // Works in one call without waits, and is refused while GetOut runs, since that has cleared
    // driverOnVehicle. It does not set gettingOutNpc, so the seat's return at the end leaves the
    // thrown NPC in the world. Without an NPC template no body appears, but the vehicle is still
    // stopped and the seat returned.
    if (!HaveDriver() || !driverOnVehicle) return;
    PoolManager& pool = PoolManager::Instance();
    Engine::GameObject* seated = initedDriverModel.Get();
    DrivableVehicle* vehicle = localDrivableVehicle.Get();
    if (::BaseNPC* prefab = DriverNPC.Get()) {
        ::BaseNPC* npc = pool.GetFromPool(prefab);
        releasedNpc = npc;
        BaseStatusNPC* npcStatus = npc->StatusNpc ? npc->StatusNpc.Get() : npc->GetComponent<BaseStatusNPC>();
        if (npcStatus && driverStatusGO && DriverStatus) npcStatus->Health.Current = DriverStatus->Health.Current;
        const VehicleSpecific* part = vehicle ? vehicle->VehicleSpecificPrefab.Get() : nullptr;
        Engine::GameObject* rootModel = npc->RootModel.Get();
        if (part && rootModel) CopyTransformRecurse(part->Skeleton.Get(), rootModel);
        npc->transform().SetPositionAndRotation(seated->transform().Position(), seated->transform().Rotation());
        // CopyTransformRecurse also wrote the skeleton's own offset onto the root model. Zeroing
        // it puts the model back on the NPC's origin, which now stands where the seated model was.
        if (rootModel) rootModel->transform().SetLocalPosition(Engine::Vector3::Zero());
        npc->QuietControllerType = ::BaseNPC::NPCControllerType::Pedestrian;
        // A corpse takes no pedestrian slot here, whereas GetOut takes one for a dead driver too.
        if (!DriverDead)
            if (Traffic::TrafficManager* traffic = Traffic::TrafficManager::InstanceOrNull())
                traffic->TakePedestrianSlot(npc);
        Engine::Ref<DummyDriver> self(this);
        if (!onNpcReturn)
            onNpcReturn = PoolEventProcessor::PoolEvent([self](Engine::GameObject* returned) {
                if (DummyDriver* dummy = self.Get()) dummy->ForgetNpc(returned);
            });
        pool.AddBeforeReturnEvent(npc, onNpcReturn);
        auto* humanoid = dynamic_cast<HumanoidStatusNPC*>(npcStatus);
        initedStatusNpc = humanoid;
        if (humanoid) {
            ::BaseControllerNPC* controller = nullptr;
            npc->ChangeController(::BaseNPC::NPCControllerType::Smart, controller);
            auto* smart = dynamic_cast<::SmartHumanoidController*>(controller);
            // Drowning has no disturber: no alarm, no target, no faction change.
            if (disturber) {
                humanoid->OnStatusAlarm(disturber);
                if (smart) smart->AddPersonalTarget(disturber);
            }
            if (smart) smart->InitBackToDummyLogic();
            if (disturber && disturber->Faction == Faction::Player && FactionsManager::HasInstance()) {
                // A victim who can get up is reported as attacked, one who cannot as a crime.
                if (canWakeUp)
                    FactionsManager::Instance()->PlayerAttackHuman(DriverStatus.Get());
                else
                    FactionsManager::Instance()->CommitedACrime();
            }
        }
        if (npcStatus) npcStatus->IsInWater = isOnWater;
        if (humanoid) {
            // Stored 1.6 below the height passed in, so 10 becomes 8.4. This and IsInWater are
            // both set before the switch to a ragdoll.
            humanoid->LastWaterHeight = waterHight - 1.6f;
            humanoid->ReplaceOnRagdoll(canWakeUp);
            if (Engine::Transform* hips = humanoid->GetRagdollHips())
                if (auto* body = hips->GetGameObject()->GetComponent<Engine::Rigidbody>())
                    body->AddForce(direction * DropForce);
        }
    }
    if (vehicle) vehicle->StopVehicle();
    DeInitTrafficDriver();
    DeInitDriver();
    pool.ReturnToPool(GetGameObject());
}

// ---------------------------------------------------------------- death and release

void DummyDriver::DriverDie() {
    // The body stays at the wheel: the model is put in the dead pose, and the seat keeps both it
    // and the vehicle, so GetOut can bring the corpse out later. DriverDead then selects the dead
    // driver's animation, wait and zero health there.
    DrivableVehicle* vehicle = localDrivableVehicle.Get();
    const VehicleSpecific* part = vehicle ? vehicle->VehicleSpecificPrefab.Get() : nullptr;
    if (part) CopyTransformRecurse(part->SkeletonDead.Get(), initedDriverModel.Get());
    DriverDead = true;
    DeInitTrafficDriver();
    if (!vehicle) return;
    if (Autopilot* autopilot = vehicle->GetComponentInChildren<Autopilot>()) autopilot->DropPassangers();
    vehicle->StopVehicle();
}

// The seat holds no reference to the traffic driver and looks for him among the vehicle's
// children. A vehicle without one is left as it is.
void DummyDriver::DeInitTrafficDriver() {
    DrivableVehicle* vehicle = localDrivableVehicle.Get();
    if (!vehicle) return;
    if (Traffic::TrafficDriver* driver = vehicle->GetComponentInChildren<Traffic::TrafficDriver>())
        if (PoolManager* pool = PoolManager::InstanceOrNull()) pool->ReturnToPool(driver);
}

// Gives back whatever is still held: after GetOut the model is already gone, after a death the
// status is. driverStatusGO is not cleared here, because the status's return callback needs it to
// recognise the object and clears it itself.
void DummyDriver::DeInitDriver() {
    PoolManager* pool = PoolManager::InstanceOrNull();
    if (Engine::GameObject* model = initedDriverModel.Get())
        if (pool) pool->ReturnToPool(model);
    initedStatusNpc = nullptr;
    driverIdeal = nullptr;
    initedDriverModel = nullptr;
    if (Engine::GameObject* status = driverStatusGO.Get())
        if (pool) pool->ReturnToPool(status);
}

ENGINE_REGISTER(DummyDriver);

}  // namespace Game::Vehicle
