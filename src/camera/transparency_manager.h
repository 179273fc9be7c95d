// See-through occluders: objects the camera collision reports as in the way
// fade to half opacity and fade back shortly after the reports stop. The
// opacity is the alpha of the shared material of the object's mesh renderer,
// so every object on one material fades with it: entries on one material
// move it once a frame, a later entry takes its unfaded alpha from the one
// already fading it, and whatever is still faded gets its alpha back when
// the manager goes (quit, scene unload) or the object does.
#pragma once

#include "platform/engine.h"

#include <memory>
#include <vector>

namespace Engine {
class Material;
}

namespace Game::Character {

class TransparencyManager : public Engine::Component {
public:
    struct TransObject {
        float originalAlpha = 1;
        bool fadeIn = true;
        float fadeoutTimer = 0;
        float fadeVelocity = 0;  // each object's own smoothing speed
    };
    struct Entry {
        Engine::Ref<Engine::GameObject> object;
        std::shared_ptr<Engine::Material> material;
        TransObject state;
    };

    // The registered one; else one made on the camera root's child "TransparencyManager".
    static TransparencyManager* Instance();
    static TransparencyManager* Existing();

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Update() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

    // The object is in the way now.
    void UpdateObject(Engine::GameObject* object);
    // 1 without a mesh renderer or material; writing needs both.
    static float GetAlpha(const Engine::GameObject* object);
    static void SetAlpha(const Engine::GameObject* object, float alpha);

    const std::vector<Entry>& Objects() const { return objects; }
    const Entry* Find(const Engine::GameObject* object) const;

    static constexpr float fadeoutTimerMax = 0.1f;
    // Closer than this to its unfaded alpha, a fade back ends on that alpha exactly.
    static constexpr float FadeEndTolerance = 1e-4f;

    float TransparencyMax = 0.5f;
    float TransparencyFadeOut = 0.2f;
    float TransparencyFadeIn = 0.1f;
    std::vector<Entry> objects;  // in registration order

private:
    void RestoreAll();
    bool Shared(const Engine::Material* material, size_t except) const;
    std::vector<const Engine::Material*> moved_;
};

}  // namespace Game::Character
