// The mini-map: a north-up map of the city in a corner of the HUD that opens
// to full screen. A dedicated orthographic camera looks straight down on a
// textured plane and on the icons of marked objects, all on the "MiniMap"
// layer, and follows its target (the hero, or the car he drives). On the full
// map the player scrolls, pinch-zooms, taps a mark and long-presses to put
// down a user mark. A game mode can cut the signal, which blanks the map and
// switches the screen marks off.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"
#include "platform/rendering.h"

#include <string>

class MarkForMiniMap;

// The interface types stay declared only: the interface header's text element
// shares its name with the text formats' namespace, and the map is read by
// code that formats text.
namespace Engine {
class Image;
class RectTransform;
struct RaycastHit;
}  // namespace Engine

class MiniMap : public Engine::Component, public Game::GlobalComponent::Singleton<MiniMap> {
public:
    // The map layer's number, -1 until the layer named MiniMapLayerName is looked up.
    static inline int miniMapLayerNumber = -1;
    static constexpr const char* MiniMapLayerName = "MiniMap";

    // What the map follows; the game camera whose heading the view cone shows.
    Engine::Ref<Engine::GameObject> Target;
    Engine::Ref<Engine::GameObject> GameCamera;
    Engine::Ref<Engine::Camera> MiniMapCamera;
    // The map plane's area in the world: its size and centre place the plane.
    Engine::Ref<Engine::RectTransform> WorldSpace;
    // The player arrow and the view cone on the small map.
    Engine::Ref<Engine::Image> PlayerIcon;
    Engine::Ref<Engine::Image> VisibleAreaImage;
    // Half-heights of the camera's view, in world units.
    float MiniMapOrthographicSize = 120;
    float FullMapOrthographicSize = 550;
    Engine::Ref<Engine::Image> m_NoSignalPanel;
    float ScrollSpeed = 2;
    float ZoomSpeed = 10;
    float MinOrthographicSize = 250;
    float MaxOrthographicSize = 1600;
    // The user's mark on the map, and the player's icon on the full map.
    Engine::Ref<Engine::GameObject> UserMark;
    Engine::Ref<Engine::GameObject> PlayerMark;
    // The map picture (a texture resource) and the plane's material and colours.
    std::string MapTexture;
    Engine::Vector2 MapTextureResolution{1024, 1024};
    Engine::Color tintColor{1, 1, 1, 0.9f};
    Engine::Color specularColor{1, 1, 1, 0.9f};
    Engine::Color emessiveColor{0, 0, 0, 0.9f};
    Engine::Ref<Engine::MaterialAsset> mapMaterial;
    bool IsFullScreen = false;

    // Raised with the new value when the signal is lost or comes back.
    Engine::Event<bool> OnChangeSignal;

    static constexpr float AdditionalBorderSize = 1000;
    static constexpr const char* HorizontalScrollAxis = "Horizontal_Map";
    static constexpr const char* VerticalScrollAxis = "Vertical_Map";
    static constexpr const char* ZoomAxis = "MapZoom";
    static constexpr const char* ShaderSpecularColorPropertyName = "_SpecColor";
    static constexpr const char* ShaderEmissionPropertyName = "_Emission";

    // Found by a scene search on first use and kept.
    static MiniMap* Instance() { return InstanceOrFind(); }

    void Awake() override;
    void Start() override;
    void Update() override;
    void Fields(Engine::FieldVisitor& v) override;

    bool HasSignal() const { return m_hasSignal; }
    // Acts only on a change.
    void SetHasSignal(bool hasSignal);

    // The full-map buttons, the metro and the shop opening.
    void ChangeMapSize(bool fullScreen);
    void SetTarget(Engine::GameObject* target) { Target = target; }
    // Back to the player's object (the player left a vehicle).
    void ResetTarget();
    // What the map follows this frame: the target, or the car the hero drives
    // when the target is the hero himself.
    Engine::GameObject* CurrentTarget() const;

    // Casts straight down from the map camera moved by the world offset: the
    // user mark goes to the point hit, or the mark tapped reacts.
    void LocateUserMark(Engine::Vector3 offset);
    void MarkOnClick(Engine::Vector3 offset);

    // The plane the map is drawn on, none before the map is created.
    Engine::GameObject* MapPlane() const { return plane.Get(); }
    // The largest camera size on the full map: half the plane's width plus the border.
    float LargestSize() const;
    Engine::Vector3 WorldSpaceCentre() const;

private:
    void BuildPlane();
    void FullMapControl();
    bool CastDown(Engine::Vector3 offset, Engine::RaycastHit& hit) const;
    Engine::GameObject* HeadingSource() const;

    bool m_hasSignal = true;
    Engine::Ref<Engine::GameObject> plane;
    Engine::Ref<Engine::GameObject> gameCameraFound;
};

// On a clickable map icon: the tap reaches its mark.
class MarkButton : public Engine::Component {
public:
    Engine::Ref<MarkForMiniMap> mark;

    void Init(MarkForMiniMap* m);
    void OnMarkClick();
};

// Marks the map plane's rectangle; the colour is the editor's outline.
class WorldSpaceForMiniMap : public Engine::Component {
public:
    Engine::Color GizmoColor{1, 1, 1, 0.75f};
    void Fields(Engine::FieldVisitor& v) override { v.Field("GizmoColor", GizmoColor); }
};

// The legend panel's marker.
class MapLegendManager : public Engine::Component {};

// The designers' tool that renders the map picture.
class SnapShotForMiniMap : public Engine::Component {
public:
    Engine::Ref<Engine::Camera> SnapshotCamera;
    Engine::Vector2 Resolution{1024, 1024};

    void Fields(Engine::FieldVisitor& v) override;
    // Puts the snapshot camera over the centre of the map plane, wide enough
    // for the whole plane; raises "Not find world space!" without a plane.
    void CreateNewMinimapSnapshot(Engine::Vector2 size);
    // Renders the camera and writes the picture as "Assets/newMap.png" under
    // the application's data folder; returns the file's path.
    std::string TakeSnapshot();
    // "<data folder>/Prefabs/Managers/MiniMap/Resources/MapSnapshot_<scene>_<w>x<h>_<time>.png".
    std::string SnapshotName() const;
};
