/*
 * Prints a line when an NPC's controller changes to or from Smart, comparing each look with the
 * one stored in seen_.
 */
#include "app/npc_account.h"

#include "ai/base_npc.h"
#include "ai/base_status_npc.h"
#include "ai/faction.h"
#include "platform/engine.h"

#include <string>

namespace App {

void NpcAccount::Step() {
    ++step_;
    for (BaseNPC* npc : Engine::FindObjectsOfType<BaseNPC>()) {
        bool fights = npc->CurrentControllerType() == BaseNPC::NPCControllerType::Smart;
        Seen& seen = seen_[npc];
        // Newly seen, or back from the pool since the last look: a new life.
        bool fresh = seen.npc.Get() != npc || seen.step != step_ - 1;
        bool was = seen.fights;
        seen = Seen{npc, fights, step_};
        // A new life is told only if it starts aggressive, a known one only on a change. Last seen
        // at step 7 and found at 9, an NPC counts as new.
        if (fresh ? !fights : was == fights) continue;
        BaseStatusNPC* status = npc->StatusNpc.Get();
        std::string who = npc->Name() + (status ? std::string(" (") + NameOf(status->Faction) + ")" : std::string());
        std::fprintf(out_, "[%8.3f] npc     %s %s\n", Engine::Time::TimeSinceStart(), who.c_str(),
                     fights ? "turns aggressive" : "calms down");
    }
}

}  // namespace App
