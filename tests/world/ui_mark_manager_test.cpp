// Screen marks and the search processes of the quest tasks.
#include "world/ui_mark_manager.h"
#include "ai/base_status_npc.h"
#include "core/pool_manager.h"
#include "support/engine_fixture.h"

namespace {

class SearchTest : public TestSupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        pool = Make("Pool")->AddComponent<Game::GlobalComponent::PoolManager>();
        marksData = std::make_unique<MarkListBase>();
        MarkDetails kill;
        kill.markType = "Kill";
        marksData->m_Details.push_back(kill);
        marks = Make("Marks")->AddComponent<UIMarkManager>();
        marks->m_MarksData = marksData.get();
        npc = Rt().RegisterTemplate(
            Engine::Json::Parse(R"({"name": "Npc", "components": {"BaseStatusNPC": {"Faction": 3}}})"), "Npc");
    }
    BaseStatusNPC* Spawn(Engine::Vector3 at) { return pool->GetFromPool<BaseStatusNPC>(npc, at); }
    std::unique_ptr<MarkListBase> marksData;
    Game::GlobalComponent::PoolManager* pool = nullptr;
    UIMarkManager* marks = nullptr;
    Engine::GameObject* npc = nullptr;
};

TEST_F(SearchTest, MarksFollowTheNearestMatchesAndLoseTargetsTheyNoLongerHave) {
    BaseStatusNPC* far = Spawn({30, 0, 0});
    BaseStatusNPC* near = Spawn({5, 0, 0});
    BaseStatusNPC* middle = Spawn({10, 0, 0});
    BaseStatusNPC* civilian = Spawn({1, 0, 0});
    civilian->Faction = Faction::Civilian;
    Engine::GameObject* host = Make("SearchProcessing_Test");
    auto process =
        std::make_unique<SearchProcess<BaseStatusNPC>>([](BaseStatusNPC* n) { return n->Faction == Faction::Gang; });
    SearchProcess<BaseStatusNPC>* search = process.get();
    auto* processing = host->AddComponent<SearchProcessing>();
    processing->process = std::move(process);
    processing->Init();
    ASSERT_EQ(search->Marks().size(), 10u);
    Frame();
    EXPECT_EQ(search->Marks()[0]->Target(), &near->transform());
    EXPECT_EQ(search->Marks()[1]->Target(), &middle->transform());
    EXPECT_EQ(search->Marks()[2]->Target(), &far->transform());
    for (size_t i = 3; i < 10; ++i) EXPECT_EQ(search->Marks()[i]->Target(), nullptr);
    pool->ReturnToPool(near);
    Frames(10);  // the next round, 0.3 s later
    EXPECT_EQ(search->Marks()[0]->Target(), &middle->transform());
    EXPECT_EQ(search->Marks()[2]->Target(), nullptr);
    Engine::DestroyImmediate(host);
    Frame();
    EXPECT_TRUE(marks->DinamicMarks().empty());
}

TEST_F(SearchTest, AnUnknownMarkTypeIsASetupError) {
    EXPECT_THROW(marks->AddDinamicMark(nullptr, "Pickup"), std::invalid_argument);
    EXPECT_TRUE(marks->DinamicMarks().empty());
}

}  // namespace
