// The parameter store: switches and the blend, getters and setters, and the
// configuration documents (written, read, refused).
#include "camera/config.h"
#include "camera/default_configs.h"

#include "platform/debug_gui.h"
#include "platform/storage.h"
#include "support/engine_fixture.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

using namespace Engine;
using namespace Game::Character;

namespace {

// Runs a store's blend step a second time each frame, as its owning mode does.
struct OwningMode : Component {
    Ref<Config> store;
    void Update() override {
        // The reference may be unset, since the component is added first and given its store
        // afterwards.
        if (store) store->Update();
    }
};

class ConfigTest : public TestSupport::EngineTest {
public:
    template <class T>
    T* Store(bool enabled = true) {
        // The running number keeps object names distinct when a test builds several stores, as
        // Store1, Store2 and so on.
        GameObject* go = Make(std::string("Store") + std::to_string(++made_));
        T* store = go->AddComponent<T>();
        // The store has already read its document by now, because that happens while the component
        // is being added. Disabling it only stops the engine's own per-frame update; getters,
        // setters and direct Update calls still work.
        store->SetEnabled(enabled);
        return store;
    }

protected:
    // A content folder of the test's own, with files at relative paths.
    void UseContent(const std::vector<std::pair<std::string, std::string>>& files) {
        std::string root = DataFolder() + "/content";
        for (const auto& [path, text] : files) {
            std::filesystem::path p = std::filesystem::path(root) / path;
            std::filesystem::create_directories(p.parent_path());
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before any store can look for it.
            std::ofstream(p) << text;
        }
        // Call UseContent before creating a store; a store that already exists has done its
        // lookup.
        Storage::SetContentPath(root);
    }
    int made_ = 0;
};

// Makers rather than finished stores, because the round trip needs two separate instances of the
// same class and each must belong to the running test's scene.
const std::vector<std::function<Config*(ConfigTest&)>>& EveryClass() {
    static const std::vector<std::function<Config*(ConfigTest&)>> makers = {
        [](ConfigTest& t) -> Config* { return t.Store<ThirdPersonConfig>(); },
        [](ConfigTest& t) -> Config* { return t.Store<ThirdPersonConfigBIG>(); },
        [](ConfigTest& t) -> Config* { return t.Store<CarConfig>(); },
        [](ConfigTest& t) -> Config* { return t.Store<FlyConfig>(); },
        [](ConfigTest& t) -> Config* { return t.Store<FPSConfig>(); },
        [](ConfigTest& t) -> Config* { return t.Store<DeadConfig>(); },
        [](ConfigTest& t) -> Config* { return t.Store<DebugConfig>(); },
        [](ConfigTest& t) -> Config* { return t.Store<EmptyConfig>(); },
        [](ConfigTest& t) -> Config* { return t.Store<CollisionConfig>(); },
    };
    return makers;
}

// ---------------------------------------------------------------- documents

TEST_F(ConfigTest, SerializeThenDeserializeGivesTheSameStoreForEveryClass) {
    for (const auto& make : EveryClass()) {
        Config* written = make(*this);
        SCOPED_TRACE(std::string(written->ClassName()));
        // Values a fresh store would not have, in the first and the last configuration.
        const std::string& last = (written->Params.end() - 1)->first;
        // IsBool answers whether the key exists, whatever its kind. CollisionConfig has no such
        // key, so the SetBool below does nothing there and the later read gives false, which is
        // what hasOrtho then holds.
        const bool hasOrtho = written->IsBool("Orthographic");
        written->SetBool("Default", "Orthographic", true);
        // The two-name getter gives -1 for a missing key, so this skips the stores without a field
        // of view, such as EmptyConfig.
        if (written->GetFloat(last, "FOV") >= 0) written->SetFloat(last, "FOV", 33.3f);
        written->Transitions.Set("Default", 0.1f);
        std::string text = written->SerializeText();
        // Transitions are written only when there is something to switch between. DeadConfig, with
        // its single configuration, has no such section, while FlyConfig with two does.
        EXPECT_EQ(text.find("\"Transitions\"") != std::string::npos, written->Params.Size() > 1);

        Config* read = make(*this);
        ASSERT_TRUE(read->DeserializeText(text, "written"));
        // Comparing the second text with the first covers order, kinds, values and ranges at once,
        // without listing any keys here.
        EXPECT_EQ(read->SerializeText(), text);
        EXPECT_EQ(read->GetBool("Default", "Orthographic"), hasOrtho);
        // A single configuration is written without its transition.
        EXPECT_FLOAT_EQ(read->Transitions.At("Default"), written->Params.Size() > 1 ? 0.1f : 0.25f);
    }
}

TEST_F(ConfigTest, BadDocumentsAreRefusedWholeWithOneErrorNamingWhereAndTheDefaultsStand) {
    struct Case {
        const char* what;
        const char* text;
        const char* error;  // part of the one error
    };
    // Besides syntax, the cases cover a rule across configurations: they must share the same keys
    // with the same kinds. Adding "Zoom" to "Default" alone is refused because "Crouch" would lack
    // it, and "Distance" cannot be a Bool in "Aim" while it is a Range in "Default". The blend
    // relies on finding a matching entry on both sides.
    const Case cases[] = {
        {"malformed", R"({"Aim": {"FOV": )", "'doc' of ThirdPersonConfig refused"},
        {"not a dictionary", R"([1, 2])", "refused"},
        {"a foreign tag", R"({"Aim": {"FOV": {"$content": 1, "$type": "System.Diagnostics.Process"}}})",
         "Unknown type System.Diagnostics.Process"},
        {"an unknown kind", R"({"Aim": {"FOV": ["Float", 40]}})", "configuration 'Aim', key 'FOV': the kind 'Float'"},
        {"a short entry", R"({"Aim": {"FOV": ["Range", 40, 20]}})", "key 'FOV': a Range entry needs 4 elements"},
        {"a non-array entry", R"({"Aim": {"FOV": 40}})", "key 'FOV': the entry is not an array"},
        {"an element that does not convert", R"({"Crouch": {"TargetOffset": ["Vector3", 0, "up", 0]}})",
         "configuration 'Crouch', key 'TargetOffset': element 2 is not a number"},
        {"seconds that do not convert", R"({"Transitions": {"Aim": "soon"}})",
         "configuration 'Transitions', key 'Aim'"},
        {"a new configuration lacking a key", R"({"Extra": {"FOV": ["Range", 50, 20, 100]}})",
         "configuration 'Extra', key 'Distance': missing"},
        {"a key of the first only", R"({"Default": {"Zoom": ["Range", 1, 0, 2]}})",
         "configuration 'Crouch', key 'Zoom': missing"},
        {"a key held as another kind", R"({"Aim": {"Distance": ["Bool", true]}})",
         "configuration 'Aim', key 'Distance': a Bool where 'Default' holds a Range"},
        // An error in the last entry still leaves the earlier ones unapplied.
        {"refused whole", R"({"Aim": {"FOV": ["Range", 10, 0, 100]}, "Sprint": {"FOV": []}})",
         "configuration 'Sprint', key 'FOV': the entry names no kind"},
    };
    // Taken from a store that never sees a bad document, so the comparison does not depend on the
    // store under test.
    const std::string defaults = Store<ThirdPersonConfig>()->SerializeText();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectError(c.error);
        ThirdPersonConfig* store = Store<ThirdPersonConfig>();
        // Moved off "Default" first, so a refusal that reset the current configuration would be
        // noticed.
        store->SetCameraMode("Aim");
        // Cleared so that the count below covers this one document and not the previous cases.
        Log().Clear();
        EXPECT_FALSE(store->DeserializeText(c.text, "doc"));
        ASSERT_EQ(Log().Count(LogLevel::Error), 1u);
        EXPECT_NE(Log().Entries()[0].text.find(c.error), std::string::npos) << Log().Entries()[0].text;
        EXPECT_EQ(store->SerializeText(), defaults);
        EXPECT_EQ(store->GetCurrentMode(), "Aim");
    }
    // A Selection index outside its options.
    ExpectError("key 'CollisionAlgorithm': the index 3 is outside its 3 options");
    // Option indexes run from 0 to 2 for three options, so 3 is the first one out of range.
    CollisionConfig* collision = Store<CollisionConfig>();
    EXPECT_FALSE(collision->DeserializeText(
        R"({"Default": {"CollisionAlgorithm": ["Selection", 3, "Simple", "Spherical", "Volumetric"]}})", "doc"));
    EXPECT_EQ(*collision->GetSelection("CollisionAlgorithm"), "Simple");
}

TEST_F(ConfigTest, ValidDocumentsChangeAddAndKeepTheRest) {
    ThirdPersonConfig* store = Store<ThirdPersonConfig>();
    const std::string before = store->SerializeText();
    // A partial configuration, a value outside its range, an orphan transition,
    // a complete new configuration with no transition of its own, plain and tagged values.
    std::string extra = R"("Extra": {)";
    bool first = true;
    // A configuration the store does not yet hold must bring the full set of keys, or the document
    // is refused. Copying the entries of "Default" in their serialized form gives a complete one
    // without naming keys that may change.
    for (const auto& [key, p] : store->Params.At("Default")) {
        if (!first) extra += ",";
        first = false;
        extra += "\"" + key + "\":" + Json::Dump(p->Serialize());
    }
    extra += "}";
    // The "Sprint" entry wraps both the array and its first element in $content and $type; it has
    // to read the same as the plain form used for "Aim".
    ASSERT_TRUE(store->DeserializeText(R"({"Aim": {"FOV": ["Range", 35, 20, 100]},
        "Sprint": {"Distance": {"$content": [{"$content": "Range", "$type": "System.String"}, 12, 0, 10],
                                "$type": "System.Object[]"}},
        "Transitions": {"Nowhere": 2}, )" + extra +
                                           "}",
                                       "doc"));
    EXPECT_FLOAT_EQ(store->GetFloat("Aim", "FOV"), 35);
    EXPECT_FLOAT_EQ(store->GetFloat("Aim", "FollowCoef"), 0);  // the rest of "Aim" stays
    EXPECT_FLOAT_EQ(store->GetFloat("Sprint", "Distance"), 12);
    // The maximum is 10 and the value 12, so a document's value is stored as given and not clamped
    // to its range.
    EXPECT_FLOAT_EQ(store->GetFloatMax("Sprint", "Distance"), 10);
    EXPECT_FLOAT_EQ(store->Transitions.At("Nowhere"), 2);
    // A transition for an unknown name is kept as a number but does not create a configuration of
    // that name.
    EXPECT_FALSE(store->Params.Contains("Nowhere"));
    ASSERT_TRUE(store->Params.Contains("Extra"));
    EXPECT_EQ((store->Params.end() - 1)->first, "Extra");
    EXPECT_FLOAT_EQ(store->Transitions.At("Extra"), 0.25f);  // blends like every other
    EXPECT_TRUE(store->SetCameraMode("Extra"));
    // One blend step into the new configuration; the error count below shows that it found the
    // keys it needed.
    Frame();
    EXPECT_EQ(Log().Count(LogLevel::Error), 0u);
    EXPECT_NE(store->SerializeText(), before);
}

TEST_F(ConfigTest, TheFileComesBeforeTheResourceAndEachClassReadsItsOwn) {
    // FlyConfig is present in both places with different values, 71 and 72, so the number read
    // tells which one won.
    UseContent({
        {"Prefabs/Managers/GameCamera/Resources/Config/FlyConfig.json",
         R"({"Default": {"FOV": ["Range", 71, 20, 100]}})"},
        {"resources/Config/FlyConfig.json", R"({"Default": {"FOV": ["Range", 72, 20, 100]}})"},
        {"resources/Config/ThirdPersonConfig.json", R"({"Default": {"Distance": ["Range", 4, 0, 10]}})"},
        {"resources/Config/ThirdPersonConfigBIG.json", R"({"Default": {"Distance": ["Range", 6, 0, 10]}})"},
        {"resources/Config/CarConfig.json", R"({"Default": {"FOV": )"},
    });
    EXPECT_FLOAT_EQ(Store<FlyConfig>()->GetFloat("FOV"), 71);
    EXPECT_FLOAT_EQ(Store<ThirdPersonConfig>()->GetFloat("Distance"), 4);
    // The big store must not pick up the document of ThirdPersonConfig, whose name is the start of
    // its own: it reads 6 and not 4.
    EXPECT_FLOAT_EQ(Store<ThirdPersonConfigBIG>()->GetFloat("Distance"), 6);
    EXPECT_FLOAT_EQ(Store<FPSConfig>()->GetFloat("FOV"), 60);  // no document: the code defaults
    // A malformed resource at creation: one error, the defaults, "Default" current, a working blend.
    ExpectError("'Config/CarConfig' of CarConfig refused");
    CarConfig* car = Store<CarConfig>();
    // Nothing has cleared the log in this test, so a count of one also shows that the four stores
    // above loaded without errors.
    EXPECT_EQ(Log().Count(LogLevel::Error), 1u);
    EXPECT_EQ(car->GetCurrentMode(), "Default");
    EXPECT_FLOAT_EQ(car->GetFloat("FOV"), 60);
    Frame();
    EXPECT_TRUE(car->SetCameraMode("Bike"));
}

TEST_F(ConfigTest, AStoreWhoseDocumentCannotBeLookedUpKeepsItsDefaultsAndACurrentConfiguration) {
    ExpectError("Camera configuration document of DeadConfig could not be read");
    // The reset must come before the store is created, since creation is when the lookup happens.
    Storage::Reset();  // no content folder at all
    DeadConfig* store = Store<DeadConfig>();
    EXPECT_EQ(store->GetCurrentMode(), "Default");
    EXPECT_FLOAT_EQ(store->GetFloat("Angle"), 50);
    // The blend must still run with nothing but the code defaults behind it.
    Frame();
}

TEST_F(ConfigTest, ARerunOfLoadDefaultGivesTheSameStoreAsAFreshOne) {
    FlyConfig* store = Store<FlyConfig>();
    const std::string fresh = store->SerializeText();
    // Three kinds of change to undo: an added configuration, an edited value and a switch in
    // progress.
    store->AddMode("Dive");
    store->SetFloat("Default", "FOV", 90);
    store->SetCameraMode("Glide");
    store->LoadDefault();
    EXPECT_EQ(store->SerializeText(), fresh);
    EXPECT_EQ(store->GetCurrentMode(), "Default");
    // This reads the blended value rather than the configuration, so it shows that the running
    // blend was reset as well.
    EXPECT_FLOAT_EQ(store->GetFloat("FOV"), 60);
}

// ---------------------------------------------------------------- switches and the blend

TEST_F(ConfigTest, SwitchingToTheCurrentOrAMissingConfigurationChangesNothing) {
    ThirdPersonConfig* store = Store<ThirdPersonConfig>();
    int starts = 0;
    store->TransitionStartCallback.Add([&](const std::string&, const std::string&) { ++starts; });
    // A value no restart would produce, so a refused switch that still restarted the blend would
    // show as 0.
    store->transitionTime = 5;
    EXPECT_FALSE(store->SetCameraMode("Default"));
    EXPECT_FALSE(store->SetCameraMode("Nowhere"));
    EXPECT_EQ(starts, 0);
    EXPECT_FLOAT_EQ(store->transitionTime, 5);  // not restarted
    std::string oldName, newName;
    // Added after the refused switches, so the names recorded can only come from the accepted one.
    store->TransitionStartCallback.Add([&](const std::string& a, const std::string& b) {
        oldName = a;
        newName = b;
    });
    EXPECT_TRUE(store->SetCameraMode("Aim"));
    EXPECT_EQ(oldName + ">" + newName, "Default>Aim");
    // An accepted switch starts its clock from zero.
    EXPECT_FLOAT_EQ(store->transitionTime, 0);
}

TEST_F(ConfigTest, AimBlendsFovAndFollowOverAQuarterSecondOnTheSCurve) {
    ThirdPersonConfig* store = Store<ThirdPersonConfig>();
    std::vector<float> raised;
    store->TransitCallback.Add([&](const std::string& mode, float t) {
        EXPECT_EQ(mode, "Aim");
        raised.push_back(t);
    });
    const float distance = store->GetFloat("Distance");
    store->SetCameraMode("Aim");
    // With a transition of 0.25 s, each frame of 1/16 s moves t by 0.25. Both numbers are exact in
    // binary, so t reaches 0.5 and later 1 without rounding.
    Frames(2, 1.0 / 16);  // t = 0.5
    // The curve is t + t² - t³, which gives 0.5 + 0.25 - 0.125 = 0.625 at the halfway point. The
    // field of view is then 60 - 12.5 = 47.5.
    EXPECT_NEAR(store->GetFloat("FOV"), 60 - 20 * 0.625f, 1e-3f);
    EXPECT_NEAR(store->GetFloat("FollowCoef"), 1 - 0.625f, 1e-4f);
    Frames(2, 1.0 / 16);  // t = 1
    EXPECT_FLOAT_EQ(store->GetFloat("FOV"), 40);
    EXPECT_FLOAT_EQ(store->GetFloat("FollowCoef"), 0);
    EXPECT_FLOAT_EQ(store->GetFloat("Distance"), distance);
    Frames(2, 1.0 / 16);
    // The callback is raised at 0.25, 0.5 and 0.75. The frame that lands on 1 and the two frames
    // after it raise nothing.
    ASSERT_EQ(raised.size(), 3u);  // only while 0 < t < 1
    EXPECT_FLOAT_EQ(raised[0], 0.25f);
    // The blend goes on after t reached 1: a later change of the configuration shows next frame.
    store->SetFloat("Aim", "FOV", 30);
    Frame();
    EXPECT_FLOAT_EQ(store->GetFloat("FOV"), 30);
}

TEST_F(ConfigTest, ASwitchMidBlendStartsFromTheValuesOnScreen) {
    ThirdPersonConfig* store = Store<ThirdPersonConfig>();
    store->SetCameraMode("Aim");
    Frames(2, 1.0 / 16);
    // Halfway into "Aim" this is 47.5, a value that neither configuration holds.
    float onScreen = store->GetFloat("FOV");
    store->SetCameraMode("Default");
    Frame(1.0 / 16);
    // The curve at t = 0.25, giving 0.296875. From 47.5 towards 60 the result is about 51.2;
    // starting from the 40 of "Aim" instead would give about 45.9 and a visible jump.
    float s = 0.25f + 0.0625f - 0.015625f;
    EXPECT_NEAR(store->GetFloat("FOV"), onScreen + (60 - onScreen) * s, 1e-3f);
}

TEST_F(ConfigTest, ZeroTransitionsStoppedTimeAndTheDoubledBlendOfAnEnabledStore) {
    ThirdPersonConfig* store = Store<ThirdPersonConfig>();
    // A transition of 0 (or less) is complete at once, even with no time passed.
    store->Transitions.Set("Aim", 0);
    store->SetCameraMode("Aim");
    // The result is progress from 0 to 1 and not seconds. A zero length has to be answered before
    // any division by it.
    EXPECT_FLOAT_EQ(store->GetTransitionTime("Aim"), 1);
    Frame();
    EXPECT_FLOAT_EQ(store->GetFloat("FOV"), 40);
    store->Transitions.Set("Default", -1);
    store->SetCameraMode("Default");
    // Set after the switch, so the next frame passes no time at all and completion rests on the
    // negative length alone.
    Time::SetTimeScale(0);
    Frame();
    EXPECT_FLOAT_EQ(store->GetFloat("FOV"), 60);
    Time::SetTimeScale(1);

    // Stopped time: the numbers stay, the switch-like parameters show the target at once.
    CollisionConfig* collision = Store<CollisionConfig>();
    collision->SetString("Transformer", "IgnoreCollisionTag", "Robot");
    collision->SetFloat("Transformer", "MinDistance", 3);
    ASSERT_TRUE(collision->SetSelection("Transformer", "CollisionAlgorithm", 2));
    collision->SetCameraMode("Transformer");
    Time::SetTimeScale(0);
    // With no time passing, t stays at 0 and a number keeps its starting value, so MinDistance
    // remains 0.5 instead of moving towards 3. Text and selections have no halfway value and take
    // the target's at the first step.
    Frames(3);
    EXPECT_FLOAT_EQ(collision->GetFloat("MinDistance"), 0.5f);
    EXPECT_EQ(*collision->GetString("IgnoreCollisionTag"), "Robot");
    EXPECT_EQ(*collision->GetSelection("CollisionAlgorithm"), "Volumetric");
    // Restored here because the blends below depend on time passing.
    Time::SetTimeScale(1);

    // An enabled mode store is also run by its mode: the blend takes half its time.
    ThirdPersonConfig* twice = Store<ThirdPersonConfig>(true);
    // The engine and the component each run one step per frame. Two frames make four steps of
    // 0.25, so t is already 1 and the field of view is 40.
    Make("Mode")->AddComponent<OwningMode>()->store = twice;
    twice->SetCameraMode("Aim");
    Frames(2, 1.0 / 16);  // 0.125 s
    EXPECT_FLOAT_EQ(twice->GetFloat("FOV"), 40);
    // Disabled, the store gets its steps from the component alone: two steps, t = 0.5 and 47.5
    // again. This is how a store beside a mode is meant to be set up.
    ThirdPersonConfig* once = Store<ThirdPersonConfig>(false);
    Make("Mode")->AddComponent<OwningMode>()->store = once;
    once->SetCameraMode("Aim");
    Frames(2, 1.0 / 16);
    EXPECT_NEAR(once->GetFloat("FOV"), 47.5f, 1e-3f);
}

// ---------------------------------------------------------------- getters and setters

TEST_F(ConfigTest, GettersGiveTheirDefaultsOrFailAsSpecified) {
    CollisionConfig* store = Store<CollisionConfig>();
    // Getters that name a configuration give a fallback when the name or key is missing: -1, a
    // zero vector, null or false.
    EXPECT_FLOAT_EQ(store->GetFloat("Nowhere", "MinDistance"), -1);
    EXPECT_FLOAT_EQ(store->GetFloatMin("Default", "Nothing"), -1);
    EXPECT_EQ(store->GetVector3("Default", "Nothing"), Vector3());
    EXPECT_EQ(store->GetVector2("Default", "Nothing"), Vector2());
    EXPECT_EQ(store->GetString("Default", "Nothing"), nullptr);
    EXPECT_EQ(store->GetSelection("Default", "Nothing"), nullptr);
    EXPECT_FALSE(store->GetBool("Default", "Nothing"));
    EXPECT_EQ(store->GetVector2("ConeRadius"), Vector2(0.5f, 1));
    // Getters without a configuration name read the current blended values, and there a missing
    // key throws instead.
    EXPECT_THROW(store->GetFloat("Nothing"), ConfigKeyError);
    EXPECT_THROW(store->GetVector3Direct("Nothing"), ConfigKeyError);
    EXPECT_THROW(store->GetFloat("ConeRadius"), ConfigCastError);
    // A wrong kind throws even with a configuration named; the fallback covers missing entries,
    // not mismatched ones.
    EXPECT_THROW(store->GetBool("Default", "MinDistance"), ConfigCastError);
    EXPECT_THROW(store->SetBool("Default", "MinDistance", true), ConfigCastError);
    EXPECT_TRUE(store->IsBool("MinDistance"));  // any kind
    EXPECT_TRUE(store->IsFloat("ConeRadius"));
    EXPECT_FALSE(store->IsVector3("Nothing"));

    store->SetFloat("Default", "MinDistance", 50);  // beyond max, unclamped
    EXPECT_FLOAT_EQ(store->GetFloat("Default", "MinDistance"), 50);
    EXPECT_FLOAT_EQ(store->GetFloatMax("MinDistance"), 10);
    // An unknown option name leaves the choice as it was. The valid name below shows through the
    // blended getter without a frame in between, unlike the vector further down.
    store->SetSelection("Default", "CollisionAlgorithm", std::string_view("Sideways"));
    EXPECT_EQ(*store->GetSelection("CollisionAlgorithm"), "Simple");
    store->SetSelection("Default", "CollisionAlgorithm", std::string_view("Spherical"));
    EXPECT_EQ(*store->GetSelection("CollisionAlgorithm"), "Spherical");
    EXPECT_FALSE(store->SetSelection("Default", "CollisionAlgorithm", 7));  // refused: no such option
    EXPECT_TRUE(Log().ContainsSubstring(LogLevel::Warning, "has no option 7"));
    EXPECT_EQ(*store->GetSelection("CollisionAlgorithm"), "Spherical");
    // Setters do not create entries: an unknown configuration or key is passed over without an
    // exception.
    store->SetString("Nowhere", "IgnoreCollisionTag", "X");  // nothing to set
    store->SetVector2("Default", "Nothing", {1, 1});
    EXPECT_FALSE(store->Params.At("Default").Contains("Nothing"));
    // Setters change the configurations; the numeric blend follows at its next step.
    Frames(10);  // past the start-up blend
    store->SetVector2("Default", "ConeRadius", {2, 3});
    // The configuration already holds 2 and 3, but the blended copy keeps the old pair until the
    // next step writes it.
    EXPECT_EQ(store->GetVector2("ConeRadius"), Vector2(0.5f, 1));
    Frame();
    EXPECT_EQ(store->GetVector2("ConeRadius"), Vector2(2, 3));
}

TEST_F(ConfigTest, AddedAndDeletedConfigurations) {
    DeadConfig* store = Store<DeadConfig>();
    // Changed before AddMode, so the copy can be seen to take the present value, 20, and not the
    // code default of 50.
    store->SetFloat("Default", "Angle", 20);
    store->AddMode("Slow");
    EXPECT_FLOAT_EQ(store->GetFloat("Slow", "Angle"), 20);
    EXPECT_FLOAT_EQ(store->Transitions.At("Slow"), 0.25f);
    store->SetFloat("Slow", "Angle", 70);
    EXPECT_FLOAT_EQ(store->GetFloat("Default", "Angle"), 20);  // its own parameters
    // A duplicate name throws rather than replacing the existing configuration and its edits.
    EXPECT_THROW(store->AddMode("Slow"), std::invalid_argument);
    // An index that would point past the end once the configuration is gone; deleting has to bring
    // it back to 0.
    store->ModeIndex = 3;
    store->DeleteMode("Slow");
    EXPECT_FALSE(store->Params.Contains("Slow"));
    EXPECT_FALSE(store->Transitions.Contains("Slow"));
    EXPECT_EQ(store->ModeIndex, 0);
}

TEST_F(ConfigTest, TheLiveWindowShowsEveryConfigurationAndStoresAChange) {
    EmptyConfig* store = Store<EmptyConfig>();
    store->AddMode("Flat");
    store->EnableLiveGUI(true);
    // The answer is addressed by configuration and key, and must be queued before the frame that
    // draws the window.
    DebugGuiScript::Answer("Flat/Orthographic", true);
    Frame();
    const GuiCommand* window = DebugGuiScript::Find("Live GUI");
    ASSERT_NE(window, nullptr);
    // Placed against the right edge of a screen 1920 wide: 1920 less the width of 400 and a margin
    // of 10 puts the left side at 1510.
    EXPECT_EQ(window->rect, Rect(1920 - 400 - 10, 10, 400, 800));
    EXPECT_NE(DebugGuiScript::Find("Default"), nullptr);
    EXPECT_NE(DebugGuiScript::Find("Show transitions"), nullptr);
    EXPECT_TRUE(store->GetBool("Flat", "Orthographic"));
    // Both configurations hold the same key, so this shows that the change went to the one named
    // and no other.
    EXPECT_FALSE(store->GetBool("Default", "Orthographic"));
    store->EnableLiveGUI(false);
    Frame();
    // The search must come up empty after a frame without the window, so commands from the earlier
    // frame do not linger.
    EXPECT_EQ(DebugGuiScript::Find("Live GUI"), nullptr);
}

}  // namespace
