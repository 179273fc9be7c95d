// A pick-up lying in the world, taken by the player on foot or in his own
// vehicle, and its money kind. Every kind derives from PickUp and overrides
// its virtual operations; the base owns the touch, the sector check, the spin
// and the bookkeeping of a take.
#pragma once

#include "core/pool_manager.h"
#include "core/slow_update_proc.h"
#include "platform/engine.h"
#include "platform/event.h"
#include "platform/ui.h"

#include <optional>
#include <string>

class HumanLoot;

class PickUp : public Engine::Component, public Game::GlobalComponent::IInitable {
    // First in the object: the physics step reads them for every pick-up, and
    // the step's loop fetches the start of each component ahead of its call.
    std::optional<Game::GlobalComponent::SlowUpdateProc> slowUpdateProc;
    // Set once the pick-up left the world, so that several colliders of one
    // car entering in the same step pay once.
    bool taken = false;

public:
    // Raised when the player touches a pick-up of a live loot container.
    Engine::Event<> OnLootTook;
    // What the loot panel shows; `name` is also the inventory entry of the
    // money and ammunition kinds.
    Engine::Ref<Engine::Sprite> icon;
    std::string name;
    int value = 0;
    // The child that spins.
    Engine::Ref<Engine::Transform> RotateCenter;

    HumanLoot* Loot() const;
    void SetLoot(HumanLoot* loot);

    void Fields(Engine::FieldVisitor& v) override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnTriggerEnter(Engine::Collider& other) override;

    // A fresh placement takes touches again; a return drops the container.
    void Init() override;
    void DeInit() override;

    // Takes the pick-up through its kind (the loot panel calls it on close).
    void OnTake() { TakePickUp(); }
    virtual void OnStart() {}
    virtual void UpdateIcon() {}
    // The base take: books it, plays the kind's sound and gives the object
    // back to the pool (destroying one that never came from it).
    virtual void TakePickUp();

    // Whether a collider is the player on foot or a vehicle he drives.
    static bool IsPlayerTouch(const Engine::Collider& other);
    bool WasTaken() const { return taken; }

private:
    Engine::Ref<HumanLoot> m_loot;
};

class MoneyPickup : public PickUp {
public:
    void OnStart() override;
    void TakePickUp() override;
};
