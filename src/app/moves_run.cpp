/*
 * Puts the hero through a flight, a wall climb, a rope pull, a kick, a change of body and a long
 * fall, printing what came of each. PlayMoves runs the trials in that order, and a trial that
 * fails or lacks its scene object simply returns, so the next still runs. They share Place to set
 * the hero down, Tap to press a virtual button for one frame, and PlayUntil to wait with a time
 * limit, so a move that never happens cannot hang the run.
 */
#include "app/moves_run.h"

#include "ai/base_status_npc.h"
#include "app/numbers.h"
#include "app/play_until.h"
#include "camera/camera_manager.h"
#include "combat/target_manager.h"
#include "core/pool_manager.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "player/animation_controller.h"
#include "player/dont_go_through_things.h"
#include "player/player.h"
#include "player/player_manager.h"
#include "player/player_setuper.h"
#include "player/rope_manager.h"
#include "player/super_kick.h"
#include "ui/ui_game.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace App {
namespace {

using Engine::Vector3;

void Say(const std::string& text) { std::printf("[%8.3f] moves   %s\n", Engine::Time::TimeSinceStart(), text.c_str()); }

// A tap of the virtual button an on-screen button presses: down for one
// frame, then up.
void Tap(Engine::Runtime& runtime, double dt, const char* button) {
    // The frame must run between down and up; without it the press would be gone before the game
    // could look at it.
    Engine::VirtualInput::SetButtonDown(button);
    runtime.Step(dt);
    Engine::VirtualInput::SetButtonUp(button);
}

// Puts the hero on the spot facing along `facing`; the camera follows him.
void Place(Player& hero, Vector3 at, Vector3 facing) {
    Engine::Quaternion turn = Engine::Quaternion::LookRotation(facing);
    // Body and transform get the same pose so that the two do not disagree at the next physics
    // step. The velocity is cleared, or the speed of the previous move would carry the hero off
    // the spot.
    if (Engine::Rigidbody* body = hero.GetComponent<Engine::Rigidbody>()) {
        body->SetPosition(at);
        body->SetRotation(turn);
        body->SetVelocity(Vector3());
    }
    hero.transform().SetPosition(at);
    hero.transform().SetRotation(turn);
}

// The ray the rope is shot along: from the main camera through the rope's
// aim point (the crosshair), as the rope itself casts it.
bool AimRay(Engine::Ray& ray) {
    auto* cameras = Game::Character::CameraManager::Existing();
    Engine::Camera* camera = cameras ? cameras->VantorCamera.Get() : nullptr;
    // On false the ray is left untouched, so callers must check the result before using it.
    if (!camera) return false;
    auto* targets = ::TargetManager::Instance();
    // Without a target manager the middle of the picture stands in: (640, 360) for 1280 by 720.
    Vector3 screen =
        targets ? targets->RopeAimPosition() : Vector3(camera->PixelWidth() * 0.5f, camera->PixelHeight() * 0.5f, 0);
    ray = camera->ScreenPointToRay(screen);
    return true;
}

// Without a rope manager the count is 0.
int Ropes() {
    RopeManager* ropes = RopeManager::Instance();
    return ropes ? ropes->RopesQuantity() : 0;
}

void Fly(Engine::Runtime& runtime, double dt, Player& hero, AnimationController& moves) {
    Place(hero, {-20, 0, -10}, {0, 0, 1});
    // He gets time to settle before his height is taken as the ground level for the lines below.
    Play(runtime, 1.5, dt);
    float ground = hero.transform().Position().y;
    Tap(runtime, dt, "Jump");
    // The fly button is pressed a moment into the jump, when he is already off the ground.
    Play(runtime, 0.3, dt);
    Tap(runtime, dt, "Fly");
    if (!PlayUntil(runtime, 1, dt, [&] { return hero.IsFlying(); })) {
        Say("the fly button does not lift the hero");
        return;
    }
    Say("the hero jumps and takes off with the fly button, " + Metres(hero.transform().Position().y - ground) + " up");
    Play(runtime, 1.5, dt);
    Say("he hangs in the air, " + Metres(hero.transform().Position().y - ground) +
        " up, drifting with the stick let go");
    // The same button ends the flight, so this tap must come only after the check that he is
    // flying.
    Tap(runtime, dt, "Fly");
    if (PlayUntil(runtime, 1, dt, [&] { return !hero.IsFlying(); }))
        Say("a second tap ends the flight");
    else
        Say("the second tap does not end the flight");
    // Gives him up to four seconds to come down before the next trial; the result is not needed,
    // as Climb places him itself.
    PlayUntil(runtime, 4, dt, [&] { return moves.AnimOnGround(); });
}

void Climb(Engine::Runtime& runtime, double dt, Player& hero, AnimationController& moves) {
    Engine::GameObject* wall = Engine::GameObject::Find("ClimbWall");
    // A scene without the wall skips the trial without a line.
    if (!wall) return;
    Vector3 foot = wall->transform().Position();
    // He stands 1.1 m in front of the wall's position and faces it along +z: a wall at z 10 puts
    // him at z 8.9.
    Place(hero, {foot.x, 0, foot.z - 1.1f}, {0, 0, 1});
    Play(runtime, 0.5, dt);
    Tap(runtime, dt, "Jump");
    if (!PlayUntil(runtime, 2, dt, [&] { return moves.IsWallClimbing(); })) {
        Say("the hero jumps at ClimbWall but does not hold on");
        return;
    }
    Say("the hero jumps at ClimbWall and holds on to it, " + Metres(hero.transform().Position().y) + " up");
    Play(runtime, 0.5, dt);
    // On the wall the jump button is the way off it.
    Tap(runtime, dt, "Jump");
    // The result is dropped because the next line asks for the climbing state again.
    PlayUntil(runtime, 1, dt, [&] { return !moves.IsWallClimbing(); });
    Say(std::string(moves.IsWallClimbing() ? "he stays on the wall" : "he jumps off the wall"));
    PlayUntil(runtime, 4, dt, [&] { return moves.AnimOnGround(); });
}

// A pedestrian from the pool, as the city's spawners take them: a person
// placed in the scene is not set up to be knocked down.
BaseStatusNPC* Passer(Vector3 at) {
    auto* pool = Game::GlobalComponent::PoolManager::InstanceOrNull();
    // The template is loaded only when there is a pool to take the pedestrian from; if either is
    // missing, the null result makes Pull return.
    Engine::GameObject* pedestrian = pool ? Engine::LoadTemplate("Pedestrian") : nullptr;
    BaseStatusNPC* npc = pedestrian ? pool->GetFromPool<BaseStatusNPC>(pedestrian, at) : nullptr;
    if (npc) npc->GetGameObject()->SetName("Passer");
    return npc;
}

void Pull(Engine::Runtime& runtime, double dt, Player& hero, AnimationController& moves) {
    BaseStatusNPC* passer = Passer({-30, 0, 14});
    if (!passer) return;
    // Frames run between the uses of `passer`, so this reference is tested before the plain
    // pointer is used again.
    Engine::Ref<BaseStatusNPC> held(passer);
    Place(hero, {-30, 0, 4}, {0, 0, 1});
    Play(runtime, 2, dt);  // the camera settles behind him
    // The hero steps aside until the crosshair's ray, which looks over his
    // shoulder level with the camera, passes through the passer's chest; the
    // camera keeps its place behind him, so a few rounds close the gap.
    for (int round = 0; round < 3 && held; ++round) {
        Engine::Ray ray;
        if (!AimRay(ray)) break;
        Vector3 target = passer->transform().Position() + Vector3(0, 1.2f, 0);
        // The point of the ray nearest the chest: the way to the target is projected onto the
        // ray's direction, which must have length 1 for this to hold.
        Vector3 meets = ray.origin + ray.direction * Vector3::Dot(target - ray.origin, ray.direction);
        // He moves sideways by the miss: with the chest at x -30 and the ray passing at x -29.4,
        // the shift is -0.6, so he goes from -30 to -30.6. Turning him to the target afterwards
        // moves the ray again, hence the rounds.
        Vector3 spot = hero.transform().Position() + Vector3(target.x - meets.x, 0, 0);
        Vector3 facing = target - spot;
        // Without the height difference the turn stays level and he is not tilted.
        facing.y = 0;
        Place(hero, spot, facing);
        // The camera needs these frames to follow, or the next round would measure the old ray.
        Play(runtime, 0.5, dt);
    }
    if (!held) return;
    int before = Ropes();
    float distance = Vector3::Distance(passer->transform().Position(), hero.transform().Position());
    Tap(runtime, dt, "ShootRope");
    // The shot counts as a hit only if the rope reaches DragStarting within half a second.
    bool shot = PlayUntil(runtime, 0.5, dt, [&] { return moves.ropeState == RopeShootState::DragStarting; });
    // A pulled person is knocked down: his ragdoll is what flies, and the
    // pull's speed carries him past the hero.
    float closest = distance;
    bool down = false;
    // The condition never holds, so the full 1.5 seconds are watched: the closest approach is
    // known only when the flight is over.
    PlayUntil(runtime, 1.5, dt, [&] {
        auto* human = dynamic_cast<HumanoidStatusNPC*>(held.Get());
        Engine::Transform* hips = human ? human->GetRagdollHips() : nullptr;
        // Distances count only while he is a ragdoll; if he never becomes one, `down` stays false
        // and he is told as still on his feet.
        if (hips && human->CurrentRagdoll()) {
            down = true;
            closest = std::min(closest, Vector3::Distance(hips->Position(), hero.transform().Position()));
        }
        return false;
    });
    Say(std::string("the hero shoots his rope through the crosshair ") +
        (!shot  ? "and misses the passer"
         : down ? "at the passer " + Metres(distance) + " away and pulls him off his feet, to " + Metres(closest) +
                      " at the closest"
                : "at the passer, who stays on his feet") +
        "; ropes " + std::to_string(before) + " -> " + std::to_string(Ropes()));
}

// The crate in front of him: the kick button shows, and a kick sends it flying.
void Kick(Engine::Runtime& runtime, double dt, Player& hero) {
    Engine::GameObject* crate = Engine::GameObject::Find("Crate");
    auto* kick = hero.GetComponentInChildren<SuperKick>();
    if (!crate || !kick) return;
    // Kept for two uses: placing the hero and measuring how far the crate went.
    Vector3 at = crate->transform().Position();
    Place(hero, {at.x, 0, at.z - 1.5f}, {0, 0, 1});
    // Stamina is filled up so that what the earlier moves spent does not decide whether a kick is
    // offered.
    hero.stats.stamina.Set(hero.stats.stamina.Max);
    if (!PlayUntil(runtime, 1, dt, [&] { return kick->KickConditions(); })) {
        Say("the hero stands at Crate, but no kick is offered");
        return;
    }
    Tap(runtime, dt, SuperKick::SuperKickAxisName);
    PlayUntil(runtime, 1, dt, [] { return !SuperKick::isInKickState; });
    // The crate is still moving when the kick ends; its distance is read half a second later.
    Play(runtime, 0.5, dt);
    Say("the hero kicks Crate: it flies " + Metres(Vector3::Distance(crate->transform().Position(), at)));
}

// The player changer swaps the hero for another body and back.
void Switch(Engine::Runtime& runtime, double dt, PlayerManager& players) {
    Engine::GameObject* changer = Engine::GameObject::Find("PlayerSwitch");
    auto* test = changer ? changer->GetComponent<PlayerSwitchTest>() : nullptr;
    if (!test || !test->NewPlayerPref) return;
    // Kept only to compare with the hero after the switch; it is not dereferenced, since that body
    // may be gone by then.
    Player* before = players.Player();
    test->StartTest();
    Play(runtime, 1, dt);
    Player* now = players.Player();
    Say("the player changer makes the hero " + (now ? now->gameObject().Name() : std::string("nobody")) +
        (now && now != before ? " in his place" : ": no switch"));
    test->StopTest();
    Play(runtime, 1, dt);
    Say("and back: the hero is " + (players.Player() ? players.Player()->gameObject().Name() : std::string("nobody")) +
        (players.IsOriginalPlayer() ? " again" : ", not the default body"));
}

// Forty metres above the thin floor, the hero falls onto it.
void Drop(Engine::Runtime& runtime, double dt, Player& hero) {
    Engine::GameObject* floor = Engine::GameObject::Find("DropFloor");
    if (!floor) return;
    Vector3 top = floor->transform().Position();
    Place(hero, top + Vector3(0, 40, 0), {0, 0, 1});
    // The guard remembers a previous position. It is set a metre above the new spot, so that the
    // jump from the old place is not taken for a movement.
    if (auto* guard = hero.GetComponent<DontGoThroughThings>()) guard->SetPrevPostion(top + Vector3(0, 41, 0));
    Say("the hero drops from " + Metres(40) + " above DropFloor");
    float lowest = hero.transform().Position().y;
    // Ends at once on death or a knock-down; a hero who lands on his feet is watched for the full
    // five seconds.
    PlayUntil(runtime, 5, dt, [&] {
        lowest = std::min(lowest, hero.transform().Position().y);
        return hero.Dead || hero.CurrentRagdoll();
    });
    // Half a metre of tolerance: with the floor at height 2, a lowest point of 1.6 is on it and
    // 1.4 is through it.
    Say("he comes down " + std::string(lowest > top.y - 0.5f ? "on DropFloor" : "through DropFloor") + ", " +
        (hero.Dead               ? "dead"
         : hero.CurrentRagdoll() ? "knocked down"
                                 : "on his feet") +
        ", at " + Metres(lowest));
    // He gets up to ten seconds to recover, so that he is not normally dead or down when the
    // player leaves.
    PlayUntil(runtime, 10, dt, [&] { return !hero.Dead && !hero.CurrentRagdoll(); });
}

}  // namespace

void PlayMoves(Engine::Runtime& runtime, double dt) {
    EnterTheCity(runtime, dt, [] { Say("the player goes to the city to try the hero's moves"); });
    PlayerManager* players = PlayerManager::InstanceOrNull();
    Player* hero = players ? players->Player() : nullptr;
    AnimationController* moves = hero ? players->AnimationController() : nullptr;
    // `moves` is null whenever the hero is, so this one check covers both.
    if (!moves) return;
    Fly(runtime, dt, *hero, *moves);
    Climb(runtime, dt, *hero, *moves);
    Pull(runtime, dt, *hero, *moves);
    Kick(runtime, dt, *hero);
    Switch(runtime, dt, *players);
    // Asked for again, because the switch may have left another object as the hero.
    if ((hero = players->Player())) Drop(runtime, dt, *hero);
    if (Game::UI::UIGame* hud = Game::UI::UIGame::Instance()) {
        Say("the player leaves for the menu");
        hud->ExitInMenuFromShop();
        runtime.Step(dt);
    }
}

}  // namespace App
