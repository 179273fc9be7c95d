// The locomotion controller on the hero's body: ground movement, the sprint
// ramp, jumps and their refusals, falls and landings, root motion.
#include "support/hero_fixture.h"

#include <cmath>

using Engine::Vector3;

namespace {

class Locomotion : public TestSupport::HeroTest {};

TEST_F(Locomotion, Smoke) {
    MakeHero();
    Steps(20);
    printf("pos %f %f %f ground %d sensor %d h %f\n", player->transform().Position().x,
           player->transform().Position().y, player->transform().Position().z, controller->AnimOnGround(),
           sensor->AboveGround(), sensor->CurrGroundSurfaceHeight());
    Stick(0, 1);
    for (int i = 0; i < 100; ++i) {
        Frame(Step);
        if (i % 10 == 0)
            printf("%d pos %f %f %f fwd %f vel %f %f %f mult %f state %s\n", i, player->transform().Position().x,
                   player->transform().Position().y, player->transform().Position().z, controller->GetForwardAmount(),
                   body->Velocity().x, body->Velocity().y, body->Velocity().z, controller->moveToSprintMultiplier,
                   animator->GetCurrentAnimatorStateInfo(0).IsName("Grounded") ? "G" : "?");
    }
}

}  // namespace
