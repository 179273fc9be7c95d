// The preview room's manager as far as the shop's selection drives it: the
// dummy stands at the anchor of the item's dummy preset, the camera glides to
// the anchor of its camera preset, and an item shown by its own model (not a
// weapon, garment or ability, which the dummy wears) stands at the anchor of
// its item preset.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"
#include "ui/preview_types.h"

#include <vector>

namespace Game::Items {
class GameItem;
}

namespace Game::Shop {

class ShopItem;

struct CamPositionToTransform {
    PreviewCameraPositions CamPosition = PreviewCameraPositions::Weaponry;
    Engine::Ref<Engine::Transform> CamTransform;
    void Fields(Engine::FieldVisitor& v) {
        v.Field("CamPosition", CamPosition);
        v.Field("CamTransform", CamTransform);
    }
};

struct DummyPositionToTransform {
    PreviewDummyPositions DummyPosition = PreviewDummyPositions::None;
    Engine::Ref<Engine::Transform> DummyTransform;
    void Fields(Engine::FieldVisitor& v) {
        v.Field("DummyPosition", DummyPosition);
        v.Field("DummyTransform", DummyTransform);
    }
};

struct ItemPositionToTransform {
    PreviewItemPositions ItemPosition = PreviewItemPositions::None;
    Engine::Ref<Engine::Transform> ItemTransform;
    void Fields(Engine::FieldVisitor& v) {
        v.Field("ItemPosition", ItemPosition);
        v.Field("ItemTransform", ItemTransform);
    }
};

class PreviewManager : public Engine::Component, public GlobalComponent::Singleton<PreviewManager> {
public:
    Engine::Ref<Engine::Transform> PreviewDummy;
    Engine::Ref<Engine::Transform> PreviewCamera;
    float CameraLerpMult = 5;
    std::vector<CamPositionToTransform> CamPositions;
    std::vector<DummyPositionToTransform> DummyPositions;
    std::vector<ItemPositionToTransform> ItemPositions;

    Engine::Ref<Engine::GameObject> currentPreviewObject;
    Engine::Ref<Engine::Transform> cameraTargetTransform;
    bool needToMove = false;
    float currentAddCameraDistance = 0;
    PreviewAnimType currentPreviewAnim = PreviewAnimType::None;

    static PreviewManager* Instance() { return InstanceOrNull(); }

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override { ForceInstance(this); }
    void Update() override;

    // With showOrigin the dummy shows the player's own look, without the item.
    void ShowItem(ShopItem* shopItem, bool showOrigin);
    void MoveCameraTo(PreviewCameraPositions position, float addDistance);

private:
    void ShowDefaultPreview(Items::GameItem* item);
    void MoveCamera(float dt);
};

}  // namespace Game::Shop
