/*
 * Checks how scenes, templates and assets become live objects, and how bad documents are refused.
 * JSON values reach an object through its type's Fields method, which serves loading, overriding
 * and copying alike; references are then resolved to objects, and those inside a copied tree are
 * moved to the copy. The small components declared here make these steps visible by counting hooks
 * or holding fields of a given type. The failure tests look for a message that names the place of
 * the error, and many also check that what existed before is untouched. Further tests cover the
 * object allocator, the world settings and the fixed time step.
 */
#include "platform/engine/content_check.h"
#include "platform/storage.h"
#include "platform/time.h"
#include "support/engine_fixture.h"

#include <unistd.h>

#include <cstring>

using namespace Engine;

namespace {

// Carries a plain number and references that the tests point at a part of its own tree, another
// scene object and a template. The awakes counter is left out of Fields, so documents and copies
// do not set it and it shows just the hooks run on that very object.
class Linker : public Component {
public:
    float speed = 0;
    Ref<Transform> target;
    Ref<GameObject> other;
    Ref<GameObject> spawn;
    int awakes = 0;
    void Awake() override { ++awakes; }
    void Fields(FieldVisitor& v) override {
        v.Field("speed", speed);
        v.Field("target", target);
        v.Field("other", other);
        v.Field("spawn", spawn);
    }
};
// Registering lets a document name the type: "Linker" as a key under "components" creates one.
// Copying does not need it, as Everything and Moody below show.
ENGINE_REGISTER(Linker);

// Holds one int and one 64-bit whole number, so that the range checks of both widths can be tried.
class Tally : public Component {
public:
    int count = 0;
    int64_t total = 0;
    void Fields(FieldVisitor& v) override {
        v.Field("count", count);
        v.Field("total", total);
    }
};
ENGINE_REGISTER(Tally);

class SpeedTable : public Asset {
public:
    float speed = 0;
    void Fields(FieldVisitor& v) override { v.Field("speed", speed); }
};
ENGINE_REGISTER(SpeedTable);

class Content : public TestSupport::EngineTest {
protected:
    RuntimeSettings Settings() const override { return TestContentSettings(); }
};

}  // namespace

TEST_F(Content, SceneLoadsObjectsFieldsAndReferences) {
    Rt().LoadSceneNow("Small", LoadSceneMode::Single);
    GameObject* hub = GameObject::Find("Hub");
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->Tag(), "Player");
    EXPECT_EQ(hub->Layer(), 9);
    EXPECT_EQ(hub->transform().Position(), Vector3(1, 2, 3));
    auto* l = hub->GetComponent<Linker>();
    EXPECT_FLOAT_EQ(l->speed, 2.5f);
    EXPECT_EQ(l->target.Get(), hub->transform().Find("Arm/Hand"));
    ASSERT_TRUE(l->other);
    EXPECT_EQ(l->other->Name(), "Lamp");
    // A reference can reach an inactive object although Find cannot, so a document can point at
    // something that is switched on later.
    EXPECT_FALSE(l->other->ActiveSelf());
    ASSERT_TRUE(l->spawn);
    EXPECT_TRUE(l->spawn->IsTemplate());
    EXPECT_EQ(SceneManager::GetActiveScene().BuildIndex(), 0);
    EXPECT_EQ(GameObject::Find("Lamp"), nullptr);  // inactive objects are not found
}

TEST_F(Content, TemplateCopiesRemapInnerReferencesAndKeepOuterOnes) {
    Rt().LoadSceneNow("Small", LoadSceneMode::Single);
    GameObject* bullet = LoadTemplate("Bullet");
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(bullet->GetComponent<Linker>()->awakes, 0);  // templates never run hooks
    GameObject* hub = GameObject::Find("Hub");
    bullet->GetComponent<Linker>()->other = hub;  // a reference outside the template
    GameObject* copy = Instantiate(bullet, Vector3(5, 0, 0), Quaternion::Identity());
    EXPECT_EQ(copy->Name(), "Bullet(Clone)");
    EXPECT_EQ(copy->SourceTemplate(), bullet);
    auto* l = copy->GetComponent<Linker>();
    EXPECT_EQ(l->awakes, 1);  // before Instantiate returned
    EXPECT_FLOAT_EQ(l->speed, 9);
    // Template and copy each have a Tip, and the reference must have moved to the copy's. If it
    // still named the template's, code in the copy would act on the wrong object.
    EXPECT_EQ(l->target.Get(), copy->transform().Find("Tip"));
    EXPECT_NE(l->target.Get(), bullet->transform().Find("Tip"));
    EXPECT_EQ(l->other.Get(), hub);
    EXPECT_EQ(copy->transform().Position(), Vector3(5, 0, 0));
    // A copy of a live copy is named after it, again with "(Clone)".
    EXPECT_EQ(Instantiate(copy)->Name(), "Bullet(Clone)(Clone)");
}

TEST_F(Content, BadContentFailsCleanlyAndLeavesNothingHalfLoaded) {
    struct Case {
        const char* doc;
        const char* message;
    };
    std::vector<Case> cases = {
        {R"({"name": "X", "roots": [{"name": "A"},]})", "test:1:"},
        {R"({"name": "X", "roots": [{"name": "A", "components": {"Nope": {}}}]})", "unknown component type"},
        {R"({"name": "X", "roots": [{"name": "A", "components": {"Linker": {"sped": 1}}}]})",
         "Linker.sped: unknown field"},
        {R"({"name": "X", "roots": [{"name": "A", "components": {"Linker": {"speed": "fast"}}}]})",
         "expected a number"},
        {R"({"name": "X", "roots": [{"name": "A", "components": {"Linker": {"target": "./Missing"}}}]})",
         "reference './Missing' names nothing"},
        {R"({"name": "X", "roots": [{"name": "A", "layer": "Nowhere"}]})", "unknown layer"},
        {R"({"name": "X", "roots": [{"name": "A", "colour": 1}]})", "unknown key 'colour'"},
    };
    Make("Before");
    for (auto& c : cases) {
        SCOPED_TRACE(c.doc);
        size_t objectsBefore = Rt().AllObjects(true).size();
        // Parsing is inside the try because the first row already fails there; the other rows fail
        // while the scene is being built. Single would replace the scene that holds "Before", so
        // the old scene may be dropped only once the new one is complete, and an "A" built before
        // the error has to go again.
        try {
            Rt().LoadSceneFromJson(Json::Parse(c.doc, "test"), "test", LoadSceneMode::Single);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(Rt().AllObjects(true).size(), objectsBefore);
        EXPECT_NE(GameObject::Find("Before"), nullptr);  // the old scene stays
        EXPECT_EQ(SceneManager::GetSceneByName("X").IsValid(), false);
    }
}

TEST_F(Content, MalformedSceneFileNamesFileLineAndColumn) {
    try {
        Rt().LoadSceneNow("Broken", LoadSceneMode::Single);
        FAIL();
    } catch (const Json::ParseError& e) {
        EXPECT_NE(std::string(e.what()).find("Broken.json:1:"), std::string::npos);
        EXPECT_EQ(e.Line(), 1);
    }
    EXPECT_THROW(Rt().LoadSceneNow("../settings/world", LoadSceneMode::Single), EngineError);
}

TEST_F(Content, ACheckedSceneIsBuiltAsideAndDroppedWithTheErrorALoadWouldGive) {
    Make("Before");
    size_t objectsBefore = Rt().AllObjects(true).size();
    // Builds the whole scene and drops it again: the object count, the scene list and the search
    // for Hub must look as if nothing had happened.
    CheckSceneContent("Small");
    EXPECT_EQ(Rt().AllObjects(true).size(), objectsBefore);
    EXPECT_FALSE(SceneManager::GetSceneByName("Small").IsValid());
    EXPECT_EQ(GameObject::Find("Hub"), nullptr);
    try {
        CheckSceneContent("BadField");
        ADD_FAILURE() << "no error";
    } catch (const EngineError& e) {
        EXPECT_NE(std::string(e.what()).find("BadField.json: object 'B': Linker.speed"), std::string::npos) << e.what();
    }
    EXPECT_THROW(CheckSceneContent("Broken"), Json::ParseError);
    EXPECT_THROW(CheckSceneContent("Nowhere"), EngineError);
    EXPECT_EQ(Rt().AllObjects(true).size(), objectsBefore);
    // The scene still loads after its check, and its hooks run once.
    Rt().LoadSceneNow("Small", LoadSceneMode::Single);
    ASSERT_NE(GameObject::Find("Hub"), nullptr);
    EXPECT_EQ(GameObject::Find("Hub")->GetComponent<Linker>()->awakes, 1);
}

TEST_F(Content, AsynchronousLoadReportsProgressThenCompletes) {
    auto op = SceneManager::LoadSceneAsync("Small");
    bool completed = false;
    op->completed.Add([&](AsyncOperation&) { completed = true; });
    // The request does no loading by itself. One frame gets the load partly through and three more
    // are enough to finish it, so progress above 0 on an operation that is not done shows the work
    // is spread over frames.
    EXPECT_FALSE(op->IsDone());
    Frame();
    EXPECT_GT(op->Progress(), 0.0f);
    EXPECT_FALSE(op->IsDone());
    Frames(3);
    EXPECT_TRUE(op->IsDone());
    EXPECT_TRUE(completed);
    EXPECT_EQ(SceneManager::GetActiveScene().Name(), "Small");
}

TEST_F(Content, LoadAskedDuringAFrameActsAtItsEnd) {
    struct Loader : Component {
        bool asked = false;
        void Update() override {
            if (asked) return;
            asked = true;
            SceneManager::LoadScene("Small");
            // The scene at the start has an empty name. Finding it still active right after the
            // request shows that the rest of the frame runs in the old scene; "Small" is active
            // once Frame returns.
            TestSupport::CallLog::Add(SceneManager::GetActiveScene().Name().empty() ? "same scene" : "changed");
        }
    };
    Make("L")->AddComponent<Loader>();
    Frame();
    EXPECT_EQ(TestSupport::CallLog::Joined(), "same scene");
    EXPECT_EQ(SceneManager::GetActiveScene().Name(), "Small");
}

TEST_F(Content, DocumentsPlaceTemplateInstancesThatWaitForTheScene) {
    Scene s = Rt().LoadSceneFromJson(Json::Parse(R"({"name": "Placed", "roots": [{"name": "Holder", "children": [
                       {"template": "Bullet", "name": "B1", "position": [4, 0, 0]}]}]})"),
                                     "placed", LoadSceneMode::Single);
    GameObject* b1 = GameObject::Find("Holder/B1");
    ASSERT_NE(b1, nullptr);
    EXPECT_EQ(b1->GetScene(), s);
    EXPECT_EQ(b1->transform().Position(), Vector3(4, 0, 0));
    auto* l = b1->GetComponent<Linker>();
    // One Awake, not two: the copy is made while the scene around it is still incomplete, and
    // placing it must not wake it an extra time.
    EXPECT_EQ(l->awakes, 1);
    EXPECT_EQ(l->target.Get(), b1->transform().Find("Tip"));  // remapped into the instance
    EXPECT_EQ(b1->SourceTemplate(), LoadTemplate("Bullet"));
}

TEST_F(Content, TemplateInstancesOverrideFieldsAndReferToTheScene) {
    Rt().LoadSceneFromJson(Json::Parse(R"({"name": "Placed", "roots": [
        {"name": "Lamp"},
        {"template": "Bullet", "name": "B1", "components": {"Linker": {"speed": 4, "other": "/Lamp"}}},
        {"template": "Bullet", "name": "B2"}]})"),
                           "placed", LoadSceneMode::Single);
    // B1 overrides two fields and B2 none, so B2 shows what the template gives: speed 9 and no
    // other object.
    auto* b1 = GameObject::Find("B1")->GetComponent<Linker>();
    auto* b2 = GameObject::Find("B2")->GetComponent<Linker>();
    EXPECT_FLOAT_EQ(b1->speed, 4);
    EXPECT_EQ(b1->other.Get(), GameObject::Find("Lamp"));
    // Fields not named keep the template's values, references into the copy included.
    EXPECT_EQ(b1->target.Get(), GameObject::Find("B1")->transform().Find("Tip"));
    EXPECT_FLOAT_EQ(b2->speed, 9);
    EXPECT_EQ(b2->other.Get(), nullptr);
    EXPECT_EQ(b1->awakes, 1);  // the overrides are in place before the copy wakes
    // Overrides are written to the copy; the template must still hold 9 for the next instance.
    EXPECT_FLOAT_EQ(LoadTemplate("Bullet")->GetComponent<Linker>()->speed, 9);
}

TEST_F(Content, TemplateInstancesOverrideTheirPartsByPath) {
    Rt().LoadSceneFromJson(Json::Parse(R"({"name": "Placed", "roots": [
        {"name": "Lamp"},
        {"template": "Bullet", "name": "B1", "components": {"Tip/Linker": {"other": "/Lamp"}}}]})"),
                           "placed", LoadSceneMode::Single);
    // In "Tip/Linker" the last part names the component, and what precedes it is the path below
    // the instance's root. Only "other" is overridden, so speed keeps the 1 that the template's
    // own Tip has.
    auto* tip = GameObject::Find("B1")->transform().Find("Tip")->GetComponent<Linker>();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->other.Get(), GameObject::Find("Lamp"));
    EXPECT_FLOAT_EQ(tip->speed, 1);
}

TEST_F(Content, TemplateInstanceErrors) {
    struct Case {
        const char* doc;
        const char* message;
    };
    // Overrides can change just what the template already has. A component it lacks, an unknown
    // part, a list of children or a misspelt field is refused instead of being added or ignored.
    std::vector<Case> cases = {
        {R"({"name": "X", "roots": [{"template": "Nope"}]})", "no template named 'Nope'"},
        {R"({"name": "X", "roots": [{"template": "Bullet", "children": []}]})", "unknown key 'children'"},
        {R"({"name": "X", "roots": [{"template": "Bullet", "components": {"Camera": {}}}]})",
         "the template's part has no such component"},
        {R"({"name": "X", "roots": [{"template": "Bullet", "components": {"Nose/Linker": {}}}]})",
         "the template has no part 'Nose'"},
        {R"({"name": "X", "roots": [{"template": "Bullet", "components": {"Linker": {"speeed": 1}}}]})", "speeed"},
        {R"({"name": "X", "roots": [{"template": "Bullet", "components": {"Linker": {"other": "/Nowhere"}}}]})",
         "names nothing"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.doc);
        try {
            Rt().LoadSceneFromJson(Json::Parse(c.doc, "t"), "t", LoadSceneMode::Single);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(GameObject::Find("Bullet"), nullptr);
    }
}

TEST_F(Content, DataAssetsLoadOnceByNameFromListsAndSingleDocuments) {
    auto* slow = LoadAsset<SpeedTable>("Slow");
    ASSERT_NE(slow, nullptr);
    EXPECT_FLOAT_EQ(slow->speed, 1.5f);
    // The same pointer must come back, so users of a table share one object and a change made
    // through one is seen by the others.
    EXPECT_EQ(LoadAsset<SpeedTable>("Slow"), slow);  // kept for the whole run
    ASSERT_NE(LoadAsset<SpeedTable>("Single"), nullptr);
    EXPECT_FLOAT_EQ(LoadAsset<SpeedTable>("Fast")->speed, 9);
    EXPECT_EQ(LoadAsset("Missing"), nullptr);
    EXPECT_EQ(LoadAsset("Missing"), nullptr);
}

namespace {

// Refuses a negative speed once loaded, and may point at another table.
class CheckedTable : public Asset {
public:
    float speed = 0;
    // Typed as the base class, so it can point at any kind of asset; code that wants to follow the
    // chain further has to cast.
    Ref<Asset> next;
    void Fields(FieldVisitor& v) override {
        v.Field("speed", speed);
        v.Field("next", next);
    }
    // Gives just the field and the reason. The loader puts the file and the asset's name in front,
    // as in "tables.json: asset 'Negative': speed: below 0".
    void CheckLoaded() const override {
        if (speed < 0) throw EngineError("speed: below 0");
    }
};
ENGINE_REGISTER(CheckedTable);

}  // namespace

// An asset is filed only when whole: a refused or dangling one is never found
// afterwards, and neither is anything its chain of references loaded with it
// (which may point at it). Within the chain assets may refer to each other.
TEST_F(Content, DataAssetIsFiledOnlyOnceItsReferencesResolveAndItsCheckPasses) {
    // Returns the error text, or an empty string when the asset was accepted, so that success can
    // be compared in the same way.
    auto attempt = [&](const char* doc) -> std::string {
        try {
            Rt().RegisterAsset(Json::Parse(doc), "tables.json");
        } catch (const EngineError& e) {
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(attempt(R"({"type": "CheckedTable", "name": "Negative", "speed": -1})"),
              "tables.json: asset 'Negative': speed: below 0");
    EXPECT_EQ(LoadAsset("Negative"), nullptr);
    EXPECT_NE(attempt(R"({"type": "CheckedTable", "name": "Dangling", "next": "@Nowhere"})").find("names nothing"),
              std::string::npos);
    EXPECT_EQ(LoadAsset("Dangling"), nullptr);

    // "CycleA" and "CycleB" refer to each other; "BadCycleB" is refused, so
    // "BadCycleA", which it was loaded for, is refused with it.
    auto* a = LoadAsset<CheckedTable>("CycleA");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->next.Get(), nullptr);
    // Two steps along next lead back to the start. This needs CycleA to be visible to CycleB while
    // CycleA is itself still loading; waiting for it to be complete would never end.
    EXPECT_EQ(static_cast<CheckedTable*>(a->next.Get())->next.Get(), a);
    // The first request throws; after that both names are simply not found. Filing either one
    // would leave an asset whose reference points at one that was refused.
    EXPECT_THROW(LoadAsset("BadCycleA"), EngineError);
    EXPECT_EQ(LoadAsset("BadCycleA"), nullptr);
    EXPECT_EQ(LoadAsset("BadCycleB"), nullptr);

    // First has to be registered before Second, since a reference is resolved during registration,
    // as the Dangling case shows.
    EXPECT_EQ(attempt(R"({"type": "CheckedTable", "name": "First", "speed": 2})"), "");
    EXPECT_EQ(attempt(R"({"type": "CheckedTable", "name": "Second", "next": "@First"})"), "");
    auto* second = LoadAsset<CheckedTable>("Second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->next.Get(), LoadAsset("First"));
}

namespace {

enum class Mode { Walk, Run };

// Fields of every kind a copy carries: values, lists, nested records, free
// JSON, enums and references inside and outside the copied tree.
class Everything : public Component {
public:
    // Has no base class: a Fields method of its own is enough for the visitor to go into it, even
    // as the element of a list.
    struct Leg {
        float length = 0;
        std::vector<int> joints;
        void Fields(FieldVisitor& v) {
            v.Field("length", length);
            v.Field("joints", joints);
        }
    };
    bool flag = false;
    int64_t big = 0;
    double precise = 0;
    std::string label;
    Vector2 v2;
    Vector4 v4;
    Quaternion q;
    Color colour;
    Json::Value table;
    Mode mode = Mode::Walk;
    std::vector<Leg> legs;
    std::vector<Ref<GameObject>> marks;
    // Copying goes through these calls too, so a member left out here would keep its default in a
    // copy.
    void Fields(FieldVisitor& v) override {
        v.Field("flag", flag);
        v.Field("big", big);
        v.Field("precise", precise);
        v.Field("label", label);
        v.Field("v2", v2);
        v.Field("v4", v4);
        v.Field("q", q);
        v.Field("colour", colour);
        v.Field("table", table);
        v.Field("mode", mode);
        v.Field("legs", legs);
        v.Field("marks", marks);
    }
};

// Visits a field only when a flag outside its fields says so: the copy's
// visit differs from the original's.
class Moody : public Component {
public:
    // Not visited, so it does not reach a copy: the copy starts with false whatever the original
    // holds.
    bool extra = false;
    float speed = 0;
    float bonus = 0;
    void Fields(FieldVisitor& v) override {
        // With the flag set, the original visits bonus and then speed, while the copy visits speed
        // alone. Pairing the two visits by position would put the original's bonus of 7 into the
        // copy's speed, where the test expects 3.
        if (extra) v.Field("bonus", bonus);
        v.Field("speed", speed);
    }
};

}  // namespace

TEST_F(Content, CopiesCarryEveryKindOfField) {
    auto* original = Make("O");
    auto* inner = Make("Inner", original->GetTransform());
    auto* outer = Make("Outer");
    auto* e = original->AddComponent<Everything>();
    e->flag = true;
    e->big = 1ll << 40;
    // 0.1 differs between float and double, so the exact comparison below would catch a detour
    // through float.
    e->precise = 0.1;
    e->label = "a label longer than the small-string buffer";
    e->v2 = {1, 2};
    e->v4 = {1, 2, 3, 4};
    e->q = Quaternion::Euler(10, 20, 30);
    e->colour = {0.1f, 0.2f, 0.3f, 0.4f};
    e->table = Json::Parse(R"({"k": [1, 2, {"n": null}]})");
    e->mode = Mode::Run;
    e->legs = {{1.5f, {1, 2}}, {2.5f, {}}};
    // One reference inside the tree, one outside it and one empty: the first moves to the copy,
    // the second stays, and the third must remain null without being followed.
    e->marks = {inner, outer, nullptr};
    auto* moody = original->AddComponent<Moody>();
    moody->speed = 3;

    GameObject* copy = Instantiate(original);
    auto* c = copy->GetComponent<Everything>();
    EXPECT_TRUE(c->flag);
    EXPECT_EQ(c->big, 1ll << 40);
    EXPECT_EQ(c->precise, 0.1);
    EXPECT_EQ(c->label, e->label);
    EXPECT_EQ(c->v2, e->v2);
    EXPECT_EQ(c->v4, e->v4);
    EXPECT_EQ(c->q, e->q);
    EXPECT_EQ(c->colour, e->colour);
    EXPECT_EQ(c->table, e->table);
    EXPECT_EQ(c->mode, Mode::Run);
    ASSERT_EQ(c->legs.size(), 2u);
    EXPECT_EQ(c->legs[0].joints, (std::vector<int>{1, 2}));
    EXPECT_EQ(c->legs[1].length, 2.5f);
    ASSERT_EQ(c->marks.size(), 3u);
    EXPECT_EQ(c->marks[0].Get(), copy->transform().Find("Inner")->GetGameObject());  // inside: remapped
    EXPECT_EQ(c->marks[1].Get(), outer);                                             // outside: kept
    EXPECT_EQ(c->marks[2].Get(), nullptr);
    EXPECT_EQ(copy->GetComponent<Moody>()->speed, 3.0f);

    // The copy starts without the flag, so its visit lines up differently.
    moody->extra = true;
    moody->bonus = 7;
    GameObject* second = Instantiate(original);
    EXPECT_EQ(second->GetComponent<Moody>()->speed, 3.0f);
}

TEST(ObjectSlab, ObjectsMadeInARowLieInARowAndSlotsAreReused) {
    constexpr size_t size = 200;
    std::vector<char*> made;
    for (int i = 0; i < 8; ++i) made.push_back(static_cast<char*>(ObjectSlab::Allocate(size)));
    // One chunk holds many slots: consecutive ones follow each other.
    int adjacent = 0;
    // A request for 200 bytes takes a slot of 208, the next multiple of 16. Eight slots have seven
    // gaps between them, and one may differ, as it would where one chunk ends and another begins.
    for (size_t i = 1; i < made.size(); ++i) adjacent += made[i] - made[i - 1] == 208;
    EXPECT_GE(adjacent, 6);
    for (char* p : made) std::memset(p, 0xAB, size);
    ObjectSlab::Free(made[3], size);
    EXPECT_EQ(ObjectSlab::Allocate(size), made[3]);  // the last freed goes first
    void* large = ObjectSlab::Allocate(4096);        // beyond the slabs: the global heap
    std::memset(large, 0, 4096);
    ObjectSlab::Free(large, 4096);
    // made[3] was freed above and handed out again, so all eight slots are in use here and each is
    // freed once.
    for (char* p : made) ObjectSlab::Free(p, size);
}

// Numbers are checked against their field before any conversion (layer
// 4294967296 was layer 0), and a value of the wrong kind names its field.
TEST_F(Content, NumbersOutsideTheirFieldAndWrongKindsAreErrorsNamingTheField) {
    struct Case {
        const char* doc;
        const char* message;
    };
    // Neighbouring kinds are not converted: true is no number and 1 is no truth value. 1e39 fits a
    // double but exceeds the largest float, about 3.4e38, and 1e300 exceeds 64 bits. Where the
    // name itself is wrong, the message can only speak of "a root object".
    const Case cases[] = {
        {R"({"name": "X", "roots": [{"name": "A", "layer": 4294967296}]})",
         "object 'A': \"layer\": expected a whole number from 0 to 31, found 4294967296"},
        {R"({"name": "X", "roots": [{"name": "A", "layer": 32}]})", "\"layer\": expected a whole number from 0 to 31"},
        {R"({"name": "X", "roots": [{"name": "A", "layer": true}]})", "\"layer\": expected a whole number"},
        {R"({"name": "X", "roots": [{"name": "A", "active": 1}]})", "\"active\": expected true or false"},
        {R"({"name": "X", "roots": [{"name": "A", "tag": 5}]})", "\"tag\": expected a string"},
        {R"({"name": "X", "roots": [{"name": 5}]})", "a root object: \"name\": expected a string"},
        {R"({"name": "X", "roots": [{"name": "A", "components": {"Tally": {"count": 4294967296}}}]})",
         "Tally.count: the whole number 4294967296 is beyond the int range"},
        {R"({"name": "X", "roots": [{"name": "A", "components": {"Tally": {"total": 1e300}}}]})",
         "Tally.total: expected a whole number within 64 bits"},
        {R"({"name": "X", "roots": [{"name": "A", "components": {"Linker": {"speed": 1e39}}}]})",
         "Linker.speed: the number 1e+39 is beyond the float range"},
        {R"({"name": "X", "roots": [{"name": "A", "position": [1e300, 0, 0]}]})", "beyond the float range"},
        {R"({"name": "X", "roots": [{"name": "A", "components": {"Linker": {"enabled": "no"}}}]})",
         "\"enabled\": expected true or false"},
        {R"({"name": "X", "roots": [{"name": "A", "components": [{"type": 3}]}]})", "\"type\": expected a string"},
        {R"({"name": "X", "buildIndex": 4294967296, "roots": []})", "\"buildIndex\": expected a whole number"},
        {R"({"name": ["X"], "roots": []})", "\"name\": expected a string"},
    };
    Make("Before");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        try {
            Rt().LoadSceneFromJson(Json::Parse(c.doc, "test"), "scenes/X.json", LoadSceneMode::Single);
            ADD_FAILURE() << "no error";
        } catch (const EngineError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            // rfind from position 0 looks at the start alone, so the message must begin with the
            // file name given to the load, not with the "test" given to the parser.
            EXPECT_EQ(std::string(e.what()).rfind("scenes/X.json: ", 0), 0u) << e.what();
        }
        EXPECT_NE(GameObject::Find("Before"), nullptr);
    }
    // The ends of the ranges still load.
    Rt().LoadSceneFromJson(Json::Parse(R"({"name": "Y", "roots": [{"name": "B", "layer": 31, "components":
        {"Tally": {"count": -2147483648, "total": 9223372036854775807}}}]})"),
                           "scenes/Y.json", LoadSceneMode::Single);
    auto* tally = GameObject::Find("B")->GetComponent<Tally>();
    // Both numbers are the last that fit their fields, and layer 31 is the last layer, so a check
    // that is off by one would refuse this scene.
    EXPECT_EQ(tally->count, INT_MIN);
    EXPECT_EQ(tally->total, INT64_MAX);
}

TEST_F(Content, HierarchyDeeperThanTheLimitIsAnErrorNamingTheFile) {
    // Built in code: as text, the JSON nesting limit would stop it first.
    auto chain = [](int depth) {
        // Builds from the leaf outwards, so depth counts the parents above Leaf. Each step moves
        // the tree into its new parent; copying it instead would make the cost of 30,000 levels
        // grow with the square of the depth.
        Json::Value node = {{"name", "Leaf"}};
        for (int i = 0; i < depth; ++i) {
            Json::Value parent = {{"name", "N"}};
            parent["children"] = Json::Value::array();
            parent["children"].push_back(std::move(node));
            node = std::move(parent);
        }
        Json::Value scene = {{"name", "Deep"}};
        scene["roots"] = Json::Value::array();
        scene["roots"].push_back(std::move(node));
        return scene;
    };
    try {
        // A recursive loader that did not count levels could use up the call stack here, which
        // would end the program instead of giving an error to catch.
        Rt().LoadSceneFromJson(chain(30000), "scenes/Deep.json", LoadSceneMode::Single);
        FAIL() << "no error";
    } catch (const EngineError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("scenes/Deep.json: ", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find("nest deeper than 128 levels"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(SceneManager::GetSceneByName("Deep").IsValid());
    // The limit itself is still allowed: a leaf with 128 parents above it loads.
    Rt().LoadSceneFromJson(chain(128), "scenes/Deep.json", LoadSceneMode::Single);
    EXPECT_NE(GameObject::Find("Leaf"), nullptr);
}

namespace {

// A content folder of its own holding only the given world settings.
class WorldSettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's folder.
        folder_ = ::testing::TempDir() + "overcity-world-" + std::to_string(::getpid());
        Storage::CreateDirectory(folder_ + "/settings");
    }
    void TearDown() override { Storage::DeleteDirectory(folder_); }
    // Replaces the text of the one settings file and returns its path, with which the error
    // messages must begin.
    std::string Write(const std::string& text) {
        std::string path = folder_ + "/settings/world.json";
        Storage::WriteAllText(path, text);
        return path;
    }
    RuntimeSettings Settings() const {
        RuntimeSettings s;
        s.contentFolder = folder_;
        return s;
    }
    std::string folder_;
};

}  // namespace

TEST_F(WorldSettingsFile, AnUnreadableOrWrongDocumentIsAnErrorNamingTheFileAndField) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {R"({"layers": {"Default": 0)", ":1:25: unexpected end of input"},
        {"", ":1:1: "},
        {"[]", ": the world settings must be a JSON object"},
        {R"({"layers": []})", ": \"layers\": expected an object, found a list"},
        {R"({"layers": {"Deep": 4294967296}})", ": \"layers\": layer 'Deep': expected a whole number from 0 to 31"},
        {R"({"tags": "Player"})", ": \"tags\": expected a list"},
        {R"({"scenes": [{"name": 3}]})", ": \"scenes\"[0].name: expected a string"},
        {R"({"scenes": [{"name": "A", "buildIndex": 1.5}]})", ": \"scenes\"[0].buildIndex: expected a whole number"},
        {R"({"startScene": 4})", ": \"startScene\": expected a string"},
        {R"({"bootstrap": [1]})", ": \"bootstrap\"[0]: expected a string"},
        {R"({"fixedDeltaTime": 1e-30})", ": \"fixedDeltaTime\": expected seconds from 0.0001 to 1, found 1e-30"},
        {R"({"fixedDeltaTime": 2})", ": \"fixedDeltaTime\": expected seconds from 0.0001 to 1"},
        {R"({"fixedDeltaTime": "fast"})", ": \"fixedDeltaTime\": expected seconds from 0.0001 to 1, found a string"},
    };
    // The message must follow the path directly. In the first row the text is 24 characters long,
    // so the parser reports column 25, just past its end. List entries are named by index, as in
    // "scenes"[0].name, so that the wrong one can be found.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string path = Write(c.text);
        try {
            // When a constructor throws, the object's destructor does not run, so anything already
            // set up has to be undone before the error leaves it.
            Runtime runtime(Settings());
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()).rfind(path + c.message, 0), 0u) << e.what();
        }
    }
    // None of the refused runtimes blocks the next one.
    Write(R"({"fixedDeltaTime": 0.01})");
    Runtime runtime(Settings());
    EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.01f);
}

TEST_F(Content, AFixedStepOutsideItsRangeIsRefusedAndOneFrameStepsABoundedNumberOfTimes) {
    // A refused value leaves the step at 0.02. NaN compares false with both ends of the range, so
    // a check written as "below the minimum or above the maximum" would let it through.
    for (float bad : {1e-30f, 0.0f, -0.02f, INFINITY, NAN}) {
        Time::SetFixedDeltaTime(bad);
        EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.02f) << bad;
    }
    Time::SetFixedDeltaTime(static_cast<float>(Time::kMinFixedDeltaTime));
    struct Counter : Component {
        int steps = 0;
        void FixedUpdate() override { ++steps; }
    };
    auto* c = Make("Stepper")->AddComponent<Counter>();
    // A third of a second in steps of 0.0001 s is 3,333.3 steps, and rounding may give either
    // neighbour. Without the cap, 10 s would mean 100,000 steps in one frame.
    Frame(10.0);  // a long frame counts as the longest one, a third of a second
    EXPECT_GE(c->steps, 3333);
    EXPECT_LE(c->steps, 3334);
}
