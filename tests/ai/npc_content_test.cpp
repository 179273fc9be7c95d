// The bundled city NPCs in the game scene: each template comes from the pool
// with its calm controller, turns fighter when alarmed, and dies into its
// ragdoll and drops, without an error on the way.
#include "ai/base_npc.h"
#include "ai/base_status_npc.h"
#include "ai/factions_manager.h"
#include "ai/smart_humanoid_controller.h"
#include "ai/smart_humanoid_weapon_controller.h"
#include "core/pool_manager.h"
#include "player/player.h"
#include "player/player_manager.h"
#include "support/game_fixture.h"

#include <memory>
#include <string>

namespace {

using Game::GlobalComponent::PoolManager;
using NPCControllerType = BaseNPC::NPCControllerType;

class NpcContent : public TestSupport::BundledGameTest {
protected:
    void SetUp() override {
        BundledGameTest::SetUp();
        LoadBundledGame();
        data = std::make_unique<FactionData>();
        data->PlayerDefaultRelations = {{Faction::Gang, -20}, {Faction::Police, 0}, {Faction::Civilian, 0}};
        data->NpcRelationsList = {{Faction::Civilian, Faction::Police, Relations::Friendly}};
        Engine::GameObject* factions = Make("Factions");
        factions->SetActive(false);
        factions->AddComponent<FactionsManager>()->factionData = data.get();
        factions->SetActive(true);
        Frames(10, 0.02);
        hero = PlayerManager::Instance()->Player();
    }
    std::unique_ptr<FactionData> data;
    Player* hero = nullptr;
};

TEST_F(NpcContent, EveryNpcTemplateWalksFightsAndDies) {
    ASSERT_NE(hero, nullptr);
    struct Case {
        const char* name;
        NPCControllerType quiet;
    };
    const Case cases[] = {{"Pedestrian", NPCControllerType::Pedestrian},
                          {"CowardCivilian", NPCControllerType::Simple},
                          {"GangFighter", NPCControllerType::Simple},
                          {"PoliceOfficer", NPCControllerType::Simple}};
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::GameObject* npcTemplate = Engine::LoadTemplate(c.name);
        ASSERT_NE(npcTemplate, nullptr);
        auto* status = PoolManager::Instance().GetFromPool<HumanoidStatusNPC>(npcTemplate, Engine::Vector3(x, 0, 20));
        x += 10;
        auto* root = status->GetComponent<HumanoidNPC>();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->CurrentControllerType(), c.quiet);
        Frames(15, 0.02);
        status->OnStatusAlarm(hero);
        EXPECT_EQ(root->CurrentControllerType(), NPCControllerType::Smart);
        auto* fighter = dynamic_cast<SmartHumanoidController*>(root->CurrentController());
        ASSERT_NE(fighter, nullptr);
        EXPECT_NE(fighter->WeaponController.Get(), nullptr);
        Frames(30, 0.02);
        status->OnHit(DamageType::Bullet, hero, 1000, Engine::Vector3(), Engine::Vector3(0, 0, 1), 0);
        EXPECT_TRUE(status->Dead);
        EXPECT_FALSE(PoolManager::Instance().IsInUse(status->GetGameObject()));
        Frames(5, 0.02);
    }
}

}  // namespace
