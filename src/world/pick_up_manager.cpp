/*
 * Places pooled copies of pick-up templates, tracks the placed ones and groups the drops of one
 * body in a container. RegisterTemplates has to run before anything is placed, since the OnPoint
 * methods search the tables it fills. They pass the chosen template through Place to
 * RegisterPickup, which evicts the oldest entry when the list is full. A take removes its entry,
 * while a plain return to the pool only marks it stale. Touching a pick-up in a container leads
 * back through HumanLoot to the manager, which opens the loot panel and fills it.
 */
#include "world/pick_up_manager.h"

#include "core/point_sound_manager.h"
#include "core/pool_manager.h"
#include "platform/log.h"
#include "ui/game_item.h"
#include "ui/loot_panel.h"

#include <algorithm>
#include <stdexcept>
#include <string>

void HumanLoot::AddPickUp(PickUp* pickUp) {
    if (!pickUp) return;
    m_pickUps.emplace_back(pickUp);
    pickUp->SetLoot(this);
    // The listener keeps a reference that is resolved on each call, so it does nothing once the
    // container has been destroyed.
    Engine::Ref<HumanLoot> self(this);
    pickUp->OnLootTook.Set([self] {
        if (HumanLoot* loot = self.Get()) loot->OnLootTook();
    });
}

// Only pick-ups that still name this container are released. One that was reused and filed
// elsewhere keeps its new container and listener.
void HumanLoot::Clear() {
    // A pick-up that outlives its membership must not open an empty panel.
    for (const auto& ref : m_pickUps)
        if (PickUp* p = ref.Get(); p && p->Loot() == this) {
            p->SetLoot(nullptr);
            p->OnLootTook.Clear();
        }
    m_pickUps.clear();
}

void HumanLoot::OnLootTook() {
    PickUpManager* manager = PickUpManager::Instance();
    if (!manager) return;
    manager->DisplayLootScreen();
    // A single touch lists the whole container, not just the pick-up touched.
    manager->UpdateLootsUI(m_pickUps, this);
}

void PickUpManager::Awake() {
    ClaimInstance(this, false, Duplicate::Keep);
    RegisterTemplates();
}

// Emptying the tables first lets this run again without duplicates. Order matters: money and body
// armour use the first template of their table, energy the last, and ammunition and health the
// first that matches.
void PickUpManager::RegisterTemplates() {
    moneyPickupPrefabs.clear();
    bulletsPickupPrefabs.clear();
    healthPackPrefabs.clear();
    energyPackPrefabs.clear();
    weaponPackPrefabs.clear();
    CollectionPackPrefabs.clear();
    BodyArmorPackPrefabs.clear();
    for (const auto& ref : Pickups) {
        PickUp* p = ref.Get();
        if (!p) continue;
        // The kinds are siblings under PickUp, so a template fits one branch at most. One that
        // fits none is left out of the tables and can't be placed.
        if (auto* bullets = dynamic_cast<BulletsPickup*>(p))
            bulletsPickupPrefabs.emplace_back(bullets);
        else if (auto* health = dynamic_cast<HealthPickup*>(p))
            healthPackPrefabs.emplace_back(health);
        else if (auto* money = dynamic_cast<MoneyPickup*>(p))
            moneyPickupPrefabs.emplace_back(money);
        else if (auto* energy = dynamic_cast<EnergyPickup*>(p))
            energyPackPrefabs.emplace_back(energy);
        else if (auto* weapon = dynamic_cast<WeaponPickup*>(p))
            weaponPackPrefabs.emplace_back(weapon);
        else if (auto* collection = dynamic_cast<CollectionPickup*>(p))
            CollectionPackPrefabs.emplace_back(collection);
        else if (auto* armour = dynamic_cast<BodyArmorPickUp*>(p))
            BodyArmorPackPrefabs.emplace_back(armour);
    }
}

// The tables by kind are not listed, as they are rebuilt from Pickups.
void PickUpManager::Fields(Engine::FieldVisitor& v) {
    v.Field("m_lootPanel", m_lootPanel);
    v.Field("m_isNotLooting", m_isNotLooting);
    v.Field("Icons", Icons);
    v.Field("Pickups", Pickups);
    v.Field("MoneyPickupSound", MoneyPickupSound);
    v.Field("BulletsPickupSound", BulletsPickupSound);
    v.Field("HealthPackPickupSound", HealthPackPickupSound);
    v.Field("QuestItemPickupSound", QuestItemPickupSound);
    v.Field("WeaponItemPickupSound", WeaponItemPickupSound);
    v.Field("HealthKitGameItem", HealthKitGameItem);
    v.Field("BodyArmorGameItem", BodyArmorGameItem);
}

void PickUpManager::Place(PickUp* prefab, Engine::Vector3 position, HumanLoot* loot) {
    PickUp* copy =
        Game::GlobalComponent::PoolManager::Instance().GetFromPool(prefab, position, Engine::Quaternion::Identity());
    // When the pool gives no copy, nothing is registered and the drop is skipped.
    if (copy) RegisterPickup(copy, loot);
}

void PickUpManager::RegisterPickup(PickUp* pickUp, HumanLoot* loot) {
    // A copy handed out again replaces its own earlier entry.
    std::erase_if(dropedPickup, [pickUp](const Placed& e) { return e.pickUp.Get() == pickUp; });
    // With 20 entries present, the 21st placement removes the front one, so the list stays at 20.
    // Stale entries count towards the limit as well.
    if (static_cast<int>(dropedPickup.size()) >= MaxPlacedPickups) {
        // Copied out, because the erase on the next line would leave a reference pointing at
        // another entry.
        Placed oldest = dropedPickup.front();
        dropedPickup.erase(dropedPickup.begin());
        if (PickUp* p = oldest.pickUp.Get(); p && !oldest.stale) {
            // An evicted pick-up counts as taken too, so PickupWasTaked answers true for it until
            // the same object is placed again.
            takedPickup.insert(p);
            Game::GlobalComponent::PoolManager::Instance().ReturnToPool(p);
        }
    }
    dropedPickup.push_back(Placed{Engine::Ref<PickUp>(pickUp), false});
    // Without this a reused object would still be reported as taken from its earlier life.
    takedPickup.erase(pickUp);
    Engine::Debug::Log("pickUp " + pickUp->name);
    if (loot) loot->AddPickUp(pickUp);
}

// The entry is marked, not erased: it keeps its place in the age order until it is evicted or the
// same object is placed again.
void PickUpManager::OnPickUpReturned(PickUp* pickUp) {
    for (Placed& e : dropedPickup)
        if (e.pickUp.Get() == pickUp) e.stale = true;
}

// A kind without a clip is silent but booked all the same.
void PickUpManager::OnTakedPickup(PickUp* pickUp) {
    const std::string* clip = nullptr;
    if (dynamic_cast<MoneyPickup*>(pickUp))
        clip = &MoneyPickupSound;
    else if (dynamic_cast<BulletsPickup*>(pickUp))
        clip = &BulletsPickupSound;
    else if (dynamic_cast<HealthPickup*>(pickUp))
        clip = &HealthPackPickupSound;
    if (clip && !clip->empty())
        if (auto* sounds = Game::GlobalComponent::PointSoundManager::Instance())
            sounds->PlaySoundAtPoint(pickUp->transform().Position(), Engine::AudioClip::Find(*clip));
    // The set holds bare addresses used only for lookup; it neither owns nor reads the objects.
    takedPickup.insert(pickUp);
    std::erase_if(dropedPickup, [pickUp](const Placed& e) { return e.pickUp.Get() == pickUp; });
}

void PickUpManager::GenerateMoneyOnPoint(Engine::Vector3 position, HumanLoot* loot) {
    // Tested before the template, so with looting switched off a missing money template raises no
    // error.
    if (m_isNotLooting) return;
    PickUp* prefab = moneyPickupPrefabs.empty() ? nullptr : moneyPickupPrefabs.front().Get();
    if (!prefab) throw std::runtime_error("Pickup Money not assigned!");
    Place(prefab, position, loot);
}

void PickUpManager::GenerateBulletsOnPoint(Engine::Vector3 position, Game::Weapons::AmmoTypes kind, HumanLoot* loot) {
    if (m_isNotLooting) return;
    // The first live template of the type wins; a second one of the same type is never reached.
    for (const auto& ref : bulletsPickupPrefabs)
        if (BulletsPickup* p = ref.Get(); p && p->BulletType == kind) {
            Place(p, position, loot);
            return;
        }
    throw std::runtime_error(std::string("Pickup bullets for weapon ") + Game::Weapons::NameOf(kind) +
                             " not assigned!");
}

void PickUpManager::GenerateEnergyOnPoint(Engine::Vector3 position, HumanLoot* loot) {
    // Takes the last energy template, unlike money and body armour, which take the first.
    PickUp* prefab = energyPackPrefabs.empty() ? nullptr : energyPackPrefabs.back().Get();
    if (!prefab) throw std::runtime_error("Energy prefab not assigned!");
    Place(prefab, position, loot);
}

void PickUpManager::GenerateHealthPackOnPoint(Engine::Vector3 position, HealthPackType kind, HumanLoot* loot) {
    // The name is fixed before the draw, so an error reports what the caller asked for: if Random
    // draws 1 and no Medium template exists, the message says Random. The draw does not look at
    // which sizes are available.
    const char* asked = kind == HealthPackType::Random   ? "Random"
                        : kind == HealthPackType::Small  ? "Small"
                        : kind == HealthPackType::Medium ? "Medium"
                                                         : "Large";
    // Small, Medium or Large with equal chance: the integer draw excludes its top.
    if (kind == HealthPackType::Random) kind = static_cast<HealthPackType>(Engine::Random::Range(0, 3));
    for (const auto& ref : healthPackPrefabs)
        if (HealthPickup* p = ref.Get(); p && p->HealthPackType == kind) {
            Place(p, position, loot);
            return;
        }
    throw std::runtime_error(std::string("Pickup for Helathpack type of ") + asked + " not assigned!");
}

void PickUpManager::GenerateBodyArmorOnPoint(Engine::Vector3 position, HumanLoot* loot) {
    PickUp* prefab = BodyArmorPackPrefabs.empty() ? nullptr : BodyArmorPackPrefabs.front().Get();
    if (!prefab) throw std::runtime_error("Pickup BodyArmor not assigned!");
    Place(prefab, position, loot);
}

// A live container with this id makes the call do nothing, and its contents stay. A destroyed one
// no longer blocks its id.
void PickUpManager::GenerateLoot(const std::string& id) {
    for (const auto& ref : m_humanLoots)
        if (HumanLoot* loot = ref.Get(); loot && loot->ID() == id) return;
    Engine::GameObject* container = Engine::GameObject::Create(id + "'s loot");
    HumanLoot* loot = container->AddComponent<HumanLoot>();
    loot->SetID(id);
    m_humanLoots.emplace_back(loot);
}

HumanLoot* PickUpManager::GetLoot(const std::string& id) const {
    // Searched from the newest end: SetID doesn't check for duplicates, so two containers may
    // share an id.
    for (auto it = m_humanLoots.rbegin(); it != m_humanLoots.rend(); ++it)
        if (HumanLoot* loot = it->Get(); loot && loot->ID() == id) return loot;
    return nullptr;
}

void PickUpManager::DisplayLootScreen() {
    if (Game::UI::LootPanel* panel = m_lootPanel.Get()) panel->Open();
}

void PickUpManager::UpdateLootsUI(const std::vector<Engine::Ref<PickUp>>& pickUps, HumanLoot* loot) {
    Game::UI::LootPanel* panel = m_lootPanel.Get();
    for (const auto& ref : pickUps)
        if (PickUp* p = ref.Get()) {
            // The icon is refreshed before the panel gets the pick-up, so that the row can show
            // the current one.
            p->UpdateIcon();
            if (panel) panel->CreateLootUI(p, loot);
        }
}

ENGINE_REGISTER(PickUpManager);
ENGINE_REGISTER(HumanLoot);
