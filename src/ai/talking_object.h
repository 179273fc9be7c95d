// The NPC's voice: phrase sets by kind, each played by chance, then a
// silence that grows with the clip played.
#pragma once

#include "ai/base_npc.h"
#include "platform/audio.h"
#include "platform/engine.h"

#include <memory>
#include <string>
#include <vector>

struct Phrase {
    PhraseType Type = PhraseType::Greeting;
    // Clip names of the content's clip table.
    std::vector<std::string> Clips;
    float ChanceToProc = 1;

    void Fields(Engine::FieldVisitor& v) {
        v.Field("Type", Type);
        v.Field("Clips", Clips);
        v.Field("ChanceToProc", ChanceToProc);
    }
};

class TalkingObject : public Engine::Component {
public:
    static constexpr float SuccessfulPhraseCooldownCounter = 2;

    std::vector<Phrase> Phrases;

    void Awake() override;
    void Fields(Engine::FieldVisitor& v) override;

    // A calm NPC greets the player; a pedestrian, fighter or controller-less one does not.
    bool IsGreetingAvaible();
    void TalkPhraseOfType(PhraseType type);

    float NextAvaibleTalkTime() const { return nextAvaibleTalkTime; }

private:
    BaseNPC* ParentNPC();

    float nextAvaibleTalkTime = 0;
    Engine::Ref<Engine::AudioSource> audioSource;
    Engine::Ref<BaseNPC> parentNPC;
    // The clips of each phrase, resolved once; a missing one stays null.
    std::vector<std::vector<std::shared_ptr<Engine::AudioClip>>> clips;
};
