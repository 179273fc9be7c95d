// Rendering as state only: nothing is drawn headless, but cameras answer the
// projection questions the game asks (screen rays, world <-> screen and
// viewport points, frustum planes), and fog, quality levels, renderers,
// materials, particles, lines, trails, lights and projectors keep the values
// the game sets so that tests can read them.
//
// Quality levels come from the world settings' "quality" table
// (docs/content.md); without it there are ten levels "Level 0" .. "Level 9"
// and no values.
#pragma once

#include "platform/engine.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Engine {

// ---------------------------------------------------------------- screen

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

struct Screen {
    static int Width();
    static int Height();
    static float Dpi();
    static ScreenOrientation Orientation() { return orientation_; }
    static void SetOrientation(ScreenOrientation o) { orientation_ = o; }

private:
    static inline ScreenOrientation orientation_ = ScreenOrientation::LandscapeLeft;
};

// ---------------------------------------------------------------- materials

struct Shader {
    std::string name;
    bool isSupported = true;
    // Every name resolves, to one shader per name ("Diffuse", "UI/Default"):
    // headless there is nothing a shader could fail on. Null for no name.
    static std::shared_ptr<Shader> Find(std::string_view name);
    static int PropertyToID(std::string_view name);
};

// Rows from the top, 4 bytes (R, G, B, A) per pixel.
struct RenderTexture {
    int width = 0, height = 0;
    std::string lastCopiedFrom;  // what the last copy into it came through
    std::vector<uint8_t> rgba;   // what the last camera render left, when any
};

struct Texture {
    std::string name;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows from the top; empty when only the size is known

    // "resources/<name>.png" by its size; null when missing or not a PNG.
    static std::shared_ptr<Texture> Load(std::string_view name);
    // Decodes PNG bytes (a download) into this texture; false, and the texture
    // unchanged, for bytes that are not a usable image.
    bool LoadImage(std::span<const uint8_t> png);
    // Takes the size and pixels of a rendered texture.
    void ReadPixels(const RenderTexture& source);
    // An 8-bit RGBA PNG file of the pixels; false without pixels or on failure.
    bool WritePng(const std::string& path) const;
};

// A property bag. Properties are keyed by the id of their name.
class Material {
public:
    explicit Material(std::shared_ptr<Shader> shader);
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;

    std::string name;
    const std::shared_ptr<Shader>& GetShader() const { return shader_; }
    void SetShader(std::shared_ptr<Shader> s) { shader_ = std::move(s); }

    // "_Color".
    Color GetColor() const { return GetColor("_Color"); }
    void SetColor(Color c) { SetColor("_Color", c); }

    bool HasProperty(std::string_view n) const { return HasProperty(Shader::PropertyToID(n)); }
    bool HasProperty(int id) const;
    float GetFloat(std::string_view n) const { return GetFloat(Shader::PropertyToID(n)); }
    float GetFloat(int id) const;
    void SetFloat(std::string_view n, float v) { SetFloat(Shader::PropertyToID(n), v); }
    void SetFloat(int id, float v) { floats_[id] = v; }
    Color GetColor(std::string_view n) const { return GetColor(Shader::PropertyToID(n)); }
    Color GetColor(int id) const;
    void SetColor(std::string_view n, Color c) { SetColor(Shader::PropertyToID(n), c); }
    void SetColor(int id, Color c) { colors_[id] = c; }
    Vector4 GetVector(std::string_view n) const { return GetVector(Shader::PropertyToID(n)); }
    Vector4 GetVector(int id) const;
    void SetVector(std::string_view n, Vector4 v) { SetVector(Shader::PropertyToID(n), v); }
    void SetVector(int id, Vector4 v) { vectors_[id] = v; }
    std::shared_ptr<Texture> GetTexture(std::string_view n) const;
    void SetTexture(std::string_view n, std::shared_ptr<Texture> t) {
        textures_[Shader::PropertyToID(n)] = std::move(t);
    }
    Vector2 GetTextureOffset(std::string_view n) const;
    void SetTextureOffset(std::string_view n, Vector2 v) { offsets_[Shader::PropertyToID(n)] = v; }
    Vector2 GetTextureScale(std::string_view n) const;
    void SetTextureScale(std::string_view n, Vector2 v) { scales_[Shader::PropertyToID(n)] = v; }

    void EnableKeyword(const std::string& k) { keywords_.insert(k); }
    void DisableKeyword(const std::string& k) { keywords_.erase(k); }
    bool IsKeywordEnabled(const std::string& k) const { return keywords_.count(k) > 0; }

    // Headless a destroyed material only says so; its holders drop it.
    void Destroy() { destroyed_ = true; }
    bool Destroyed() const { return destroyed_; }

private:
    bool destroyed_ = false;
    std::shared_ptr<Shader> shader_;
    std::unordered_map<int, float> floats_;
    std::unordered_map<int, Color> colors_;
    std::unordered_map<int, Vector4> vectors_;
    std::unordered_map<int, std::shared_ptr<Texture>> textures_;
    std::unordered_map<int, Vector2> offsets_, scales_;
    std::unordered_set<std::string> keywords_;
};

// A material made in content: a data asset that renderers name ("@Glass"), so
// every renderer that names it shares one material, as a material asset is
// shared. Fields: "shader" (a name, "Standard" when omitted) and "color".
class MaterialAsset final : public Asset {
public:
    const char* KindName() const override { return "Material"; }
    void Fields(FieldVisitor& v) override;
    // The shared material, made at the first use from the asset's fields.
    const std::shared_ptr<Engine::Material>& Get();

    std::string shader = "Standard";
    Color color = Color::White();

private:
    std::shared_ptr<Engine::Material> material_;
};

// ---------------------------------------------------------------- settings

enum class FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 };

struct RenderSettings {
    static inline bool fog = false;
    static inline FogMode fogMode = FogMode::Linear;
    static inline Color fogColor = Color::Gray();
    static inline float fogStartDistance = 0;
    static inline float fogEndDistance = 300;
    static inline float fogDensity = 0.01f;
    // A sky material is always there, so its "_Rotation" can be turned.
    static std::shared_ptr<Material> DefaultSkybox();
    static inline std::shared_ptr<Material> skybox = DefaultSkybox();
    static void Reset();
};

struct QualitySettings {
    static const std::vector<std::string>& Names();
    static int GetQualityLevel();
    static void SetQualityLevel(int level);
    // A per-level value of the current level; the fallback when not given.
    static float Value(std::string_view key, float fallback = 0);
};

// ---------------------------------------------------------------- camera

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

// Components that filter a camera's finished image implement this.
class ImageFilter {
public:
    virtual ~ImageFilter() = default;
    virtual void OnRenderImage(RenderTexture& source, RenderTexture& destination) = 0;
};

struct Graphics {
    // A full-screen copy, through a material or straight (pass-through headless).
    static void Blit(const RenderTexture& source, RenderTexture& destination, const Material* material = nullptr);
};

class Camera : public Component {
public:
    const char* KindName() const override { return "Camera"; }
    void Fields(FieldVisitor& v) override;

    // The first enabled camera, on an active object, tagged "MainCamera".
    static Camera* Main();
    static std::vector<Camera*> AllCameras();

    float FieldOfView() const { return fieldOfView_; }
    void SetFieldOfView(float f) { fieldOfView_ = f; }
    bool Orthographic() const { return orthographic_; }
    void SetOrthographic(bool o) { orthographic_ = o; }
    float OrthographicSize() const { return orthographicSize_; }
    void SetOrthographicSize(float s) { orthographicSize_ = s; }
    float NearClipPlane() const { return near_; }
    void SetNearClipPlane(float n) { near_ = n; }
    float FarClipPlane() const { return far_; }
    void SetFarClipPlane(float f) { far_ = f; }
    float Depth() const { return depth_; }
    void SetDepth(float d) { depth_ = d; }
    int CullingMask() const { return cullingMask_; }
    void SetCullingMask(int m) { cullingMask_ = m; }
    CameraClearFlags ClearFlags() const { return clearFlags_; }
    void SetClearFlags(CameraClearFlags f) { clearFlags_ = f; }
    Color BackgroundColor() const { return background_; }
    void SetBackgroundColor(Color c) { background_ = c; }
    int PixelWidth() const { return target_ ? target_->width : Screen::Width(); }
    int PixelHeight() const { return target_ ? target_->height : Screen::Height(); }
    float Aspect() const;

    Matrix4x4 WorldToCameraMatrix() const;
    Matrix4x4 ProjectionMatrix() const;

    // Screen points in pixels from the bottom left; viewport points 0..1; z
    // is the distance along the camera's forward axis (negative behind).
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    // From the near plane, through the point.
    Ray ViewportPointToRay(Vector3 viewport) const;
    Ray ScreenPointToRay(Vector3 screen) const;
    std::array<Plane, 6> FrustumPlanes() const;

    // Where renders go; null: the screen.
    const std::shared_ptr<RenderTexture>& TargetTexture() const { return target_; }
    void SetTargetTexture(std::shared_ptr<RenderTexture> t) { target_ = std::move(t); }
    // A one-off render: runs the image filters on the camera's object over a
    // frame of the target's size (the camera's pixel size without one), cleared
    // to the background colour, and leaves it in the target; counted.
    void Render();
    int RenderCount() const { return renders_; }

private:
    float fieldOfView_ = 60, orthographicSize_ = 5, near_ = 0.3f, far_ = 1000, depth_ = 0;
    bool orthographic_ = false;
    int cullingMask_ = -1;
    CameraClearFlags clearFlags_ = CameraClearFlags::Skybox;
    Color background_ = Color::Black();
    int renders_ = 0;
    std::shared_ptr<RenderTexture> target_;
};

// ---------------------------------------------------------------- renderers

class Renderer : public Component {
public:
    const char* KindName() const override { return "Renderer"; }
    // "material": a MaterialAsset ("@Name") whose material becomes the first
    // shared material when the renderer awakes without one.
    void Fields(FieldVisitor& v) override;
    void Awake() override;
    // Centred on the object, of the designer's size.
    Bounds WorldBounds() const;
    void SetSize(Vector3 s) { size_ = s; }
    // The shared materials; Material() gives this renderer its own copy of the first.
    const std::vector<std::shared_ptr<Engine::Material>>& SharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Engine::Material>> m) {
        materials_ = std::move(m);
        ownCopy_ = false;
    }
    std::shared_ptr<Engine::Material> SharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }
    void SetSharedMaterial(std::shared_ptr<Engine::Material> m);
    std::shared_ptr<Engine::Material> Material();
    void SetMaterial(std::shared_ptr<Engine::Material> m) { SetSharedMaterial(std::move(m)); }
    bool ShadowCasting() const { return shadows_; }
    void SetShadowCasting(bool v) { shadows_ = v; }

private:
    std::vector<std::shared_ptr<Engine::Material>> materials_;
    Ref<MaterialAsset> materialAsset_;
    Vector3 size_ = Vector3::One();
    bool ownCopy_ = false;
    bool shadows_ = true;
};

class MeshRenderer : public Renderer {
public:
    const char* KindName() const override { return "MeshRenderer"; }
};
class SkinnedMeshRenderer : public Renderer {
public:
    const char* KindName() const override { return "SkinnedMeshRenderer"; }
    std::string mesh;
    bool updateWhenOffscreen = false, motionVectors = true, useLightProbes = true;
};
class SpriteRenderer : public Renderer {
public:
    const char* KindName() const override { return "SpriteRenderer"; }
    std::string sprite;
    Color color = Color::White();
};

class LineRenderer : public Renderer {
public:
    const char* KindName() const override { return "LineRenderer"; }
    int PositionCount() const { return static_cast<int>(points_.size()); }
    void SetPositionCount(int n) { points_.resize(n < 0 ? 0 : static_cast<size_t>(n)); }
    void SetPosition(int index, Vector3 p);
    Vector3 GetPosition(int index) const;
    void SetPositions(const std::vector<Vector3>& p) { points_ = p; }
    bool UseWorldSpace() const { return worldSpace_; }
    void SetUseWorldSpace(bool w) { worldSpace_ = w; }

private:
    std::vector<Vector3> points_;
    bool worldSpace_ = true;
};

class TrailRenderer : public Renderer {
public:
    const char* KindName() const override { return "TrailRenderer"; }
    bool Emitting() const { return emitting_; }
    void SetEmitting(bool e) { emitting_ = e; }
    void Clear() { ++clears_; }
    int ClearCount() const { return clears_; }

private:
    bool emitting_ = true;
    int clears_ = 0;
};

// ---------------------------------------------------------------- particles

enum class ParticleSystemStopBehavior { StopEmittingAndClear, StopEmitting };

struct EmitParams {
    std::optional<Vector3> position;
    std::optional<Vector3> velocity;
};

class ParticleSystem : public Component {
public:
    const char* KindName() const override { return "ParticleSystem"; }
    void Fields(FieldVisitor& v) override;
    void OnEnable() override;

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true,
              ParticleSystemStopBehavior behaviour = ParticleSystemStopBehavior::StopEmitting);
    void Clear(bool withChildren = true);
    void Emit(int count);
    void Emit(const EmitParams& params, int count);
    bool IsPlaying() const { return playing_; }
    bool EmissionEnabled() const { return emission_; }
    void SetEmissionEnabled(bool e) { emission_ = e; }
    // Headless, particles live until cleared.
    int ParticleCount() const { return count_; }
    int PlayCount() const { return plays_; }
    int EmittedTotal() const { return emitted_; }
    const EmitParams& LastEmit() const { return lastEmit_; }

private:
    std::vector<ParticleSystem*> Affected(bool withChildren);
    bool playOnAwake_ = true, emission_ = true, playing_ = false;
    int count_ = 0, plays_ = 0, emitted_ = 0;
    EmitParams lastEmit_;
};

// ---------------------------------------------------------------- lights and projectors

enum class LightType { Spot, Directional, Point };

class Light : public Component {
public:
    const char* KindName() const override { return "Light"; }
    void Fields(FieldVisitor& v) override;
    LightType type = LightType::Point;
    float intensity = 1;
    float range = 10;
    Color color = Color::White();
};

class Projector : public Component {
public:
    const char* KindName() const override { return "Projector"; }
    void Fields(FieldVisitor& v) override;
    float fieldOfView = 60;
    std::shared_ptr<Engine::Material> material;
};

}  // namespace Engine
