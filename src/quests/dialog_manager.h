// Dialogs: named lists of lines, each spoken by an actor, read from the JSON
// text the quest assets carry. One dialog is shown at a time; the others wait
// in a queue, and a dialog whose name is already queued is dropped.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

#include <string>
#include <string_view>
#include <vector>

namespace Game::DialogSystem {

struct Dialog {
    static constexpr const char* ZarpoTypeName = "Game.DialogSystem.Dialog";

    struct DialogReplica {
        static constexpr const char* ZarpoTypeName = "Game.DialogSystem.Dialog+DialogReplica";
        std::string Actor;
        std::string Replica;

        template <class F>
        void ZarpoMembers(F& f) {
            f.Field("Actor", Actor);
            f.Field("Replica", Replica);
        }
    };

    std::string DialogName;
    bool SaveDialog = false;
    std::vector<DialogReplica> Replics;

    template <class F>
    void ZarpoMembers(F& f) {
        f.Field("DialogName", DialogName);
        f.Field("SaveDialog", SaveDialog);
        f.Field("Replics", Replics);
    }
};

class DialogManager : public Engine::Component, public GlobalComponent::Singleton<DialogManager> {
public:
    static DialogManager& Instance() { return RequireInstance("DialogController is not initialized"); }

    void Awake() override { ForceInstance(this); }

    // Reads a Dialog from the JSON text and starts it; text that is no dialog
    // is an error of the caller's data.
    void StartDialog(std::string_view jsonFileText);
    // Queued unless a queued dialog has the same name; the first queued is the one shown.
    void StartDialog(const Dialog& dialog);

    const std::vector<Dialog>& Queue() const { return queue; }

private:
    std::vector<Dialog> queue;
};

}  // namespace Game::DialogSystem
