/*
 * Checks camera projection, material and shader state, particles, quality levels and texture
 * loading. Camera tests share a fixture with a shifted, turned camera, so mistakes in axes or
 * rotation are not hidden by symmetry. The two content fixtures write a small folder to disk
 * inside Settings() and return its path as the content folder, and their tests then read it
 * through the engine. The RenderingStateTest cases do without a fixture and keep a Runtime of
 * their own alive while they use the static interfaces.
 */
#include "platform/rendering.h"
#include "platform/storage.h"
#include "platform/web.h"
#include "support/engine_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Engine;

namespace {

class CameraTest : public TestSupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Fixes the pixel space for the tests that use the screen: its centre is (960, 540).
        Storage::SetScreenSize(1920, 1080);
        go = Make("Cam");
        go->SetTag("MainCamera");
        go->transform().SetPosition({1, 2, -10});
        // Pitch and yaw are both non-zero, so every world axis contributes to the view.
        go->transform().SetEulerAngles({10, 30, 0});
        cam = go->AddComponent<Camera>();
    }
    GameObject* go = nullptr;
    Camera* cam = nullptr;
};

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(CameraTest, WorldToScreenRoundTripsForBothProjections) {
    for (bool ortho : {false, true}) {
        cam->SetOrthographic(ortho);
        for (Vector3 p : {Vector3{0, 0, 0}, Vector3{3, -1, 5}, Vector3{-4, 6, 20}}) {
            // The returned z is the depth. The way back needs it, because x and y alone name a
            // whole line of points.
            Vector3 s = cam->WorldToScreenPoint(p);
            ExpectNear(cam->ScreenToWorldPoint(s), p);
        }
    }
}

TEST_F(CameraTest, ScreenRayPassesThroughTheProjectedPoint) {
    Vector3 target{3, -1, 5};
    for (bool ortho : {false, true}) {
        cam->SetOrthographic(ortho);
        Vector3 s = cam->WorldToScreenPoint(target);
        Ray ray = cam->ScreenPointToRay(s);
        Vector3 toTarget = target - ray.origin;
        // Length of the target's offset along the ray, taking the direction as unit length. The
        // point at that distance is the closest one on the line, so it equals the target only if
        // the line runs through it.
        float along = Vector3::Dot(toTarget, ray.direction);
        ExpectNear(ray.GetPoint(along), target);
        // Rules out a ray pointing the opposite way, which the distance check alone would accept.
        EXPECT_GT(along, 0);
    }
    // The screen centre looks straight ahead.
    Ray centre = cam->ScreenPointToRay({960, 540, 0});
    // The camera is still orthographic here, left so by the loop's last pass.
    ExpectNear(centre.direction, go->transform().Forward(), 1e-4f);
}

TEST_F(CameraTest, ViewportDepthIsNegativeBehindAndFrustumContainsWhatIsSeen) {
    Vector3 ahead = go->transform().Position() + go->transform().Forward() * 10;
    Vector3 behind = go->transform().Position() - go->transform().Forward() * 10;
    EXPECT_NEAR(cam->WorldToViewportPoint(ahead).z, 10, 1e-3f);
    EXPECT_LT(cam->WorldToViewportPoint(behind).z, 0);
    auto planes = cam->FrustumPlanes();
    // The planes face inward, so a visible point is on the positive side of each one.
    for (auto& pl : planes) EXPECT_TRUE(pl.GetSide(ahead));
    bool outside = false;
    // One failing plane is enough to put the point outside; the others may still have it on their
    // positive side.
    for (auto& pl : planes) outside |= !pl.GetSide(behind);
    EXPECT_TRUE(outside);
}

TEST_F(CameraTest, MainIsTheFirstEnabledTaggedCamera) {
    EXPECT_EQ(Camera::Main(), cam);
    auto* other = Make("Other");
    other->SetTag("MainCamera");
    auto* second = other->AddComponent<Camera>();
    // Disabling the component alone takes the camera out of the choice, although its object stays
    // active and tagged.
    cam->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), second);
    // The second camera drops out the other way, through its object, and with no candidate left
    // the result is null.
    other->SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
}

TEST_F(CameraTest, ViewRenderedToATextureIsWrittenAsAReadablePng) {
    auto target = std::make_shared<RenderTexture>(RenderTexture{8, 4, {}, {}});
    cam->SetTargetTexture(target);
    cam->SetClearFlags(CameraClearFlags::SolidColor);
    cam->SetBackgroundColor(Color{0, 0.5f, 1, 1});
    // Pixel size follows the target texture and no longer the 1920-wide screen.
    EXPECT_EQ(cam->PixelWidth(), 8);
    cam->Render();
    Texture snapshot;
    EXPECT_FALSE(snapshot.WritePng(DataFolder() + "/empty.png"));  // no pixels yet
    // Copies the rendered pixels into the texture, which is what lets the same WritePng call
    // succeed below.
    snapshot.ReadPixels(*target);
    const std::string path = DataFolder() + "/MapSnapshot.png";
    ASSERT_TRUE(snapshot.WritePng(path));

    auto bytes = Storage::ReadAllBytes(path);
    ASSERT_TRUE(bytes);
    ImageData image;
    std::string error;
    ASSERT_TRUE(DecodePng(*bytes, image, error)) << error;
    EXPECT_EQ(image.width, 8);
    EXPECT_EQ(image.height, 4);
    EXPECT_EQ(image.rgba[0], 0);
    // 0.5 * 255 is 127.5, which rounds up to 128.
    EXPECT_EQ(image.rgba[1], 128);
    EXPECT_EQ(image.rgba[2], 255);
    // The 8 x 4 image has 32 pixels, so this is the alpha of the last one, byte 127 of 128. With
    // the first pixel it shows that the clear reached both ends.
    EXPECT_EQ(image.rgba[4 * 31 + 3], 255);
}

TEST(RenderingStateTest, ShadersKeywordsDestroyedMaterialsAndTheSky) {
    Runtime rt;
    auto diffuse = Shader::Find("Diffuse");
    ASSERT_NE(diffuse, nullptr);
    // Compares pointers: a repeated lookup must return the same shader object, not an equal one.
    EXPECT_EQ(Shader::Find("Diffuse"), diffuse);
    EXPECT_NE(Shader::Find("PostEffect/Drawing_Crosshatch"), diffuse);
    EXPECT_TRUE(Shader::Find("UI/Default")->isSupported);
    EXPECT_EQ(Shader::Find(""), nullptr);

    auto m = std::make_shared<Material>(Shader::Find("UISprite/Shine"));
    // A material built from a shader takes over the shader's name.
    EXPECT_EQ(m->name, "UISprite/Shine");
    m->EnableKeyword("PIXELSNAP_ON");
    EXPECT_TRUE(m->IsKeywordEnabled("PIXELSNAP_ON"));
    m->DisableKeyword("PIXELSNAP_ON");
    EXPECT_FALSE(m->IsKeywordEnabled("PIXELSNAP_ON"));
    m->Destroy();
    // Destroy only marks the material; the shared pointer keeps the object alive, so it can still
    // be asked.
    EXPECT_TRUE(m->Destroyed());

    ASSERT_NE(RenderSettings::skybox, nullptr);
    RenderSettings::skybox->SetFloat("_Rotation", 35);
    EXPECT_FLOAT_EQ(RenderSettings::skybox->GetFloat("_Rotation"), 35);
    RenderSettings::Reset();
    // Read through the static again after the reset, since a pointer kept from before might refer
    // to the old material.
    EXPECT_FLOAT_EQ(RenderSettings::skybox->GetFloat("_Rotation"), 0);
}

TEST(RenderingStateTest, MaterialsParticlesAndQuality) {
    Runtime rt;
    auto shared = std::make_shared<Material>(Shader::Find("Diffuse"));
    shared->SetColor(Color{1, 0, 0, 1});
    auto* r = GameObject::Create("Box")->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(shared);
    // Material() gives the renderer a copy of its own, so the shared red stays at 1. Later calls
    // return that same copy, as the alpha of 0.5 shows.
    r->Material()->SetColor(Color{0, 1, 0, 0.5f});
    EXPECT_EQ(shared->GetColor().r, 1);
    EXPECT_FLOAT_EQ(r->Material()->GetColor().a, 0.5f);
    // A property that was never set reads as 0.
    EXPECT_FLOAT_EQ(r->Material()->GetFloat("_Progress"), 0);

    auto* root = GameObject::Create("Fx");
    auto* fx = root->AddComponent<ParticleSystem>();
    auto* child = GameObject::Create("Sparks", &root->transform())->AddComponent<ParticleSystem>();
    fx->Stop();
    // Stop and Play on the parent's system reach the systems of child objects too.
    EXPECT_FALSE(child->IsPlaying());
    fx->Play();
    EXPECT_TRUE(child->IsPlaying());
    fx->Emit(5);
    fx->Emit(3);
    // Emit adds to what is alive: 5 + 3 = 8. No time passes between the calls, so no particle
    // expires.
    EXPECT_EQ(fx->ParticleCount(), 8);
    fx->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(fx->ParticleCount(), 0);
    // Clearing removes the live particles but leaves the running total of emitted ones.
    EXPECT_EQ(fx->EmittedTotal(), 8);

    EXPECT_GE(QualitySettings::Names().size(), 10u);
    QualitySettings::SetQualityLevel(42);
    // A level past the end is clamped to the last index, which is 9 for ten levels.
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 9);
}

}  // namespace

namespace {

// Supplies two quality levels through world.json, with index 1, "High", as the default.
class QualityContentTest : public TestSupport::EngineTest {
protected:
    Engine::RuntimeSettings Settings() const override {
        namespace fs = std::filesystem;
        fs::path root = fs::path(DataFolder()) / "quality_content";
        // The folder has to exist first: an ofstream does not create directories, and a failed
        // open would pass unnoticed here.
        fs::create_directories(root / "settings");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the folder is handed over.
        std::ofstream(root / "settings" / "world.json") << R"({"quality": {"default": 1, "levels": [
            {"name": "Low", "values": {"farClip": 300}}, {"name": "High", "values": {"farClip": 900}}]}})";
        Engine::RuntimeSettings s;
        s.contentFolder = root.string();
        return s;
    }
};

// Supplies a content folder holding one small PNG under resources and a world.json without any
// settings.
class TextureContentTest : public TestSupport::EngineTest {
protected:
    Engine::RuntimeSettings Settings() const override {
        namespace fs = std::filesystem;
        fs::path root = fs::path(DataFolder()) / "texture_content";
        fs::create_directories(root / "settings");
        fs::create_directories(root / "resources" / "Icons");
        std::ofstream(root / "settings" / "world.json") << "{}";
        // 3 x 2 pixels of four channels, 24 bytes, all 200, so any byte can be checked after
        // decoding.
        std::vector<uint8_t> pixels(3 * 2 * 4, 200);
        Storage::WritePng((root / "resources" / "Icons" / "Gem.png").string(), 3, 2, pixels);
        Engine::RuntimeSettings s;
        s.contentFolder = root.string();
        return s;
    }
};

TEST_F(TextureContentTest, TexturesLoadFromResourcesAndDecodeDownloadedBytes) {
    // The name is the path below resources without its extension, and it becomes the texture's
    // name.
    auto gem = Texture::Load("Icons/Gem");
    ASSERT_NE(gem, nullptr);
    EXPECT_EQ(gem->name, "Icons/Gem");
    EXPECT_EQ(gem->width, 3);
    EXPECT_EQ(gem->height, 2);
    EXPECT_EQ(Texture::Load("Icons/Missing"), nullptr);
    // A path that climbs out of resources gives null, even though a settings/world.json is there.
    EXPECT_EQ(Texture::Load("../settings/world"), nullptr);

    auto bytes = Storage::ReadAllBytes(Storage::ContentPath() + "/resources/Icons/Gem.png");
    ASSERT_TRUE(bytes);
    Texture downloaded{"Banner", 0, 0, {}};
    ASSERT_TRUE(downloaded.LoadImage(*bytes));
    EXPECT_EQ(downloaded.width, 3);
    EXPECT_EQ(downloaded.rgba.size(), 24u);
    // Byte 5 is the green channel of the second pixel.
    EXPECT_EQ(downloaded.rgba[5], 200);
    const uint8_t junk[] = {1, 2, 3, 4};
    EXPECT_FALSE(downloaded.LoadImage(junk));
    // A failed decode must leave the earlier image in place instead of clearing it.
    EXPECT_EQ(downloaded.width, 3);  // unchanged
}

TEST_F(CameraTest, RenderersNamingAMaterialAssetShareItsMaterial) {
    // Registered before the scene is loaded, so "@Glass" has an asset to refer to.
    Rt().RegisterAsset(Json::Parse(R"({"type": "Material", "name": "Glass", "color": [0.5, 1, 1, 0.25]})"), "glass");
    Rt().LoadSceneFromJson(Json::Parse(R"({"name": "Yard", "roots": [
        {"name": "A", "components": {"MeshRenderer": {"material": "@Glass"}}},
        {"name": "B", "components": {"MeshRenderer": {"material": "@Glass"}}},
        {"name": "Plain", "components": {"MeshRenderer": {}}}]})"),
                           "yard", LoadSceneMode::Single);
    auto* a = GameObject::Find("A")->GetComponent<MeshRenderer>();
    auto* b = GameObject::Find("B")->GetComponent<MeshRenderer>();
    ASSERT_NE(a->SharedMaterial(), nullptr);
    // Pointer equality: both renderers hold one material, so a change to it shows on both.
    EXPECT_EQ(a->SharedMaterial(), b->SharedMaterial());
    EXPECT_EQ(a->SharedMaterial()->GetColor(), Color(0.5f, 1, 1, 0.25f));
    // The asset names no shader, so its material gets "Standard".
    EXPECT_EQ(a->SharedMaterial()->GetShader()->name, "Standard");
    EXPECT_EQ(a->SharedMaterial()->name, "Glass");
    // Without a material entry the renderer has none, rather than a default one.
    EXPECT_EQ(GameObject::Find("Plain")->GetComponent<MeshRenderer>()->SharedMaterial(), nullptr);
    // A copy names the same asset, so it shares the material too.
    GameObject* copy = Instantiate(GameObject::Find("A"));
    EXPECT_EQ(copy->GetComponent<MeshRenderer>()->SharedMaterial(), a->SharedMaterial());
}

TEST_F(QualityContentTest, LevelsAndValuesComeFromWorldSettings) {
    // Exactly the two names from the file: they replace the ten or more that are present without
    // this content.
    ASSERT_EQ(QualitySettings::Names(), (std::vector<std::string>{"Low", "High"}));
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
    EXPECT_FLOAT_EQ(QualitySettings::Value("farClip"), 900);
    QualitySettings::SetQualityLevel(0);
    // Values are looked up in the current level, so the switch from "High" to "Low" changes 900 to
    // 300.
    EXPECT_FLOAT_EQ(QualitySettings::Value("farClip"), 300);
    // "shadows" is not in the level's values, so the caller's fallback of 7 comes back.
    EXPECT_FLOAT_EQ(QualitySettings::Value("shadows", 7), 7);
}

}  // namespace
