/*
 * Resolves the clip names of each phrase set once in Awake, then plays them on request.
 * TalkPhraseOfType takes the first set of the wanted kind, picks one of its clips at random and
 * rolls the chance to play it. Either way the roll starts a silence during which further requests
 * are ignored.
 */
#include "ai/talking_object.h"

#include "platform/physics.h"

void TalkingObject::Fields(Engine::FieldVisitor& v) { v.Field("Phrases", Phrases); }

void TalkingObject::Awake() {
    audioSource = GetComponent<Engine::AudioSource>();
    if (Engine::Transform* source = transform().Find("Source"))
        if (auto* sphere = source->GetGameObject()->GetComponent<Engine::SphereCollider>()) sphere->SetIsTrigger(true);
    // Kept index for index with Phrases, since TalkPhraseOfType uses one index for both.
    clips.clear();
    clips.reserve(Phrases.size());
    for (const Phrase& phrase : Phrases) {
        auto& resolved = clips.emplace_back();
        for (const std::string& name : phrase.Clips) resolved.push_back(Engine::AudioClip::Find(name));
    }
}

BaseNPC* TalkingObject::ParentNPC() {
    // Searched again on each call until a parent is found, then remembered.
    if (!parentNPC) parentNPC = GetComponentInParent<BaseNPC>();
    return parentNPC.Get();
}

bool TalkingObject::IsGreetingAvaible() {
    BaseNPC* npc = ParentNPC();
    return npc && npc->CurrentControllerType() == BaseNPC::NPCControllerType::Simple;
}

void TalkingObject::TalkPhraseOfType(PhraseType type) {
    float now = Engine::Time::TimeSinceStart();
    if (now < nextAvaibleTalkTime) return;
    size_t index = 0;
    while (index < Phrases.size() && Phrases[index].Type != type) ++index;
    if (index == Phrases.size() || index >= clips.size() || clips[index].empty()) return;
    const auto& choice = clips[index];
    const std::shared_ptr<Engine::AudioClip>& clip =
        choice[static_cast<size_t>(Engine::Random::Range(0, static_cast<int>(choice.size())))];
    // An unresolved clip starts no silence, so the next request may try again at once.
    if (!clip) return;
    float silence = clip->length;
    if (Engine::Random::Value() <= Phrases[index].ChanceToProc) {
        if (Engine::AudioSource* source = audioSource.Get()) source->PlayOneShot(clip);
        silence *= SuccessfulPhraseCooldownCounter;
    }
    // With a 3 s clip at time 10, a played phrase blocks talk until 16 and a failed roll until 13.
    nextAvaibleTalkTime = now + silence;
}

ENGINE_REGISTER(TalkingObject, {});
