/*
 * Compares the hero with what was remembered at the last look and prints a line for each
 * difference. The first look stores and prints his starting state; later ones check state and
 * camera, walking, jumping, ground contact and water in turn. Each remembered field is updated as
 * its change is found, so a change is told once.
 */
#include "app/hero_account.h"

#include "app/numbers.h"
#include "camera/camera_manager.h"
#include "camera/config.h"
#include "player/animation_controller.h"
#include "player/player.h"
#include "player/player_manager.h"

#include <cmath>

namespace App {

namespace {

const char* StateName(Player::MoveState s) {
    switch (s) {
    case Player::MoveState::Default: return "Default";
    case Player::MoveState::Aim: return "Aim";
    case Player::MoveState::Crouch: return "Crouch";
    case Player::MoveState::Sprint: return "Sprint";
    case Player::MoveState::Fly: return "Fly";
    case Player::MoveState::FlySprint: return "FlySprint";
    case Player::MoveState::FlyAim: return "FlyAim";
    }
    return "?";
}

}  // namespace

void HeroAccount::Say(const std::string& text) const {
    std::fprintf(out_, "[%8.3f] hero    %s\n", Engine::Time::TimeSinceStart(), text.c_str());
}

void HeroAccount::Step() {
    PlayerManager* players = PlayerManager::InstanceOrNull();
    Player* hero = players ? players->Player() : nullptr;
    AnimationController* legs = players ? players->AnimationController() : nullptr;
    // With no active hero the memory stays as it was, so whatever changed meanwhile is told at the
    // next look that finds him.
    if (!hero || !legs || !hero->gameObject().ActiveInHierarchy()) return;

    // Stays empty when a link of the chain from the camera manager to the configuration is
    // missing.
    std::string configuration;
    if (auto* cameras = Game::Character::CameraManager::InstanceOrNull())
        if (CameraMode* mode = cameras->GetCurrentCameraMode())
            if (Game::Character::Config* store = mode->Configuration()) configuration = store->GetCurrentMode();
    Engine::Vector3 at = hero->transform().Position();
    // Only state, camera and ground contact are taken from the first look. The other flags keep
    // their false defaults, so a hero who starts in water is told as swimming at the second look.
    if (!seen_) {
        seen_ = true;
        state_ = static_cast<int>(hero->state);
        configuration_ = configuration;
        onGround_ = legs->AnimOnGround();
        Say("stands at " + Point(at) + ", health " + Tenths(hero->Health.Current) + ", stamina " +
            Tenths(hero->stats.stamina.Current) + ", state " + StateName(hero->state) + ", camera \"" + configuration +
            "\"");
        return;
    }
    if (static_cast<int>(hero->state) != state_ || configuration != configuration_) {
        state_ = static_cast<int>(hero->state);
        configuration_ = configuration;
        Say(std::string("state ") + StateName(hero->state) + ", camera \"" + configuration + "\", stamina " +
            Tenths(hero->stats.stamina.Current));
    }
    Engine::Vector3 flat = legs->Velocity();
    flat.y = 0;
    // Only level speed counts: a velocity of (0.2, 5, 0.2) has a flat length of about 0.28 and is
    // not walking. Leaving the ground also ends the walk, so a running jump prints a stop.
    bool moving = flat.Magnitude() > 0.3f && legs->AnimOnGround() && !hero->IsSwiming;
    if (moving != moving_) {
        moving_ = moving;
        Say(moving ? "starts walking" : "stops at " + Point(at));
    }
    bool jumping = legs->CurAnimState() == AnimState::Jump;
    // A refusal is a fresh press on the ground that started no jump; jumpHeld_ keeps a held button
    // from being told again at every look.
    if (hero->inputs.jump && !jumpHeld_ && !jumping && legs->AnimOnGround())
        Say("asks to jump, refused (no headroom, or too soon after the last landing)");
    jumpHeld_ = hero->inputs.jump;
    if (jumping && !jumping_) {
        // A jump starts its peak afresh: from y 0 up to 1.5 and down onto a ledge at 0.5, it is
        // told as a landing after 1 m.
        highest_ = at.y;
        Say("jumps, stamina " + Tenths(hero->stats.stamina.Current));
    }
    jumping_ = jumping;
    if (!legs->AnimOnGround()) highest_ = std::max(highest_, at.y);
    if (legs->AnimOnGround() != onGround_) {
        onGround_ = legs->AnimOnGround();
        if (onGround_)
            Say("lands after " + Metres(highest_ - at.y) + ", falling at " +
                Tenths(std::fabs(legs->prevFallVelocity.y)) + " m/s, health " + Tenths(hero->Health.Current));
        else if (!hero->IsSwiming)
            Say("leaves the ground at " + Point(at));
    }
    if (hero->IsSwiming != swimming_) {
        swimming_ = hero->IsSwiming;
        Say(swimming_ ? "swims at " + Point(at)
                      : "wades out at " + GroundPoint(at) + ", stamina " + Tenths(hero->stats.stamina.Current));
    }
}

}  // namespace App
