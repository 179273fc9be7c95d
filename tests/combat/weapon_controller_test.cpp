/*
 * Drives a character's weapon holder through equipping, slot choice, temporary loans, saving and
 * firing. A gun goes from a shop item through EquipWeapon into a slot, ChooseSlot puts it in hand,
 * and Attack must come once before AttackWithWeapon or the animation hook can fire it. Equipping
 * also changes the static current loadout, which is compared with the text in the save store.
 * Shots are recognised by the drop in the gun's magazine count.
 */
#include "combat/weapon_controller.h"

#include "core/base_profile.h"
#include "core/persistant_data.h"
#include "core/pool_manager.h"
#include "player/hit_entity.h"
#include "player/input_manager.h"
#include "support/game_fixture.h"
#include "ui/game_item_kinds.h"
#include "ui/inventory_manager.h"
#include "ui/player_store_profile.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Game::Weapons;
using Game::Character::Input::GameInput;
using Game::Character::Input::InputManager;
using Game::Character::Input::InputType;
using Game::GlobalComponent::PersistantData;
using Game::Shop::PlayerStoreProfile;

namespace {

// The holder has four slots: 0 carries the fists, 1 is for melee, 2 is Additional and 3 is Main.
// Slot 0 is what the holder falls back to, so it is filled before Initialization makes it current.
class HolderTest : public TestSupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        MakeSaveStore();
        Make("Pool")->AddComponent<Game::GlobalComponent::PoolManager>();
        slots = Make("Input")->AddComponent<InputManager>();
        // The input groups are enabled so that Fire() can put a value into the array the shooting
        // hook reads.
        slots->EnableInputGroup(Game::Character::Input::InputGroup::All, true);
        Engine::GameObject* body = Make("Holder");
        owner = body->AddComponent<HitEntity>();
        holder = body->AddComponent<WeaponController>();
        fists = Make("Fists", &body->transform())->AddComponent<MeleeWeapon>();
        fists->Archetype = WeaponArchetype::Melee;
        holder->WeaponSet.Slots.resize(4);
        holder->WeaponSet.Slots[0].WeaponSlotType = WeaponSlotTypes::None;
        holder->WeaponSet.Slots[0].WeaponInstance = fists;
        holder->WeaponSet.Slots[1].WeaponSlotType = WeaponSlotTypes::Melee;
        holder->WeaponSet.Slots[2].WeaponSlotType = WeaponSlotTypes::Additional;
        holder->WeaponSet.Slots[3].WeaponSlotType = WeaponSlotTypes::Main;
        // Slots 1 to 3 get a placeholder object, under which an equipped weapon is parented. The
        // fists are already a child of the body and get none.
        for (size_t i = 1; i < 4; ++i)
            holder->WeaponSet.Slots[i].Placeholder = Make("Slot" + std::to_string(i), &body->transform());
        holder->Initialization();
    }

    // A gun template and its shop item.
    GameItemWeapon* GunItem(int id, float delay = 0.1f) {
        Engine::GameObject* prefab = Make("Gun" + std::to_string(id));
        prefab->SetActive(false);
        auto* gun = prefab->AddComponent<RangedWeapon>();
        gun->Type = WeaponTypes::Pistol;
        gun->AttackDelay = delay;
        // Equipped for good, a gun counts its rounds: all of them go into the magazine.
        gun->AmmoCartridgeCapacity = 100000;
        gun->AmmoOutOfCartridgeCount = 100000;
        auto* item = Make("Item" + std::to_string(id))->AddComponent<GameItemWeapon>();
        item->ID = id;
        item->Weapon = gun;
        return item;
    }
    // Null while the fists are in hand, since the cast to a ranged weapon fails. Tests check it
    // before use.
    RangedWeapon* Current() const { return dynamic_cast<RangedWeapon*>(holder->CurrentWeapon()); }
    void Fire(bool down) { GameInput::SetInput(slots->GetInputArray(), InputType::Fire, down); }
    // Returns the stored text itself, so two saves can be compared byte for byte. It is empty when
    // nothing has been saved.
    std::string SavedFile() { return PersistantData::GetString(std::string("v1_3_") + "Loadout").value_or(""); }

    InputManager* slots = nullptr;
    HitEntity* owner = nullptr;
    WeaponController* holder = nullptr;
    MeleeWeapon* fists = nullptr;
};

TEST_F(HolderTest, TheFistsAreCurrentAfterStartAndEveryBadSlotKeepsOneWeaponInHand) {
    EXPECT_EQ(holder->CurrentWeapon(), fists);
    EXPECT_EQ(holder->Owner.Get(), owner);
    GameItemWeapon* item = GunItem(7);
    // With four slots, -1 lies below the range, 4 is the first index past it and 99 is far
    // outside. A refused equip returns -1, which differs from 0, the answer for a slot that was
    // empty.
    for (int bad : {-1, 4, 99}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(holder->EquipWeapon(item, bad, false), -1);
        holder->UnEquipWeapon(bad);
        holder->ChooseSlot(bad);
        EXPECT_EQ(holder->CurrentWeapon(), fists);
    }
    // An empty slot chosen takes the fists, so a repeated attack has a weapon.
    holder->ChooseSlot(3);
    EXPECT_EQ(holder->CurrentWeapon(), fists);
    EXPECT_EQ(holder->currentSlotIndex, 0);
    // Slot 1 holds no melee weapon: the stat refresh skips it.
    holder->WeaponSet.Slots[1].WeaponInstance = GunItem(8)->Weapon.Get();
    holder->UpdatePlayerStats();
}

TEST_F(HolderTest, EquippingIntoTheCurrentSlotDropsToTheFistsAndTheNewWeaponWaits) {
    EXPECT_EQ(holder->EquipWeapon(GunItem(7), 2, false), 0);
    holder->ChooseSlot(2);
    RangedWeapon* first = Current();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->gameObject().ActiveSelf());
    // The return value is the ID of the weapon replaced, here 7. The first equip returned 0
    // because the slot was empty.
    EXPECT_EQ(holder->EquipWeapon(GunItem(9), 2, false), 7);
    // Replacing the weapon in hand must not leave the holder pointing at the old one, so it
    // switches to the fists. The new gun stays inactive under its placeholder until the slot is
    // chosen again.
    EXPECT_EQ(holder->CurrentWeapon(), fists);
    Weapon* waiting = holder->WeaponSet.Slots[2].WeaponInstance.Get();
    ASSERT_NE(waiting, nullptr);
    EXPECT_FALSE(waiting->gameObject().ActiveSelf());
    EXPECT_EQ(waiting->transform().Parent(), &holder->WeaponSet.Slots[2].Placeholder->transform());
    EXPECT_EQ(PlayerStoreProfile::CurrentLoadout.Weapons.at("WeaponSlot2"), 9);
    EXPECT_EQ(WeaponController::GetTargetSlot(waiting), WeaponSlotTypes::Additional);

    // The lock stops both slot choice and equipping. Slot 3 is valid and empty, so the -1 can come
    // only from the lock.
    holder->LockWeponSet();
    holder->ChooseSlot(2);
    EXPECT_EQ(holder->CurrentWeapon(), fists);
    EXPECT_EQ(holder->EquipWeapon(GunItem(10), 3, false), -1);
}

TEST_F(HolderTest, ATemporaryEquipChangesNoSavedByteEvenWhenTheLoadoutIsSavedMeanwhile) {
    holder->EquipWeapon(GunItem(7), 2, false);
    const std::string before = SavedFile();
    ASSERT_FALSE(before.empty());
    // A temporary equip splits the two records: the loadout in memory names gun 12, while the
    // saved text still names gun 7.
    EXPECT_EQ(holder->EquipWeapon(GunItem(12), 2, true), 7);
    EXPECT_EQ(PlayerStoreProfile::CurrentLoadout.Weapons.at("WeaponSlot2"), 12);
    // A lent gun does not count its rounds, unlike one equipped for good.
    EXPECT_FALSE(dynamic_cast<RangedWeapon*>(holder->WeaponSet.Slots[2].WeaponInstance.Get())->IsFiniteAmmo);
    EXPECT_EQ(SavedFile(), before);
    // Another save during the loan (a skin, an ability) keeps the owned weapon.
    PlayerStoreProfile::SaveLoadout();
    EXPECT_EQ(SavedFile(), before);
    // Given back for good, the slot saves what is in it.
    holder->UnEquipWeapon(2);
    auto saved = Game::GlobalComponent::BaseProfile::ResolveValueWitoutDefault<Game::Shop::Loadout>("Loadout");
    ASSERT_TRUE(saved);
    // 0 is the ID of an empty slot. Unequipping ends the loan and saves the slot as empty; it does
    // not bring gun 7 back.
    EXPECT_EQ(saved->Weapons.at("WeaponSlot2"), 0);
}

// One run of the shooting hook. The fire list gives the button per frame and sets the number of
// frames; shots lists the expected frame indexes, counted from 0.
struct CadenceCase {
    const char* name;
    double startTime;  // game seconds played before
    float delay;
    float timeScale;
    std::vector<bool> fire;  // held per frame
    std::vector<int> shots;  // frames that shoot
};

TEST_F(HolderTest, TheShootingHookFiresHeldAttacksAtTheCooldownsPace) {
    const std::vector<bool> held(16, true);
    // A delay of 0.1 s is five 0.02 s frames, so shots fall on 1, 6 and 11, and the next would be
    // 16, past the last frame. A delay of 0.25 s is 12.5 frames, rounded up to 13, so 1 is
    // followed by 14. In the release case the gun is ready by frame 6, but the button is up until
    // 7. The hour-long start checks that a large clock value does not shift the pace.
    const CadenceCase cases[] = {
        {"0.1 s at 0.02 s frames: every 5th frame", 0, 0.1f, 1, held, {1, 6, 11}},
        {"the same an hour into the game", 3599, 0.1f, 1, held, {1, 6, 11}},
        {"a 0.25 s pistol", 0, 0.25f, 1, held, {1, 14}},
        {"released fire stops at once", 0, 0.1f, 1, {true, true, true, false, false, false, false, true}, {1, 7}},
        {"time scale 0", 0, 0.1f, 0, held, {}},
    };
    int id = 20;
    for (const CadenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Moves the clock on in 0.3 s steps. Even with a start time of 0 this runs three frames,
        // 0.9 s, which is longer than any delay in the table.
        for (double t = 0; t + 0.3 < c.startTime + 1; t += 0.3) Frame(0.3);
        holder->EquipWeapon(GunItem(id++, c.delay), 2, false);
        holder->ChooseSlot(2);
        RangedWeapon* gun = Current();
        ASSERT_NE(gun, nullptr);
        holder->Attack();
        // The hook is called by hand and gets the holder's animator as its way to the holder. The
        // animator is destroyed at once after the case, so the next one can add its own.
        Engine::Animator* animator = holder->GetGameObject()->AddComponent<Engine::Animator>();
        ShootingAssistant hook;
        Engine::AnimatorStateInfo info;
        hook.OnStateEnter(*animator, info, 0);
        Engine::Time::SetTimeScale(c.timeScale);
        std::vector<int> shots;
        for (size_t f = 0; f < c.fire.size(); ++f) {
            Frame(0.02);
            // The button is set after the frame has run and before the hook is called, so the hook
            // sees this frame's value.
            Fire(c.fire[f]);
            int before = gun->ammoInCartridgeCount;
            info.normalizedTime = 0.5f + static_cast<float>(f);  // a looping state past its first 9 %
            hook.OnStateUpdate(*animator, info, 0);
            if (gun->ammoInCartridgeCount < before) shots.push_back(static_cast<int>(f));
        }
        // The scale must be back at 1 before the next case, whose opening loop relies on game time
        // moving.
        Engine::Time::SetTimeScale(1);
        EXPECT_EQ(shots, c.shots);
        Engine::DestroyImmediate(animator);
        holder->UnEquipWeapon(2);
    }
}

TEST_F(HolderTest, BeforeAnyAttackTheHookLogsAndEachShotUsesOneInventoryItem) {
    // No Attack has chosen an attack method yet, so this call logs a line and does nothing else.
    holder->AttackWithWeapon();
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "Unsupported attack method!"));

    holder->EquipWeapon(GunItem(7), 2, false);
    holder->ChooseSlot(2);
    RangedWeapon* gun = Current();
    holder->Attack();
    // Without an inventory the shot goes on and the holder warns once.
    Frame(0.2);
    holder->AttackWithWeapon();
    // The gun's delay is 0.1 s, so a 0.2 s frame lets the next call shoot. Without it the cooldown
    // would swallow the call.
    Frame(0.2);
    holder->AttackWithWeapon();
    EXPECT_EQ(gun->ammoInCartridgeCount, 100000 - 2);
    EXPECT_EQ(Log().Count(Engine::LogLevel::Warning), 1u);

    auto* inventory = Make("Inventory")->AddComponent<Game::Items::InventoryManager>();
    inventory->AddItemToInventory("mm9", 5, true);
    Frame(0.2);
    holder->AttackWithWeapon();
    // Five rounds less one shot leaves 4. The two earlier shots were made before the inventory
    // existed and are not charged afterwards.
    EXPECT_EQ(inventory->inventoryData.items[0].quantity, 4);
}

}  // namespace
