/*
 * Checks the sector grid by moving a tagged camera over it and reading which sector ids the
 * manager holds active. The first frame sets the start set without telling the listeners; later
 * frames move the viewer until the next update changes the set and reports it. Both listeners
 * append what they hear, so the same index in activated and deactivated belongs to the same
 * change. Ids count along x in rows of ten, and the rows count along z: (150, 150) is column 6,
 * row 6, id 66.
 */
#include "world/sector_manager.h"

#include "platform/rendering.h"
#include "support/engine_fixture.h"

#include <cmath>
#include <vector>

using Engine::Vector3;

namespace {

constexpr double Step = 0.02;  // one frame, one physics step

class SectorManagerTest : public TestSupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Engine::GameObject* camera = Make("Camera");
        camera->SetTag("MainCamera");
        camera->AddComponent<Engine::Camera>();
        viewer = camera->GetTransform();
        manager = Make("Sectors")->AddComponent<SectorManager>();
        // Both listeners are added before the first frame, so an empty record after it proves that
        // the start set was silent.
        manager->AddOnActivateListener([this](const std::vector<int>& ids) { activated.push_back(ids); });
        manager->AddOnDeactivateListener([this](const std::vector<int>& ids) { deactivated.push_back(ids); });
    }

    // Moves the viewer in a straight line at the speed for the seconds.
    void Drive(Vector3 velocity, double seconds) {
        // Rounded, not cut off: 0.02 has no exact binary form, and a quotient just under 225 for
        // 4.5 s would lose a step.
        int steps = static_cast<int>(std::lround(seconds / Step));
        for (int i = 0; i < steps; ++i) {
            viewer->SetPosition(viewer->Position() + velocity * static_cast<float>(Step));
            Frame(Step);
        }
    }

    // Takes a copy, so the recorded list keeps its order. The order of the active ids is not part
    // of what these tests promise.
    static std::vector<int> Sorted(std::vector<int> ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    Engine::Transform* viewer = nullptr;
    SectorManager* manager = nullptr;
    std::vector<std::vector<int>> activated, deactivated;
};

TEST_F(SectorManagerTest, GridIdsNeighboursAndDistances) {
    struct Case {
        Vector3 position;
        int sector;
    };
    // The lower edge belongs to the grid and the upper one doesn't: -500 gives 0 and 500 gives -1.
    // Height is ignored. (-450, 350) is column 0, row 8, hence 80.
    for (const Case& c : {Case{{-500, 0, -500}, 0}, Case{{499, 0, 499}, 99}, Case{{500, 0, 0}, -1}, Case{{0, 7, 0}, 55},
                          Case{{-501, 0, 0}, -1}, Case{{-450, 0, 350}, 80}})
        EXPECT_EQ(manager->GetSector(c.position), c.sector) << c.position.x << " " << c.position.z;

    // A corner has 4 ids, an edge sector 6 and an inner one 9. The sector itself comes last, and
    // an id outside 0 to 99 gives an empty list.
    EXPECT_EQ(manager->GetAroundSectors(0), (std::vector<int>{10, 1, 11, 0}));
    EXPECT_EQ(manager->GetAroundSectors(5), (std::vector<int>{4, 14, 15, 6, 16, 5}));
    EXPECT_EQ(manager->GetAroundSectors(55), (std::vector<int>{44, 54, 64, 45, 65, 46, 56, 66, 55}));
    EXPECT_TRUE(manager->GetAroundSectors(-1).empty());
    EXPECT_TRUE(manager->GetAroundSectors(100).empty());
    EXPECT_FLOAT_EQ(manager->DistanceInSectors(0, 11), std::sqrt(2.0f));

    EXPECT_EQ(manager->StartPoint(), (Vector3{-500, 0, -500}));
    EXPECT_EQ(manager->EndPoint(), (Vector3{500, 0, 500}));
    EXPECT_EQ(manager->GetSectorCenter(99), (Vector3{450, 0, 450}));
    EXPECT_EQ(manager->SectorByCoords(10, 0), -1);

    // The grid follows the manager's own position.
    manager->transform().SetPosition({1000, 3, 0});
    // The grid is centred on the manager, so after the move x = 1000 is the middle and the old
    // middle lies outside.
    EXPECT_EQ(manager->GetSector({1000, 0, 0}), 55);
    EXPECT_EQ(manager->GetSector({0, 0, 0}), -1);
    EXPECT_EQ(manager->GetSectorCenter(0).y, 3);
}

TEST_F(SectorManagerTest, TheStartSetIsTheViewersNeighbourhoodWithoutListeners) {
    Frame(Step);
    EXPECT_EQ(manager->ViewerSector(), 55);
    EXPECT_EQ(Sorted(manager->ActiveSectors()), (std::vector<int>{44, 45, 46, 54, 55, 56, 64, 65, 66}));
    EXPECT_TRUE(manager->IsInActiveSector({150, 0, 150}));  // 66
    EXPECT_FALSE(manager->IsInActiveSector({250, 0, 0}));   // 57
    EXPECT_FALSE(manager->IsInActiveSector({600, 0, 0}));   // outside the grid
    EXPECT_TRUE(activated.empty());
    EXPECT_TRUE(deactivated.empty());
    std::vector<int> all = manager->GetAllActiveSectors();
    // The nine active sectors plus the viewer's own appended at the end, so 55 appears twice.
    EXPECT_EQ(all.size(), 10u);
    EXPECT_EQ(all.back(), 55);
    std::vector<int> list{7};
    manager->GetAllActiveSectorsNonAlloc(list);
    // The call appends and doesn't clear: the 7 already there plus ten ids make 11.
    EXPECT_EQ(list.size(), 11u);
    EXPECT_EQ(list.front(), 7);
}

TEST_F(SectorManagerTest, LeavingTheGridDeactivatesEverySectorAndReenteringActivates) {
    Frame(Step);
    viewer->SetPosition({600, 0, 0});
    // 150 frames are 3 s, long enough for the next update even with a viewer standing still.
    Frames(150, Step);
    ASSERT_EQ(deactivated.size(), 1u);
    EXPECT_EQ(Sorted(deactivated[0]), (std::vector<int>{44, 45, 46, 54, 55, 56, 64, 65, 66}));
    EXPECT_TRUE(activated[0].empty());  // each list hears even an empty change
    EXPECT_EQ(manager->ViewerSector(), -1);
    EXPECT_TRUE(manager->ActiveSectors().empty());
    // Outside the grid the viewer's "sector" is -1, as every position outside is.
    EXPECT_TRUE(manager->IsInActiveSector({900, 0, 900}));
    EXPECT_FALSE(manager->IsInActiveSector({0, 0, 0}));

    viewer->SetPosition({-450, 0, -450});
    Frames(150, Step);
    ASSERT_EQ(activated.size(), 2u);
    // (-450, -450) lies in corner sector 0, which has only three neighbours.
    EXPECT_EQ(Sorted(activated[1]), (std::vector<int>{0, 1, 10, 11}));
    EXPECT_TRUE(deactivated[1].empty());
}

TEST_F(SectorManagerTest, TheUpdateComesSoonerWithSpeedAndLooksAheadAbove15) {
    viewer->SetPosition({40, 0, 0});  // sector 55, 60 units short of 56
    Frame(Step);
    // 16 * 4.5 = 72 units bring the viewer from x = 40 to 112, across the border at 100 into
    // sector 56.
    Drive({16, 0, 0}, 4.5);
    EXPECT_EQ(manager->ViewerSector(), 56);
    EXPECT_NEAR(manager->DynamicCenterVelocity().x, 16, 0.01f);
    EXPECT_TRUE(manager->IsExtraSectors());
    EXPECT_FLOAT_EQ(manager->DynamicSectorSize(), 200);
    // Around 56 and around 57, one column ahead: 58 is active, 54 is not.
    EXPECT_EQ(manager->ActiveSectors().size(), 12u);
    EXPECT_TRUE(manager->IsInActiveSector({380, 0, 0}));
    EXPECT_FALSE(manager->IsInActiveSector({-20, 0, 0}));
    ASSERT_EQ(activated.size(), 1u);
    EXPECT_EQ(Sorted(activated[0]), (std::vector<int>{47, 48, 57, 58, 67, 68}));
    EXPECT_EQ(Sorted(deactivated[0]), (std::vector<int>{44, 54, 64}));

    // Slower than 15 no look-ahead: crossing into 57 at 10 units a second.
    Drive({10, 0, 0}, 10);
    EXPECT_EQ(manager->ViewerSector(), 57);
    EXPECT_FALSE(manager->IsExtraSectors());
    EXPECT_EQ(Sorted(manager->ActiveSectors()), (std::vector<int>{46, 47, 48, 56, 57, 58, 66, 67, 68}));
}

TEST_F(SectorManagerTest, OnlyTheFirstManagerWorks) {
    Frame(Step);
    SectorManager* second = Make("Second")->AddComponent<SectorManager>();
    // The second manager gets a frame to start in, so its empty set shows that it stays idle and
    // not merely that it hasn't run yet.
    Frame(Step);
    EXPECT_EQ(&SectorManager::Instance(), manager);
    EXPECT_TRUE(second->ActiveSectors().empty());
}

TEST(SectorManagerInstance, MissingManagerIsAnError) {
    // A bare runtime, without the fixture, so no manager exists.
    Engine::Runtime runtime;
    try {
        SectorManager::Instance();
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "SectorManager is not initialized");
    }
}

}  // namespace
