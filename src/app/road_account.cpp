/*
 * Listens to the game's event records and retells the ones about fighting, crime and quests as
 * sentences. The constructor registers a sink that passes each record to Tell(), which picks the
 * wording by the record's kind; kinds it does not know are ignored. The one thing carried between
 * records is the time of the last fire hook, kept until the hero's next shot uses it.
 */
#include "app/road_account.h"

#include "app/numbers.h"
#include "platform/event_record.h"
#include "platform/time.h"

#include <algorithm>
#include <cmath>

namespace App {
namespace {

// A missing key reads as empty text, which lets Tell() leave out optional parts such as who did
// the damage.
std::string Text(const Engine::Json::Value& r, const char* key) { return r.value(key, std::string()); }

}  // namespace

RoadAccount::RoadAccount(std::FILE* out) : out_(out) {
    // The sink keeps `this`, so it must be removed before the object goes; the destructor does
    // that with the id stored here.
    sink_ = Engine::EventRecord::AddSink(
        [this](std::string_view kind, const Engine::Json::Value& fields) { Tell(kind, fields); });
}

RoadAccount::~RoadAccount() { Engine::EventRecord::RemoveSink(sink_); }

void RoadAccount::Say(const std::string& text) const {
    std::fprintf(out_, "[%8.3f] road    %s\n", Engine::Time::TimeSinceStart(), text.c_str());
}

void RoadAccount::Tell(std::string_view kind, const Engine::Json::Value& r) {
    // Some branches also test the name or owner. A shot by anyone but the hero matches no branch
    // and prints nothing.
    if (kind == "question") {
        Say("asked \"" + Text(r, "text") + "\"");
    } else if (kind == "answer") {
        Say("the player answers " + Text(r, "answer"));
    } else if (kind == "quest") {
        std::string quest = "\"" + Text(r, "quest") + "\"";
        // Completion is tested first, so a record marked both completed and started is told as
        // complete.
        if (r.value("completed", false))
            Say(quest + " is complete");
        else
            Say(quest + (r.value("started", false) ? " starts: \"" : " goes on: \"") + Text(r, "task") + "\"");
    } else if (kind == "button" && Text(r, "name") == "Fire") {
        Say(std::string("the \"Fire\" button is ") + (r.value("down", false) ? "pressed" : "released"));
    } else if (kind == "slot" && Text(r, "name") == "Fire") {
        Say(std::string("the input preset ") + (r.value("value", false) ? "sets" : "clears") + " the fire slot");
    } else if (kind == "attack") {
        Say("the weapon holder records an attack with the " + Text(r, "weapon"));
    } else if (kind == "fire hook") {
        // Printed only with the hero's next shot. A record without the time stores -1, which means
        // no hook.
        hookAt_ = r.value("normalizedTime", -1.0);
    } else if (kind == "shot" && Text(r, "owner") == "Hero") {
        std::string hook = hookAt_ >= 0 ? " on the shooting state's hook at " + Rounded(hookAt_) + " of the state" : "";
        Say("the hero fires the " + Text(r, "weapon") + hook + ": " + std::to_string(r.value("magazine", 0)) +
            " in the magazine, " + std::to_string(r.value("reserve", 0)) + " in reserve");
        // Forgets the hook once told, so a later shot without a hook of its own does not repeat
        // it.
        hookAt_ = -1;
    } else if (kind == "cast" && Text(r, "owner") == "Hero") {
        std::string hit = Text(r, "hit");
        Say("the cast from the camera through the crosshair " +
            (hit.empty() ? std::string("hits nobody") : "hits " + hit));
    } else if (kind == "hit") {
        // `health` is taken as the value before the hit, and the result stops at zero: 20 health
        // and 35 damage print "20 -> 0".
        double health = r.value("health", 0.0), damage = r.value("damage", 0.0);
        std::string by = Text(r, "by");
        Say(Text(r, "entity") + " takes " + Rounded(damage) + " " + Text(r, "type") + " damage" +
            (by.empty() ? std::string() : " from " + by) + ", " + Rounded(health) + " -> " +
            Rounded(std::max(0.0, health - damage)));
    } else if (kind == "alarm") {
        // The victim is optional, and a throttled alarm is still told, with a note that it was
        // swallowed.
        std::string victim = Text(r, "victim");
        Say("an alarm of " + Rounded(r.value("range", 0.0)) + " m" + (victim.empty() ? "" : " around " + victim) +
            " against " + Text(r, "disturber") +
            (r.value("throttled", false) ? ", swallowed by the once-per-2-s throttle" : ""));
    } else if (kind == "crime") {
        Say("a crime: the police relation falls to " + Rounded(r.value("policeRelation", 0.0)));
    } else if (kind == "wanted") {
        Say("the police relation is " + Rounded(r.value("policeRelation", 0.0)) + ": " +
            std::to_string(r.value("stars", 0)) + " wanted star(s)");
    } else if (kind == "death") {
        Say(Text(r, "entity") + " dies" + (r.value("byPlayer", false) ? " at the player's hand" : ""));
    } else if (kind == "experience") {
        // Prints the experience for this kill next to the running total and level, all as the
        // record gives them; nothing is added up here.
        Say("the kill of " + Text(r, "entity") + " books " + std::to_string(r.value("forAKill", 0)) + " experience: " +
            std::to_string(r.value("experience", 0)) + " in all, level " + std::to_string(r.value("level", 0)));
    }
}

}  // namespace App
