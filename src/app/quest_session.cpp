/*
 * Plays one quest through as a small state machine that is polled after each frame. Each look
 * finds the quest and the hero afresh, checks whether the game has reached what the current step
 * waits for, and either returns to try again at the next look or acts, prints a line and moves on.
 * The steps run strictly forward, from the start marker to the closed completion panel. Nothing
 * here times out: a step whose condition does not come keeps waiting.
 */
#include "app/quest_session.h"

#include "app/numbers.h"
#include "platform/ui.h"
#include "player/player.h"
#include "player/player_manager.h"
#include "quests/game_event_manager.h"
#include "quests/qwest.h"
#include "quests/qwest_hud.h"
#include "quests/qwest_markers.h"
#include "quests/qwest_tasks.h"
#include "ui/in_game_log_manager.h"
#include "ui/player_info_manager.h"
#include "world/mark_for_mini_map.h"
#include "world/ui_mark_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace App {

using namespace Game::GlobalComponent::Qwest;

namespace {

// Returns the first quest of that name, or null, which the steps take as "not yet" or "no longer"
// in that list.
Qwest* Named(const std::vector<Qwest*>& list, const std::string& name) {
    for (Qwest* q : list)
        if (q->Name == name) return q;
    return nullptr;
}

// Quest texts can hold line breaks; the account gives each event one line.
std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

std::string Where(Engine::Vector3 p) { return "(" + Rounded(p.x) + ", " + Rounded(p.z) + ")"; }

// Walks the hero onto the spot: it is there at the next physics step.
void MoveHero(Player& hero, Engine::Vector3 to) { hero.transform().SetPosition(to); }

}  // namespace

void QuestSession::Say(const std::string& text) const {
    std::printf("[%8.3f] quest   %s\n", Engine::Time::TimeSinceStart(), text.c_str());
}

void QuestSession::Step() {
    // What the HUD log shows, as it shows it.
    if (auto* log = Game::GlobalComponent::InGameLogManager::InstanceOrNull();
        log && !log->Shown().empty() && log->lastMessageShowedTime != lastLine_) {
        // The message's time serves as its identity, so a line that stays on screen over many
        // frames is printed once. Only the newest line is looked at.
        lastLine_ = log->lastMessageShowedTime;
        std::printf("[%8.3f] hud     %s\n", Engine::Time::TimeSinceStart(), log->Shown().back().text.c_str());
    }
    GameEventManager* hub = GameEventManager::InstanceOrNull();
    PlayerManager* players = PlayerManager::InstanceOrNull();
    Player* hero = players ? players->Player() : nullptr;
    // Tested after the HUD part above, so HUD messages are still told when the quest is done or
    // there is no hero.
    if (!hub || !hero || Done()) return;
    // Null while the quest is not active; the steps that need its current task check for that.
    Qwest* active = Named(hub->ActiveQwests, quest_);
    switch (step_) {
    case StepKind::ToMarker: {
        Qwest* offered = Named(hub->availableQwests, quest_);
        if (!offered) return;
        if (MarkForMiniMap* mark = offered->MarkForMiniMap.Get(); mark && mark->Drawing())
            Say("the mini-map shows the start of \"" + offered->QwestTitle + "\" at " +
                Where(mark->transform().Position()));
        Say("the hero walks to the start marker of \"" + offered->QwestTitle + "\"");
        MoveHero(*hero, offered->StartPosition);
        // The panel need not exist yet: the next step polls until it is shown.
        step_ = StepKind::Answer;
        return;
    }
    case StepKind::Answer: {
        PermissionPanel* panel = PermissionPanel::InstanceOrNull();
        if (!panel || !panel->Shown()) return;
        Say("asked \"" + (panel->MessageText ? panel->MessageText->GetText() : std::string()) + "\", answers yes");
        // Going through the button runs whatever is attached to its click, as a tap would. The
        // direct call serves a panel that has no button set.
        if (Engine::Button* yes = panel->YesButton.Get())
            yes->onClick.Invoke();
        else
            panel->Yes();
        step_ = StepKind::ToPoint;
        return;
    }
    case StepKind::ToPoint: {
        // The type of the current task tells whether the quest has got this far. Another task, or
        // none, gives null and the step waits.
        auto* reach = active ? dynamic_cast<ReachPointTask*>(active->GetCurrentTask()) : nullptr;
        if (!reach || !reach->point) return;
        if (MarkForMiniMap* mark = hub->MMMark.Get(); mark && mark->Drawing())
            Say("the mini-map marks the point at " + Where(mark->transform().Position()));
        if (UIMarkManager* marks = UIMarkManager::InstanceOrNull(); marks && marks->StaticMarkActive())
            if (Engine::Transform* target = marks->TargetStaticMark())
                Say("the screen mark points at " + Where(target->Position()));
        Say("\"" + OneLine(active->GetQwestStatus()) + "\": the hero runs to the point");
        MoveHero(*hero, reach->point->transform().Position());
        step_ = StepKind::Kills;
        return;
    }
    case StepKind::Kills: {
        auto* massacre = active ? dynamic_cast<MassacreTask*>(active->GetCurrentTask()) : nullptr;
        if (!massacre || !massacre->Running()) return;
        // One kill every half second, of the gang members still standing.
        if (++waited_ == 14 && !marksTold_) {
            // Told on the 14th look, one before the first kill on the 15th, so the list shows the
            // marks while the whole gang may still stand. The flag keeps later rounds, which pass
            // 14 again, from repeating it.
            marksTold_ = true;
            std::string on;
            if (UIMarkManager* marks = UIMarkManager::InstanceOrNull())
                for (const auto& mark : marks->DinamicMarks())
                    if (mark && mark->Target()) on += (on.empty() ? "" : ", ") + mark->Target()->gameObject().Name();
            Say("\"" + massacre->MarksTypeNPC + "\" marks on " + (on.empty() ? std::string("nobody") : on));
        }
        // The wait counts looks, not seconds: 15 looks are half a second at 30 frames per second
        // and a quarter at 60.
        if (waited_ < 15) return;
        waited_ = 0;
        for (HitEntity* npc : Engine::FindObjectsOfType<HitEntity>()) {
            // The hero is a HitEntity too, so the search can return him.
            if (npc == hero || npc->Dead || npc->Faction != Faction::Gang) continue;
            Engine::Vector3 at = npc->transform().Position();
            // Twice the maximum health, so that one hit is enough even at full health. The
            // position is read before the hit, and the direction runs from the hero to the target.
            npc->OnHit(DamageType::Bullet, hero, npc->Health.Max * 2, at, at - hero->transform().Position(), 0);
            Say("the hero shoots " + npc->Name() +
                (massacre->Running() ? ": \"" + OneLine(massacre->TaskStatus()) + "\"" : ", the last of the gang"));
            // One kill per round; the next target is searched for afresh 15 looks later.
            break;
        }
        // Asked of the hub again, because the hit above may have completed the quest after
        // `active` was read.
        if (!hub->IsActive(Named(hub->allQwests, quest_))) step_ = StepKind::ClosePanel;
        return;
    }
    case StepKind::ClosePanel: {
        QwestCompletePanel* panel = QwestCompletePanel::InstanceOrNull();
        // Without a panel showing a reward there is nothing to close, and the session goes
        // straight to its closing line.
        if (panel && panel->rewardShow) {
            std::string lines;
            for (const auto& l : panel->Lines()) lines += (lines.empty() ? "" : ", ") + l.text;
            Say("\"" + panel->Header() + "\" shows " + lines + "; the player closes it");
            panel->HideQwestInfo();
        }
        std::string next;
        for (const Qwest* q : hub->availableQwests) next += (next.empty() ? "" : ", ") + ("\"" + q->QwestTitle + "\"");
        Say("money " + std::to_string(Game::Character::PlayerInfoManager::Money()) + "; quests on the map: " + next);
        step_ = StepKind::Done;
        return;
    }
    case StepKind::Done: return;
    }
}

}  // namespace App
