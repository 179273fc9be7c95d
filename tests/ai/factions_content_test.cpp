// The bundled game scene's faction relations and its wanted display.
#include "ai/base_status_npc.h"
#include "ai/factions_manager.h"
#include "platform/ui.h"
#include "support/game_fixture.h"

namespace {

// A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use the three
// pointers without checking them again.
class BundledFactions : public TestSupport::BundledGameTest {
protected:
    void SetUp() override {
        BundledGameTest::SetUp();
        LoadBundledGame();
        Frame();
        manager = FactionsManager::InstanceOrNull();
        ASSERT_NE(manager, nullptr) << "the game scene has no FactionsManager";
        stars = Slider("/UI/Canvas/Game/Hud/WantedStars");
        points = Slider("/UI/Canvas/Game/Hud/WantedPoints");
        ASSERT_TRUE(stars && points) << "the wanted sliders are not on the game screen";
    }
    // Gives null both for a path that finds no object and for an object without a slider, so one
    // check by the caller covers both.
    static Engine::Slider* Slider(const char* path) {
        Engine::GameObject* go = Engine::GameObject::Find(path);
        return go ? go->GetComponent<Engine::Slider>() : nullptr;
    }
    FactionsManager* manager = nullptr;
    Engine::Slider* stars = nullptr;
    Engine::Slider* points = nullptr;
};

TEST_F(BundledFactions, TheWantedSlidersStartEmptyAndFollowThePoliceRelation) {
    EXPECT_EQ(manager->CopRelationSlider.Get(), stars);
    EXPECT_EQ(manager->CopRelationSubSlider.Get(), points);
    // Two points make one star, so five stars on the main slider match ten points on the sub
    // slider.
    EXPECT_EQ(stars->MaxValue(), 5);
    EXPECT_EQ(points->MaxValue(), 10);
    EXPECT_EQ(stars->Value(), 0);
    EXPECT_EQ(manager->GetPlayerRelationsValue(Faction::Police), 0);

    // Three crimes give three points, but 3 / 2 leaves only one whole star.
    for (int i = 0; i < 3; ++i) manager->CommitedACrime();
    EXPECT_EQ(points->Value(), 3);
    EXPECT_EQ(stars->Value(), 1);
    EXPECT_EQ(manager->CopRelationStars(), 1);
    // With the three before, this makes eleven crimes; the value stops at ten points, which is
    // five stars.
    for (int i = 0; i < 8; ++i) manager->CommitedACrime();  // the eleventh changes nothing
    EXPECT_EQ(points->Value(), 10);
    EXPECT_EQ(stars->Value(), 5);
    EXPECT_EQ(manager->GetPlayerRelations(Faction::Police), Relations::Hostile);
}

TEST_F(BundledFactions, TheTableMakesCiviliansThePolicesFriendsAndTheGangTheirEnemy) {
    struct Case {
        Faction a, b;
        Relations expected;
    } cases[] = {
        {Faction::Police, Faction::Civilian, Relations::Friendly},
        {Faction::Civilian, Faction::Police, Relations::Friendly},
        {Faction::Gang, Faction::Police, Relations::Hostile},
        {Faction::Gang, Faction::Civilian, Relations::Neutral},
        {Faction::Gang, Faction::Player, Relations::Neutral},
        {Faction::Gang, Faction::Gang, Relations::Friendly},
    };
    // The cases ask for Police and Civilian in both orders, since the answer must not depend on
    // which faction comes first.
    for (const Case& c : cases)
        EXPECT_EQ(manager->GetRelations(c.a, c.b), c.expected) << NameOf(c.a) << " and " << NameOf(c.b);

    // A crime also costs the relation with the police's friends.
    manager->CommitedACrime();
    // Civilian drops with the police from 0 to -1, while Gang, hostile to the police, keeps its 0.
    EXPECT_EQ(manager->GetPlayerRelationsValue(Faction::Civilian), -1);
    EXPECT_EQ(manager->GetPlayerRelationsValue(Faction::Gang), 0);
}

}  // namespace
