// Content: scenes, templates and data assets as JSON documents, the field
// readers and writers, copies of templates, and scene switching.
//
// Document forms (under the content folder):
//   settings/world.json   {"layers": {"Default": 0, ...}, "tags": [...],
//                          "scenes": [{"name": "Menu", "buildIndex": 0}, ...], "startScene": "Loading"}
//   scenes/<Name>.json    {"name": "Game", "roots": [object, ...]}
//   templates/<Name>.json one object tree
//   assets/**.json        {"type": "QuestSO", "name": "Q1", ...fields} or {"assets": [...]}
// An object: {"name", "id"?, "tag"?, "layer"? (name or number), "active"?, "position"?, "euler"? or
//   "rotation"? [x,y,z,w], "scale"?, "components": {"Type": {fields}} or [{"type": "Type", ...}],
//   "children": [...]}. A component may say "enabled": false. In a scene, {"template": "Name",
//   "name"?, "id"?, "tag"?, "layer"?, "active"?, "position"?, "euler"?, "scale"?, "components"?}
//   places a copy of a template; its "components" ({"Type": {fields}}, or {"Part/Path/Type": ...}
//   for a part of the copy) override fields of the first component of each type, so that a copy
//   can refer to objects of the scene
//   (fields not named keep the template's values). The world settings may list "bootstrap" templates: the long-lived
//   objects the start-up scene makes, which the runner creates first when it starts another scene.
// References: "@Name" a template or data asset; "/Root/Child" a path in the scene being
// loaded; "./Child/Grandchild" a path from the root of the same tree; "." that root;
// "#id" an object of the same document by its "id"; null for none.
#include "platform/engine.h"
#include "platform/engine/content_check.h"
#include "platform/internal/engine/runtime_core.h"
#include "platform/internal/engine/scratch.h"
#include "platform/storage.h"

#include "platform/text.h"

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace Engine {

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
    // Opened as binary so that the bytes reach the parser unchanged on every platform.
    std::ifstream in(p, std::ios::binary);
    if (!in) throw EngineError(p.string() + ": cannot be read");
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Words for the kind of a value, used in "expected ..., found ..." errors. The default branch
// takes the integer, unsigned and floating kinds together as "a number".
std::string Describe(const Json::Value& v) {
    switch (v.type()) {
    case Json::Value::value_t::null: return "null";
    case Json::Value::value_t::boolean: return "a boolean";
    case Json::Value::value_t::string: return "a string";
    case Json::Value::value_t::array: return "a list";
    case Json::Value::value_t::object: return "an object";
    default: return "a number";
    }
}

float Num(const Json::Value& v, const std::string& where) {
    if (!v.is_number()) throw EngineError(where + ": expected a number, found " + Describe(v));
    // FloatIn gives nothing for a number that a float cannot hold: 1e39 is a valid JSON number but
    // ends here as an error naming the field, not as infinity in a component.
    auto f = Json::FloatIn(v);
    if (!f) throw EngineError(where + ": the number " + v.dump() + " is beyond the float range");
    return *f;
}

// The plain values of object, scene and world documents: a wrong kind or a
// number outside the field's range is a content error naming the field,
// never a library exception or a wrapped number.
std::string TextOf(const Json::Value& v, const std::string& where) {
    if (!v.is_string()) throw EngineError(where + ": expected a string, found " + Describe(v));
    return v.get<std::string>();
}

bool FlagOf(const Json::Value& v, const std::string& where) {
    if (!v.is_boolean()) throw EngineError(where + ": expected true or false, found " + Describe(v));
    return v.get<bool>();
}

int IntOf(const Json::Value& v, int min, int max, const std::string& where) {
    // The limits are ints, so a value that passes fits the cast below. A number out of range is
    // shown as written, while a value of another kind is shown by its kind: a layer of 40 reads
    // "from 0 to 31, found 40".
    auto i = Json::IntegerIn(v, min, max);
    if (!i)
        throw EngineError(where + ": expected a whole number from " + std::to_string(min) + " to " +
                          std::to_string(max) + ", found " + (v.is_number() ? v.dump() : Describe(v)));
    return static_cast<int>(*i);
}

// Objects nest at most this deep below a document's root: the loader walks a
// tree recursively, and so do activation and destruction.
constexpr int kMaxHierarchyDepth = 128;

// ---------------------------------------------------------------- the field reader

struct RefRequest {
    // A copy of the accessor, kept because the target may not be built yet when the field is
    // visited. It is called after the whole document is built, so the component it belongs to must
    // still be alive then.
    FieldVisitor::RefAccess access;
    Json::Value value;
    // The full field path at the time of reading; the reader and its path are gone when the
    // reference is resolved, and errors need it.
    std::string where;
    int rootId = 0;  // the tree whose "./" paths it may name
};

// Feeds a JSON document to a type's Fields visit. A stack of frames follows the visit into lists
// and records, and each value is looked up in the top frame. A field missing from the document is
// left untouched, which gives defaults to new components and lets an instance override just the
// fields it names.
class JsonReader final : public FieldVisitor {
public:
    // Content mode: unknown fields are errors; references are resolved later.
    JsonReader(const Json::Value& root, std::string where, bool strict) : strict_(strict), where_(std::move(where)) {
        // The reader keeps a pointer to the document and copies no part of it here, so the
        // document must outlive the reader.
        frames_.push_back(Frame{&root, {}, 0, true});
    }

    std::vector<RefRequest> refs;
    // Copy mode: references are indexes into this table, resolved at once.
    const std::vector<Object*>* copyRefs = nullptr;
    // Turns an original object into its counterpart in the copy; left empty, references keep the
    // objects in the table.
    std::function<Object*(Object*)> remap;

    // To be called after Fields, when the keys read are known. It checks the outermost object;
    // nested records are checked as each one ends.
    void Finish() { CheckUnknown(frames_.back()); }

    void Value(const char* name, bool& v) override {
        if (auto* n = Slot(name)) {
            if (n->is_boolean())
                v = n->get<bool>();
            else if (n->is_number_integer())
                v = n->get<int64_t>() != 0;
            else
                Fail(name, "expected true or false, found " + Describe(*n));
        }
    }
    void Value(const char* name, int& v) override {
        // Starts from the current value, so a missing field passes through unchanged. Reading in
        // 64 bits first lets 3000000000 be reported as out of range; a direct conversion to int
        // would wrap it.
        int64_t x = v;
        Value(name, x);
        if (x < INT_MIN || x > INT_MAX)
            Fail(name, "the whole number " + std::to_string(x) + " is beyond the int range");
        v = static_cast<int>(x);
    }
    void Value(const char* name, int64_t& v) override {
        if (auto* n = Slot(name)) {
            // The order of the tests decides the message: a number that is no 64-bit whole number
            // is quoted, true and false become 1 and 0, and other kinds are named.
            if (auto i = Json::IntegerIn(*n, INT64_MIN, INT64_MAX))
                v = *i;
            else if (n->is_number())
                Fail(name, "expected a whole number within 64 bits, found " + n->dump());
            else if (n->is_boolean())
                v = n->get<bool>() ? 1 : 0;
            else
                Fail(name, "expected a whole number, found " + Describe(*n));
        }
    }
    void Value(const char* name, float& v) override {
        if (auto* n = Slot(name)) v = Num(*n, Where(name));
    }
    void Value(const char* name, double& v) override {
        if (auto* n = Slot(name)) {
            if (n->is_number())
                v = n->get<double>();
            else
                Fail(name, "expected a number, found " + Describe(*n));
        }
    }
    void Value(const char* name, std::string& v) override {
        if (auto* n = Slot(name)) {
            if (n->is_string())
                v = n->get<std::string>();
            else if (n->is_null())
                v.clear();
            else
                Fail(name, "expected a string, found " + Describe(*n));
        }
    }
    void Value(const char* name, Vector2& v) override {
        if (auto* n = Slot(name)) {
            auto a = Floats(*n, name, 2, 2);
            v = {a[0], a[1]};
        }
    }
    void Value(const char* name, Vector3& v) override {
        if (auto* n = Slot(name)) {
            auto a = Floats(*n, name, 3, 3);
            v = {a[0], a[1], a[2]};
        }
    }
    void Value(const char* name, Vector4& v) override {
        if (auto* n = Slot(name)) {
            auto a = Floats(*n, name, 4, 4);
            v = {a[0], a[1], a[2], a[3]};
        }
    }
    void Value(const char* name, Quaternion& v) override {
        if (auto* n = Slot(name)) {
            auto a = Floats(*n, name, 3, 4);
            // Three numbers are Euler angles, four are the quaternion's x, y, z, w. Hand-written
            // quaternions are seldom of exact unit length, so the second form is normalized; [0,
            // 0, 0, 2] becomes [0, 0, 0, 1].
            v = a.size() == 3 ? Quaternion::Euler(a[0], a[1], a[2]) : Quaternion(a[0], a[1], a[2], a[3]).Normalized();
        }
    }
    void Value(const char* name, Color& v) override {
        if (auto* n = Slot(name)) {
            auto a = Floats(*n, name, 3, 4);
            // Alpha may be left out and is then 1, fully opaque.
            v = {a[0], a[1], a[2], a.size() == 4 ? a[3] : 1.0f};
        }
    }
    void Value(const char* name, Json::Value& v) override {
        // The subtree is taken as it stands. Its inner keys are not checked, since the key that
        // holds it counts as read.
        if (auto* n = Slot(name)) v = *n;
    }

    void Reference(const char* name, const RefAccess& ref) override {
        const Json::Value* n = Slot(name);
        if (!n) return;
        // In copy mode the value is the index JsonWriter gave the object. An index outside the
        // table yields null, and the remapped object still has to pass the field's own type test
        // before it is set.
        if (copyRefs) {
            if (n->is_null()) {
                ref.set(nullptr);
                return;
            }
            size_t i = n->get<size_t>();
            Object* orig = i < copyRefs->size() ? (*copyRefs)[i] : nullptr;
            Object* target = orig && remap ? remap(orig) : orig;
            ref.set(target ? ref.accept(target) : nullptr);
            return;
        }
        if (n->is_null()) {
            ref.set(nullptr);
            return;
        }
        // Queued, not resolved: a scene may name an object that comes later in the same document.
        // Null is settled above at once, as it needs no lookup.
        if (!n->is_string()) Fail(name, "expected a reference text, found " + Describe(*n));
        refs.push_back(RefRequest{ref, *n, Where(name)});
    }

    size_t BeginList(const char* name, size_t currentSize) override {
        const Json::Value* n = Slot(name);
        if (!n || n->is_null()) {
            // An absent list still pushes a frame, so that EndList has one to pop. With no node
            // every item lookup finds nothing, and returning the current size makes the visit walk
            // the existing items without changing them.
            frames_.push_back(Frame{nullptr, {}, 0, false});
            return currentSize;
        }
        if (!n->is_array()) Fail(name, "expected a list, found " + Describe(*n));
        // Names are pushed just for lists that exist, which is what EndList tests through the
        // frame's node before it pops them.
        names_.push_back(name ? name : "[]");
        frames_.push_back(Frame{n, {}, 0, false});
        listNamed_.push_back(true);
        return n->size();
    }
    void ListItem(size_t index) override { frames_.back().index = index; }
    void EndList() override {
        // Read before the frame is popped, because it tells whether BeginList added a name as
        // well.
        bool had = frames_.back().node != nullptr;
        frames_.pop_back();
        if (had) {
            names_.pop_back();
            listNamed_.pop_back();
        }
    }
    bool BeginRecord(const char* name) override {
        const Json::Value* n = Slot(name);
        // Nothing is pushed when the answer is false, so EndRecord must not follow; it would pop
        // the frame of the enclosing object.
        if (!n || n->is_null()) return false;
        if (!n->is_object()) Fail(name, "expected an object, found " + Describe(*n));
        // A record inside a list has no name and is shown by its index, taken from the list's
        // frame before the record's own frame goes on top.
        names_.push_back(name ? name : "[" + std::to_string(frames_.back().index) + "]");
        frames_.push_back(Frame{n, {}, 0, true});
        return true;
    }
    void EndRecord() override {
        // Checked while the record's name is still on the path, so the error shows where the
        // unknown field lies.
        CheckUnknown(frames_.back());
        frames_.pop_back();
        names_.pop_back();
    }

private:
    // One open object or list. The set of keys read so far is what the unknown-field check
    // compares with the document; the index matters for lists alone.
    struct Frame {
        const Json::Value* node;
        std::set<std::string> used;
        size_t index;
        bool isObject;
    };

    // Finds the value for the field being visited: by key in an object, by the current index in a
    // list when the name is null. Null means there is no such value and the field keeps what it
    // has; a JSON null is returned as a value, so each reader decides what it means.
    const Json::Value* Slot(const char* name) {
        Frame& f = frames_.back();
        if (!f.node) return nullptr;
        if (name) {
            if (!f.isObject) return nullptr;
            auto it = f.node->find(name);
            if (it == f.node->end()) return nullptr;
            // Marked as read even if the value later proves to be of the wrong kind; that case
            // throws before the unknown-field check is reached.
            f.used.insert(name);
            return &*it;
        }
        if (!f.node->is_array() || f.index >= f.node->size()) return nullptr;
        return &(*f.node)[f.index];
    }

    void CheckUnknown(const Frame& f) {
        // Copies are read with the check off. The three keys excepted below belong to the loader,
        // which reads them itself from components and data assets, so a type's Fields need not
        // visit them.
        if (!strict_ || !f.node || !f.isObject) return;
        for (auto it = f.node->begin(); it != f.node->end(); ++it)
            if (!f.used.count(it.key()) && it.key() != "type" && it.key() != "enabled" && it.key() != "name")
                throw EngineError(Where(it.key().c_str()) + ": unknown field");
    }

    // Reads a vector or colour as a list or as an object with letters for keys. The result holds
    // from min to max numbers, and callers look at its size to see whether the optional last one
    // was given: {"r": 1, "g": 0, "b": 0} for a colour gives three, and the caller adds alpha 1.
    std::vector<float> Floats(const Json::Value& n, const char* name, size_t min, size_t max) {
        std::vector<float> out;
        if (n.is_array()) {
            if (n.size() < min || n.size() > max)
                Fail(name,
                     "expected " + std::to_string(min) + (min == max ? "" : " to " + std::to_string(max)) + " numbers");
            for (auto& e : n) out.push_back(Num(e, Where(name)));
        } else if (n.is_object()) {
            static const char* keys[4] = {"x", "y", "z", "w"};
            static const char* colourKeys[4] = {"r", "g", "b", "a"};
            // The presence of "r" picks the colour letters for the whole object; without it x, y,
            // z, w are expected.
            bool colour = n.contains("r");
            for (size_t i = 0; i < max; ++i) {
                const char* k = colour ? colourKeys[i] : keys[i];
                if (n.contains(k))
                    out.push_back(Num(n[k], Where(name)));
                else if (i < min)
                    Fail(name, std::string("missing '") + k + "'");
            }
        } else {
            Fail(name, "expected a list of numbers, found " + Describe(n));
        }
        return out;
    }

    // Builds the path shown in errors. For a field "title" in the third record of a list "steps"
    // it ends in ".steps.[2].title"; for a plain third element of that list, which has no name of
    // its own, it ends in ".steps[2]".
    std::string Where(const char* name) const {
        std::string w = where_;
        for (auto& n : names_) w += "." + n;
        if (name)
            w += std::string(".") + name;
        else if (frames_.size() > 1)
            w += "[" + std::to_string(frames_.back().index) + "]";
        return w;
    }

    [[noreturn]] void Fail(const char* name, const std::string& what) { throw EngineError(Where(name) + ": " + what); }

    bool strict_;
    std::string where_;
    std::vector<Frame> frames_;
    std::vector<std::string> names_;
    std::vector<bool> listNamed_;
};

// ---------------------------------------------------------------- the field writer

class JsonWriter final : public FieldVisitor {
public:
    Json::Value root = Json::Value::object();
    // Objects met as references, in visiting order. The document holds their places in this table,
    // because a live object has no text form that could be read back.
    std::vector<Object*> refs;

    // The first frame points at this writer's own root, so a writer must not be copied or moved
    // once made.
    JsonWriter() { stack_.push_back({&root, 0}); }

    void Value(const char* name, bool& v) override { Slot(name) = v; }
    void Value(const char* name, int& v) override { Slot(name) = v; }
    void Value(const char* name, int64_t& v) override { Slot(name) = v; }
    void Value(const char* name, float& v) override { Slot(name) = v; }
    void Value(const char* name, double& v) override { Slot(name) = v; }
    void Value(const char* name, std::string& v) override { Slot(name) = v; }
    // Braced numbers become a JSON list, the form that the reader's Floats takes back.
    void Value(const char* name, Vector2& v) override { Slot(name) = {v.x, v.y}; }
    void Value(const char* name, Vector3& v) override { Slot(name) = {v.x, v.y, v.z}; }
    void Value(const char* name, Vector4& v) override { Slot(name) = {v.x, v.y, v.z, v.w}; }
    // All four numbers are written, so the reader takes them as a quaternion and not as Euler
    // angles.
    void Value(const char* name, Quaternion& v) override { Slot(name) = {v.x, v.y, v.z, v.w}; }
    void Value(const char* name, Color& v) override { Slot(name) = {v.r, v.g, v.b, v.a}; }
    void Value(const char* name, Json::Value& v) override { Slot(name) = v; }
    void Reference(const char* name, const RefAccess& ref) override {
        Object* o = ref.get();
        if (!o) {
            Slot(name) = nullptr;
            return;
        }
        // The size before the push is the index of the new entry: the first reference is written
        // as 0, the second as 1.
        Slot(name) = refs.size();
        refs.push_back(o);
    }
    size_t BeginList(const char* name, size_t currentSize) override {
        Json::Value& n = Slot(name);
        // Written even when there are no items, so that reading it back empties the destination's
        // list instead of leaving it alone.
        n = Json::Value::array();
        // The pointer into the parent stays good because the parent does not grow while this frame
        // is on top; new values go to the innermost node until the frame is popped.
        stack_.push_back({&n, 0});
        return currentSize;
    }
    void ListItem(size_t index) override { stack_.back().index = index; }
    void EndList() override { stack_.pop_back(); }
    bool BeginRecord(const char* name) override {
        Json::Value& n = Slot(name);
        n = Json::Value::object();
        stack_.push_back({&n, 0});
        return true;
    }
    void EndRecord() override { stack_.pop_back(); }

private:
    struct Frame {
        Json::Value* node;
        size_t index;
    };
    Json::Value& Slot(const char* name) {
        Frame& f = stack_.back();
        // A named value is created in the object on first use. For a list item the loop below pads
        // with nulls until the index exists: index 2 in an empty list makes it three long.
        if (name) return (*f.node)[name];
        while (f.node->size() <= f.index) f.node->push_back(nullptr);
        return (*f.node)[f.index];
    }
    std::vector<Frame> stack_;
};

// ---------------------------------------------------------------- the field copier

// Copies designer fields from one component to another of the same type
// without a document between them: the recorder takes each of the source's
// values in visiting order (a visit may hand over a temporary, so values are
// copied, never pointed at), and the applier assigns them to the destination
// in the same order. Fields that depend on values visited before them still
// line up, as the destination has those values by then. Should a type's
// fields not line up anyway, the applier says so and the caller copies
// through a document instead.
enum class TapeKind : uint8_t {
    Bool,
    Int,
    Int64,
    Float,
    Double,
    String,
    Vec2,
    Vec3,
    Vec4,
    Quat,
    Colour,
    Json,
    Ref,
    // The shape is taped along with the values, so a list or record that begins or ends at another
    // place on the destination shows up as a mismatch instead of shifting later values into the
    // wrong fields.
    List,
    Item,
    EndList,
    Record,
    EndRecord
};

// The fields both ends of the copier treat alike: a plain value is one tape
// entry of its kind, which the derived visitor's Plain records or applies.
template <class Derived>
class PlainFieldVisitor : public FieldVisitor {
public:
    // The field's name is ignored; on the tape the order and kind of the entries alone tie a value
    // to its field.
    void Value(const char*, bool& v) override { Self().Plain(TapeKind::Bool, v); }
    void Value(const char*, int& v) override { Self().Plain(TapeKind::Int, v); }
    void Value(const char*, int64_t& v) override { Self().Plain(TapeKind::Int64, v); }
    void Value(const char*, float& v) override { Self().Plain(TapeKind::Float, v); }
    void Value(const char*, double& v) override { Self().Plain(TapeKind::Double, v); }
    void Value(const char*, Vector2& v) override { Self().Plain(TapeKind::Vec2, v); }
    void Value(const char*, Vector3& v) override { Self().Plain(TapeKind::Vec3, v); }
    void Value(const char*, Vector4& v) override { Self().Plain(TapeKind::Vec4, v); }
    void Value(const char*, Quaternion& v) override { Self().Plain(TapeKind::Quat, v); }
    void Value(const char*, Color& v) override { Self().Plain(TapeKind::Colour, v); }

private:
    // Resolves the derived visitor's Plain at compile time, which a virtual function could not do,
    // as Plain is a template.
    Derived& Self() { return static_cast<Derived&>(*this); }
};

// The source side of the copy. Plain values go into the entries themselves, while texts and JSON
// values go into side lists, since their bytes cannot simply be copied.
class FieldRecorder final : public PlainFieldVisitor<FieldRecorder> {
public:
    using Kind = TapeKind;
    struct Entry {
        Kind kind;
        size_t size;  // a list's length, or the index of a string or JSON value
        Object* ref;
        // Room for the largest plain kind, four floats, with the alignment a double or a 64-bit
        // integer wants. Plain refuses to compile for a type that does not fit.
        alignas(8) unsigned char value[16];
    };
    // References to lists that the caller owns. The caller clears and reuses them for one
    // component after another, so the memory they have gained is kept, and they must outlive both
    // recorder and applier.
    struct Tape {
        std::vector<Entry>& entries;
        std::vector<std::string>& strings;
        std::vector<Json::Value>& jsons;
    };
    explicit FieldRecorder(Tape tape) : tape_(tape) {}

    using PlainFieldVisitor::Value;

    void Value(const char*, std::string& v) override {
        // The index is noted before the push, so it is the place the text is about to take.
        Note(Kind::String, tape_.strings.size());
        tape_.strings.push_back(v);
    }
    void Value(const char*, Json::Value& v) override {
        Note(Kind::Json, tape_.jsons.size());
        tape_.jsons.push_back(v);
    }
    // The original object is noted as it is; the applier maps it to its copy when it is assigned.
    void Reference(const char*, const RefAccess& ref) override { Note(Kind::Ref, 0).ref = ref.get(); }
    size_t BeginList(const char*, size_t currentSize) override {
        Note(Kind::List, currentSize);
        return currentSize;
    }
    void ListItem(size_t index) override { Note(Kind::Item, index); }
    void EndList() override { Note(Kind::EndList, 0); }
    bool BeginRecord(const char*) override {
        Note(Kind::Record, 0);
        return true;
    }
    void EndRecord() override { Note(Kind::EndRecord, 0); }

private:
    // The base calls Plain, which is private here.
    friend PlainFieldVisitor;
    Entry& Note(Kind k, size_t size) {
        tape_.entries.push_back(Entry{k, size, nullptr, {}});
        return tape_.entries.back();
    }
    template <class T>
    void Plain(Kind k, const T& v) {
        // What makes the byte copy below valid: the type has no copy logic of its own, and its
        // bytes fit the entry.
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(Entry::value));
        std::memcpy(Note(k, 0).value, &v, sizeof(T));
    }
    Tape tape_;
};

// The destination side. It walks the same tape while the destination's Fields runs and stops
// assigning at the first entry that does not match. LinedUp then tells the caller whether the
// result can be kept.
class FieldApplier final : public PlainFieldVisitor<FieldApplier> {
public:
    using Kind = FieldRecorder::Kind;
    FieldApplier(const FieldRecorder::Tape& tape, const std::function<Object*(Object*)>& remap)
        : tape_(tape), remap_(remap) {}
    // Every recorded field was applied, in the same order.
    bool LinedUp() const { return ok_ && next_ == tape_.entries.size(); }

    using PlainFieldVisitor::Value;

    void Value(const char*, std::string& v) override {
        if (const auto* e = Next(Kind::String)) v = tape_.strings[e->size];
    }
    void Value(const char*, Json::Value& v) override {
        if (const auto* e = Next(Kind::Json)) v = tape_.jsons[e->size];
    }
    void Reference(const char*, const RefAccess& ref) override {
        const FieldRecorder::Entry* e = Next(Kind::Ref);
        if (!e) return;
        // Null stays null without asking the map. An object the field's type test turns down is
        // set as null.
        Object* target = e->ref ? remap_(e->ref) : nullptr;
        ref.set(target ? ref.accept(target) : nullptr);
    }
    size_t BeginList(const char*, size_t currentSize) override {
        const FieldRecorder::Entry* e = Next(Kind::List);
        // The recorded length makes the destination's list as long as the source's. After a
        // mismatch the current size is returned, so the visit can run to its end without harm.
        return e ? e->size : currentSize;
    }
    void ListItem(size_t) override { Next(Kind::Item); }
    void EndList() override { Next(Kind::EndList); }
    bool BeginRecord(const char*) override { return Next(Kind::Record) != nullptr; }
    void EndRecord() override { Next(Kind::EndRecord); }

private:
    friend PlainFieldVisitor;
    const FieldRecorder::Entry* Next(Kind k) {
        // The first mismatch is final: once ok_ is false no later entry is handed out, even one of
        // a fitting kind. Fields assigned before it keep their values until the caller writes them
        // again through a document.
        if (!ok_ || next_ >= tape_.entries.size() || tape_.entries[next_].kind != k) {
            ok_ = false;
            return nullptr;
        }
        return &tape_.entries[next_++];
    }
    template <class T>
    void Plain(Kind k, T& v) {
        if (const FieldRecorder::Entry* e = Next(k)) std::memcpy(&v, e->value, sizeof(T));
    }
    FieldRecorder::Tape tape_;
    // Held by reference, so the function must outlive the applier; a temporary lambda passed in
    // would be gone by the first use.
    const std::function<Object*(Object*)>& remap_;
    size_t next_ = 0;
    bool ok_ = true;
};

}  // namespace

// ---------------------------------------------------------------- loader

class ContentLoader {
public:
    // One loader serves one document. The source name opens its error messages, and the ids, tree
    // roots and created objects it gathers give the references their meaning.
    ContentLoader(RuntimeCore& rt, std::string source) : rt_(rt), source_(std::move(source)) {}

    // Builds a tree inactive (no hooks); the caller activates it.
    GameObject* Build(const Json::Value& doc, Transform* parent, int scene, bool asTemplate, GameObject* treeRoot,
                      const std::string& path) {
        if (!doc.is_object()) throw EngineError(source_ + ": " + path + ": an object must be a JSON object");
        if (doc.contains("template")) return BuildInstance(doc, parent, scene, asTemplate, treeRoot, path);
        std::string name = doc.contains("name")
                               ? TextOf(doc["name"], source_ + ": " +
                                                         (path.empty() ? std::string("a root object")
                                                                       : "an object under '" + path + "'") +
                                                         ": \"name\"")
                               : std::string("GameObject");
        std::string where = source_ + ": object '" + (path.empty() ? name : path + "/" + name) + "'";
        GameObject* go = rt_.NewObject(name, parent, scene, asTemplate);
        // Noted straight after creation, before any step that can throw, so that Abandon finds
        // each object of a document that fails halfway.
        created_.emplace_back(go);
        if (!treeRoot) treeRoot = go;
        // Maps each object to the top of its own tree, the starting point of "./" references. For
        // a scene with roots A and B, a "./Door" inside B is searched under B alone.
        roots_[go] = treeRoot;
        // Not active until the caller says so: hooks wait for activation.
        go->activeInHierarchy_ = false;
        static const std::set<std::string> keys = {"name",  "id",       "tag",   "layer",      "active",  "position",
                                                   "euler", "rotation", "scale", "components", "children"};
        // A misspelt key stops the load with the object's path instead of being dropped without a
        // word. This is why the reader for the pose below can run with its own check off.
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (!keys.count(it.key())) throw EngineError(where + ": unknown key '" + it.key() + "'");
        ReadPlainKeys(doc, go, where);
        JsonReader tr(doc, where, false);
        // Scale starts at one, as an object without the key must keep its size.
        Vector3 pos, scale = Vector3::One();
        Quaternion rot;
        tr.Value("position", pos);
        tr.Value("scale", scale);
        // Given both forms of rotation, "euler" wins and "rotation" is not read.
        if (doc.contains("euler")) {
            Vector3 e;
            tr.Value("euler", e);
            rot = Quaternion::Euler(e);
        } else {
            tr.Value("rotation", rot);
        }
        go->transform_->localPosition_ = pos;
        go->transform_->localRotation_ = rot;
        go->transform_->localScale_ = scale;

        if (doc.contains("components")) {
            const auto& comps = doc["components"];
            // The object form holds one component per type name; the list form is needed to put
            // two of the same type on one object.
            if (comps.is_object()) {
                for (auto it = comps.begin(); it != comps.end(); ++it) AddComponent(go, it.key(), it.value(), where);
            } else if (comps.is_array()) {
                for (auto& c : comps) {
                    if (!c.is_object() || !c.contains("type"))
                        throw EngineError(where + ": a component in a list needs a \"type\"");
                    // The whole entry is passed as the fields, its "type" included, which the
                    // unknown-field check lets through.
                    AddComponent(go, TextOf(c["type"], where + ": \"type\""), c, where);
                }
            } else {
                throw EngineError(where + ": \"components\" must be an object or a list");
            }
        }
        if (doc.contains("children")) {
            const auto& children = doc["children"];
            if (!children.is_array()) throw EngineError(where + ": \"children\" must be a list");
            // Counted per level of children that is entered, so 128 levels load and the 129th
            // throws, before the recursion can use up the stack. Empty lists do not count, and
            // neither does the number of siblings.
            if (!children.empty() && ++depth_ > kMaxHierarchyDepth)
                throw EngineError(where + ": objects nest deeper than " + std::to_string(kMaxHierarchyDepth) +
                                  " levels");
            for (auto& c : children)
                Build(c, go->transform_, scene, asTemplate, treeRoot, path.empty() ? name : path + "/" + name);
            // Balances the increment, so that the next branch starts from the same level. A throw
            // skips it, but then the loader is given up with its document.
            if (!children.empty()) --depth_;
        }
        return go;
    }

    // Runs after the last object is built, which lets references point forwards and in circles. A
    // text that finds nothing and a target of the wrong kind are separate errors, both with the
    // path of the field.
    void ResolveReferences() {
        for (auto& r : refs_) {
            std::string text = r.value.get<std::string>();
            Object* target = Resolve(text, r);
            if (!target) throw EngineError(r.where + ": reference '" + text + "' names nothing");
            Object* accepted = r.access.accept(target);
            if (!accepted) throw EngineError(r.where + ": reference '" + text + "' is of the wrong kind");
            r.access.set(accepted);
        }
        refs_.clear();
    }

    // Builds a scene document aside as a load would and drops it, throwing
    // what the load would throw.
    static void CheckScene(RuntimeCore& rt, const Json::Value& document, const std::string& src) {
        if (!document.is_object()) throw EngineError(src + ": a scene must be a JSON object");
        if (!document.contains("name") || TextOf(document["name"], src + ": \"name\"").empty())
            throw EngineError(src + ": a scene needs a \"name\"");
        if (document.contains("buildIndex")) IntOf(document["buildIndex"], INT_MIN, INT_MAX, src + ": \"buildIndex\"");
        ContentLoader loader(rt, src);
        std::vector<std::unique_ptr<GameObject>> staged;
        // While this is set, new objects go to the staged list and stay out of the world's own
        // lists.
        rt.staged_ = &staged;
        try {
            if (document.contains("roots")) {
                if (!document["roots"].is_array()) throw EngineError(src + ": \"roots\" must be a list");
                // The next handle is borrowed but not used up: the objects need some scene handle,
                // and they are gone before a real scene takes it.
                for (auto& o : document["roots"]) loader.Build(o, nullptr, rt.nextSceneHandle_, false, nullptr, "");
            }
            loader.ResolveReferences();
        } catch (...) {
            // Abandon empties the staged list through staged_, so it has to run before the pointer
            // is cleared.
            loader.Abandon();
            rt.staged_ = nullptr;
            throw;
        }
        // A good document is dropped just like a bad one. Data assets that its references loaded
        // on the way stay loaded.
        loader.Abandon();
        rt.staged_ = nullptr;
    }

    // Removes everything built so far without running hooks.
    void Abandon() {
        // Handles are released first, so a reference that was already set to one of these objects
        // reads as null once the object is deleted.
        for (auto& r : created_)
            if (GameObject* go = r.Get()) {
                go->destroyed_ = true;
                for (auto& c : go->components_) {
                    c->destroyed_ = true;
                    c->ReleaseHandle();
                }
                go->ReleaseHandle();
            }
        auto drop = [](std::vector<std::unique_ptr<GameObject>>& list) {
            std::erase_if(list, [](const std::unique_ptr<GameObject>& o) {
                if (!o->destroyed_) return false;
                // The links to parent and children are cut before the object is deleted, since its
                // neighbours are being deleted in the same pass, in list order and not in tree
                // order.
                o->transform_->children_.clear();
                o->transform_->parent_ = nullptr;
                return true;
            });
        };
        drop(rt_.objects_);
        drop(rt_.templates_);
        if (rt_.staged_) drop(*rt_.staged_);
        created_.clear();
    }

    std::vector<RefRequest> refs_;

private:
    // "id", "tag", "layer" and "active" of an object or a template instance.
    void ReadPlainKeys(const Json::Value& doc, GameObject* go, const std::string& where) {
        // An id used twice in a document refers to the object read last.
        if (doc.contains("id")) ids_[TextOf(doc["id"], where + ": \"id\"")] = go;
        if (doc.contains("tag")) go->tag_ = TextOf(doc["tag"], where + ": \"tag\"");
        if (doc.contains("layer")) {
            const auto& l = doc["layer"];
            // A name may be unknown and gives -1, while a number has already been held to 0
            // through 31, so the error below is about names.
            int layer = l.is_string() ? rt_.LayerByName(l.get<std::string>()) : IntOf(l, 0, 31, where + ": \"layer\"");
            if (layer < 0) throw EngineError(where + ": unknown layer " + l.dump());
            go->layer_ = layer;
        }
        if (doc.contains("active")) go->activeSelf_ = FlagOf(doc["active"], where + ": \"active\"");
    }

    // {"template": "Name", "name"?, "id"?, "tag"?, "layer"?, "active"?, "position"?, "euler"?, "scale"?}:
    // a copy of a template placed in the document, named after the template.
    GameObject* BuildInstance(const Json::Value& doc, Transform* parent, int scene, bool asTemplate,
                              GameObject* treeRoot, const std::string& path) {
        // A "template" value that is not a string becomes an empty name and fails below as a
        // template that was not found.
        std::string templateName = doc["template"].is_string() ? doc["template"].get<std::string>() : std::string();
        std::string where = source_ + ": object '" + (path.empty() ? templateName : path + "/" + templateName) + "'";
        if (asTemplate) throw EngineError(where + ": templates cannot hold template instances");
        // An instance may not give "rotation" or "children": its turn is set by "euler", and its
        // parts come from the template.
        static const std::set<std::string> keys = {"template", "name",     "id",    "tag",   "layer",
                                                   "active",   "position", "euler", "scale", "components"};
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (!keys.count(it.key()))
                throw EngineError(where + ": unknown key '" + it.key() + "' for a template instance");
        GameObject* original = templateName.empty() ? nullptr : rt_.FindTemplate(templateName);
        if (!original) throw EngineError(where + ": no template named '" + templateName + "'");
        // Copied without activation, as for objects built from the document; hooks have to wait
        // until the overrides are in and the references are set.
        GameObject* go = rt_.Copy(original, parent, nullptr, nullptr, false, scene);
        // Copy adds "(Clone)" to the name. It is replaced here, so that "/Name" paths and parts of
        // the scene can find the instance by a plain name.
        go->SetName(doc.contains("name") ? TextOf(doc["name"], where + ": \"name\"") : templateName);
        std::vector<Transform*> made;
        go->transform_->Descendants(made);
        // The list holds the copy's root and all its parts. They are noted one by one, so that
        // Abandon removes them and "./" references work; an instance placed inside a tree counts
        // as part of that outer tree.
        for (Transform* t : made) {
            created_.emplace_back(t->GetGameObject());
            roots_[t->GetGameObject()] = treeRoot ? treeRoot : go;
        }
        ReadPlainKeys(doc, go, where);
        JsonReader tr(doc, where, false);
        // Starts from the template's own pose, so a key that is missing keeps it. A plain object
        // starts from fixed defaults instead.
        Vector3 pos = go->transform_->localPosition_, scale = go->transform_->localScale_;
        tr.Value("position", pos);
        tr.Value("scale", scale);
        go->transform_->localPosition_ = pos;
        go->transform_->localScale_ = scale;
        if (doc.contains("euler")) {
            Vector3 e;
            tr.Value("euler", e);
            go->transform_->localRotation_ = Quaternion::Euler(e);
        }
        if (doc.contains("components")) OverrideComponents(go, doc["components"], where);
        return go;
    }

    void OverrideComponents(GameObject* go, const Json::Value& comps, const std::string& where) {
        if (!comps.is_object()) throw EngineError(where + ": \"components\" of a template instance must be an object");
        for (auto it = comps.begin(); it != comps.end(); ++it) {
            std::string w = where + ": " + it.key();
            if (!it.value().is_object()) throw EngineError(w + ": fields must be an object");
            // "Type" names the root's component, "Child/Path/Type" one of a part of the copy.
            std::string key = it.key();
            // The last slash divides path and type: "Arm/Hand/Light" means the component Light on
            // the part "Arm/Hand", and "Light" alone means the one on the instance's root.
            size_t slash = key.rfind('/');
            GameObject* owner = go;
            if (slash != std::string::npos) {
                Transform* part = go->transform_->Find(key.substr(0, slash));
                if (!part) throw EngineError(w + ": the template has no part '" + key.substr(0, slash) + "'");
                owner = part->GetGameObject();
                key = key.substr(slash + 1);
            }
            Component* target = nullptr;
            // With several components of the type the first is taken; the others cannot be reached
            // by an override.
            for (auto& c : owner->components_)
                if (c->type_ && c->type_->name == key) {
                    target = c.get();
                    break;
                }
            if (!target) throw EngineError(w + ": the template's part has no such component");
            JsonReader reader(it.value(), w, true);
            // The component already has the template's values, and the reader changes just the
            // fields that are named here. References it meets are queued with those of the scene,
            // so an override can point at scene objects.
            target->Fields(reader);
            reader.Finish();
            for (auto& r : reader.refs) {
                // The root of the tree around the instance, not the part, so "./" means the same
                // in an override for any part.
                r.rootId = roots_[go]->GetInstanceID();
                refs_.push_back(std::move(r));
            }
        }
    }

    void AddComponent(GameObject* go, const std::string& typeName, const Json::Value& fields,
                      const std::string& where) {
        const ComponentType* type = ComponentRegistry::Find(typeName);
        std::string w = where + ": " + typeName;
        if (!type) throw EngineError(w + ": unknown component type");
        if (typeName == "Transform") throw EngineError(w + ": every object has its transform already");
        if (!type->createComponent) throw EngineError(w + ": cannot be created from content");
        if (!fields.is_object()) throw EngineError(w + ": fields must be an object");
        auto c = type->createComponent();
        Component* raw = c.get();
        // Owner and type are set before Fields runs, since the type's own code may ask for its
        // object while its fields are visited.
        raw->gameObject_ = go;
        raw->type_ = type;
        // Read here because it belongs to the component and not to its designer fields. Assigned
        // directly, so no enable or disable hook runs during the build.
        if (fields.contains("enabled")) raw->enabled_ = FlagOf(fields["enabled"], w + ": \"enabled\"");
        // The object owns the component from here on. If a field fails below, it goes away with
        // its object in Abandon.
        go->TakeComponent(std::move(c));
        JsonReader reader(fields, w, true);
        raw->Fields(reader);
        reader.Finish();
        for (auto& r : reader.refs) {
            r.rootId = roots_[go]->GetInstanceID();
            refs_.push_back(std::move(r));
        }
    }

    // Finds the object a text names and lets the field pick what it needs from it, the object
    // itself or one of its components. Null means that nothing was found, while a text in none of
    // the known forms throws.
    Object* Resolve(const std::string& text, const RefRequest& r) {
        if (text.empty()) return nullptr;
        if (text[0] == '@') {
            std::string name = text.substr(1);
            // A data asset is taken only if the field accepts its kind; otherwise the search goes
            // on to templates. An asset and a template may therefore share a name, and the field's
            // type decides between them. Both lookups may load a document on the way.
            if (Asset* a = rt_.FindAsset(name))
                if (r.access.accept(a)) return a;
            if (GameObject* t = rt_.FindTemplate(name)) return r.access.resolveOnObject(t);
            return nullptr;
        }
        if (text[0] == '#') {
            auto it = ids_.find(text.substr(1));
            return it == ids_.end() ? nullptr : r.access.resolveOnObject(it->second.Get());
        }
        // The tree is found again by its root's instance id, which was noted when the field was
        // read.
        GameObject* root = nullptr;
        for (auto& [go, rt] : roots_)
            if (rt->GetInstanceID() == r.rootId) {
                root = rt;
                break;
            }
        if (text == ".") return r.access.resolveOnObject(root);
        if (text.rfind("./", 0) == 0) {
            Transform* t = root ? root->transform_->Find(text.substr(2)) : nullptr;
            return t ? r.access.resolveOnObject(t->GetGameObject()) : nullptr;
        }
        if (text[0] == '/') {
            std::string rest = text.substr(1);
            size_t slash = rest.find('/');
            std::string first = rest.substr(0, slash);
            for (auto& c : created_) {
                GameObject* go = c.Get();
                // Looks among the objects this loader built, and there at those without a parent.
                // "/Door" does not reach objects of other loaded scenes.
                if (!go || go->transform_->parent_ || go->Name() != first) continue;
                if (slash == std::string::npos) return r.access.resolveOnObject(go);
                // When several roots share the first name, a longer path tries each of them in
                // turn: "/Room/Lamp" finds the lamp in the second "Room" if the first has none.
                if (Transform* t = go->transform_->Find(rest.substr(slash + 1)))
                    return r.access.resolveOnObject(t->GetGameObject());
            }
            return nullptr;
        }
        throw EngineError(r.where + ": a reference is \"@Name\", \"/Path\", \"./Path\", \".\" or \"#id\", not '" +
                          text + "'");
    }

    RuntimeCore& rt_;
    std::string source_;
    // References, not plain pointers, so an object destroyed in the meantime reads as null and is
    // passed over.
    std::vector<Ref<GameObject>> created_;
    std::map<GameObject*, GameObject*> roots_;
    std::map<std::string, Ref<GameObject>> ids_;
    int depth_ = 0;  // levels of "children" entered below the root
};

// ---------------------------------------------------------------- runtime: content

void RuntimeCore::LoadWorldSettings() {
    // Layers for a run without content, or whose settings name none. With no content folder the
    // settings stay an empty object and the function ends there.
    layerByName_ = {{"Default", 0}, {"TransparentFX", 1}, {"Ignore Raycast", 2}, {"Water", 4}, {"UI", 5}};
    world_ = Json::Value::object();
    if (settings_.contentFolder.empty()) return;
    fs::path p = fs::path(settings_.contentFolder) / "settings" / "world.json";
    if (!fs::exists(p)) throw EngineError(p.string() + ": the content has no world settings");
    const std::string file = p.string();
    Json::Value world = Json::Parse(ReadFile(p), file);
    // Every field the engine and the runner read later is checked here once.
    if (!world.is_object()) throw EngineError(file + ": the world settings must be a JSON object");
    auto field = [&world](const char* name) -> const Json::Value* {
        auto it = world.find(name);
        return it == world.end() ? nullptr : &*it;
    };
    auto where = [&file](const std::string& name) { return file + ": \"" + name + "\""; };
    // Applies a check to each element of an optional list. An absent list is fine, and the
    // element's index is part of the error text, as in "scenes"[2].
    auto listOf = [&](const char* name, auto check) {
        const Json::Value* list = field(name);
        if (!list) return;
        if (!list->is_array()) throw EngineError(where(name) + ": expected a list, found " + Describe(*list));
        for (size_t i = 0; i < list->size(); ++i) check((*list)[i], where(name) + "[" + std::to_string(i) + "]");
    };
    // Gathered aside: an error further down must leave the default layers in place, not half of
    // the new ones.
    decltype(layerByName_) layers;
    if (const Json::Value* l = field("layers")) {
        if (!l->is_object()) throw EngineError(where("layers") + ": expected an object, found " + Describe(*l));
        for (auto it = l->begin(); it != l->end(); ++it)
            layers[it.key()] = IntOf(it.value(), 0, 31, where("layers") + ": layer '" + it.key() + "'");
    }
    listOf("tags", [](const Json::Value& t, const std::string& w) { TextOf(t, w); });
    listOf("bootstrap", [](const Json::Value& t, const std::string& w) { TextOf(t, w); });
    listOf("scenes", [](const Json::Value& s, const std::string& w) {
        if (!s.is_object()) throw EngineError(w + ": expected an object, found " + Describe(s));
        if (!s.contains("name")) throw EngineError(w + ": a scene needs a \"name\"");
        TextOf(s["name"], w + ".name");
        if (s.contains("buildIndex")) IntOf(s["buildIndex"], INT_MIN, INT_MAX, w + ".buildIndex");
    });
    if (const Json::Value* start = field("startScene")) TextOf(*start, where("startScene"));
    // Below zero means that the settings give no step, and the time system keeps its own.
    float step = -1;
    if (const Json::Value* f = field("fixedDeltaTime")) {
        // A value that is no number becomes -1, fails the range test, and so shares the error
        // message with numbers out of range.
        double d = f->is_number() ? f->get<double>() : -1;
        if (!(d >= Time::kMinFixedDeltaTime && d <= Time::kMaxFixedDeltaTime))
            throw EngineError(where("fixedDeltaTime") + ": expected seconds from " +
                              TextFormat::ToString(Time::kMinFixedDeltaTime) + " to " +
                              TextFormat::ToString(Time::kMaxFixedDeltaTime) + ", found " +
                              (f->is_number() ? f->dump() : Describe(*f)));
        step = static_cast<float>(d);
    }
    // The document's layers replace the defaults and are not merged with them, so content that
    // lists layers must list each one it uses. This has to come before the move below, as the
    // lookup reads the document that is about to be moved away.
    if (field("layers")) layerByName_ = std::move(layers);
    world_ = std::move(world);
    if (step > 0) Time::SetFixedDeltaTime(step);
}

int RuntimeCore::LayerByName(std::string_view name) const {
    auto it = layerByName_.find(std::string(name));
    return it == layerByName_.end() ? -1 : it->second;
}

std::string RuntimeCore::LayerName(int layer) const {
    // Searches by value. A layer number without a name gives an empty text, and of two names for
    // one number the first found is returned.
    for (auto& [n, l] : layerByName_)
        if (l == layer) return n;
    return "";
}

GameObject* RuntimeCore::FindTemplate(std::string_view name) {
    // Templates already loaded come first. The parts of a template are in this list too, so the
    // test for a parent keeps a child that happens to have the name from being taken for the
    // template.
    for (auto& t : templates_)
        if (!t->destroyed_ && !t->transform_->parent_ && t->Name() == name) return t.get();
    // The name becomes part of a file path, so it must pass the check before the path is built.
    if (settings_.contentFolder.empty() || !Storage::IsValidResourceName(name)) return nullptr;
    fs::path p = fs::path(settings_.contentFolder) / "templates" / (std::string(name) + ".json");
    if (!fs::exists(p)) return nullptr;
    Json::Value doc = Json::Parse(ReadFile(p), p.string());
    if (!doc.is_object()) throw EngineError(p.string() + ": a template must be a JSON object");
    // A template without a name takes that of its file, so that the next lookup finds it in memory
    // and does not load it again.
    if (!doc.contains("name")) doc["name"] = std::string(name);
    return RegisterTemplate(doc, p.string());
}

GameObject* RuntimeCore::RegisterTemplate(const Json::Value& document, std::string_view name) {
    ContentLoader loader(*this, std::string(name));
    try {
        // Built in template mode with scene 0. Build leaves it inactive, and nothing here
        // activates it, so no component hooks are run for it.
        GameObject* root = loader.Build(document, nullptr, 0, true, nullptr, "");
        loader.ResolveReferences();
        return root;
    } catch (...) {
        // Removes the partly built tree, so a later lookup cannot come across a template with
        // missing parts or unset references.
        loader.Abandon();
        throw;
    }
}

Asset* RuntimeCore::RegisterAsset(const Json::Value& doc, std::string_view sourceName) {
    std::string src(sourceName);
    if (!doc.is_object() || !doc.contains("type") || !doc.contains("name"))
        throw EngineError(src + ": a data asset needs a \"type\" and a \"name\"");
    std::string typeName = TextOf(doc["type"], src + ": \"type\"");
    const ComponentType* type = ComponentRegistry::Find(typeName);
    std::string where = src + ": asset '" + TextOf(doc["name"], src + ": \"name\"") + "'";
    if (!type || !type->createAsset) throw EngineError(where + ": unknown asset type '" + typeName + "'");
    auto a = type->createAsset();
    a->type_ = type;
    a->SetName(doc["name"].get<std::string>());
    // Strict reading: a field the asset's type does not visit refuses the asset. The keys "type"
    // and "name" are let through.
    JsonReader reader(doc, where, true);
    a->Fields(reader);
    reader.Finish();
    // Filed only once whole: a lookup after one of its references failed
    // never finds it half made. Within its own chain of references it is
    // found, so that assets may refer to each other in a cycle.
    Asset* raw = a.get();
    // Pending before the references are resolved, because FindAsset looks here as well. If A names
    // B and B names A, resolving A loads B, and B finds the pending A instead of loading it a
    // second time.
    pendingAssets_.push_back(std::move(a));
    ++assetRegistrationDepth_;
    try {
        if (!reader.refs.empty()) {
            // The loader has built no objects, so "@Name" is the useful form in an asset; a scene
            // path or an "#id" finds nothing here.
            ContentLoader loader(*this, src);
            for (auto& r : reader.refs) loader.refs_.push_back(std::move(r));
            loader.ResolveReferences();
        }
        try {
            // At this point the asset's own references are set. Its complaint is thrown again with
            // the document and asset in front, as the asset's code does not know its source.
            raw->CheckLoaded();
        } catch (const EngineError& e) {
            throw EngineError(where + ": " + e.what());
        }
    } catch (...) {
        --assetRegistrationDepth_;
        // Everything this chain loaded may point at the failed asset.
        if (assetRegistrationDepth_ == 0) {
            // Done by the outermost call alone: the calls inside it still hold pointers into these
            // lists while the error passes through them.
            pendingAssets_.clear();
            completedAssets_.clear();
        }
        throw;
    }
    // An asset is finished after those it refers to, so this list runs from the innermost
    // outwards. If A names B, B is enabled first and A can count on it.
    completedAssets_.push_back(raw);
    // A nested load stops here and leaves its asset pending, since the asset that asked for it may
    // still fail.
    if (--assetRegistrationDepth_ > 0) return raw;
    for (auto& p : pendingAssets_) assets_.push_back(std::move(p));
    pendingAssets_.clear();
    std::vector<Asset*> enabled;
    // Swapped out before the hooks run: an OnEnable may load further assets, which fill and empty
    // the same list while this loop goes on.
    enabled.swap(completedAssets_);
    for (Asset* done : enabled) done->OnEnable();
    return raw;
}

Asset* RuntimeCore::FindAsset(std::string_view name) {
    // An asset whose handle has been released is passed over, though it may still be in the list.
    for (auto& a : assets_)
        if (!a->HandleReleased() && a->Name() == name) return a.get();
    for (auto& a : pendingAssets_)
        if (a->Name() == name) return a.get();
    IndexAssetDocuments();
    // Assets load on first use, from the documents read once.
    auto it = assetDocuments_.find(name);
    if (it == assetDocuments_.end()) return nullptr;
    // Taken out of the index before it is registered, because registering looks up further assets
    // and changes the map. A document is therefore used for one load at most.
    auto [source, doc] = std::move(it->second);
    assetDocuments_.erase(it);
    return RegisterAsset(doc, source);
}

void RuntimeCore::IndexAssetDocuments() {
    if (assetsIndexed_) return;
    // Set before the reading starts, so the folder is walked no more than once, even when a
    // document in it fails to parse.
    assetsIndexed_ = true;
    if (settings_.contentFolder.empty()) return;
    fs::path dir = fs::path(settings_.contentFolder) / "assets";
    if (!fs::exists(dir)) return;
    std::vector<fs::path> files;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
    // The order in which a folder is listed is not fixed. Sorting makes the same document win on
    // each run and each machine when two share a name.
    std::sort(files.begin(), files.end());
    // The first document of a name wins, in file order.
    auto add = [this](const Json::Value& d, const std::string& source) {
        // An entry without a name is passed over in silence, as no reference could ask for it. The
        // other checks wait until the asset is first used.
        if (!d.is_object() || !d.contains("name") || !d["name"].is_string()) return;
        assetDocuments_.try_emplace(d["name"].get<std::string>(), source, d);
    };
    for (auto& f : files) {
        Json::Value doc = Json::Parse(ReadFile(f), f.string());
        if (doc.contains("assets")) {
            if (!doc["assets"].is_array()) throw EngineError(f.string() + ": \"assets\" must be a list");
            for (auto& d : doc["assets"]) add(d, f.string());
        } else {
            add(doc, f.string());
        }
    }
}

// ---------------------------------------------------------------- runtime: copies

GameObject* RuntimeCore::Copy(const GameObject* original, Transform* parent, const Vector3* position,
                              const Quaternion* rotation, bool activate, int sceneHandle, const Vector3* worldScale) {
    // Copies a tree in two passes: first all objects and components are created, then the fields
    // are carried over. A field of the first object may refer to the last, so its counterpart must
    // exist before any reference is mapped.
    if (original->destroyed_) throw EngineError("The object you want to instantiate is null.");
    Detail::Scratch<Transform*> source;
    original->transform_->Descendants(source.list);
    // What each original object of the tree became in the copy, sorted for lookups.
    Detail::Scratch<std::pair<const Object*, Object*>> map;
    Detail::Scratch<std::pair<Component*, Component*>> pairs;
    // A scene given by the caller comes first, then that of the parent, then the active one.
    int scene = sceneHandle ? sceneHandle : parent ? parent->GetGameObject()->sceneHandle_ : activeScene_;
    GameObject* root = nullptr;
    // The original's ancestors of the object at hand, with their copies
    // (the walk is depth first, so a parent always comes before its children).
    Detail::Scratch<std::pair<const Transform*, Transform*>> ancestors;
    try {
        for (Transform* st : source.list) {
            GameObject* so = st->GetGameObject();
            while (!ancestors.list.empty() && ancestors.list.back().first != st->parent_) ancestors.list.pop_back();
            // The root starts without a parent, even when one was passed in; it is attached after
            // the fields are copied. In a tree Root with children A (which holds B) and C, the
            // stack at C is Root, A, B, and the loop above drops B and A to leave Root.
            Transform* copyParent =
                st == original->transform_ || ancestors.list.empty() ? nullptr : ancestors.list.back().second;
            GameObject* co = NewObject(so == original ? so->Name() + "(Clone)" : so->Name(), copyParent, scene, false,
                                       so->components_.size());
            co->transform_->children_.reserve(st->children_.size());
            ancestors.list.emplace_back(st, co->transform_);
            if (!root) root = co;
            // Kept inactive while it is incomplete; RunActivation at the end turns the tree on if
            // the caller asked for it.
            co->activeInHierarchy_ = false;
            co->tag_ = so->tag_;
            co->layer_ = so->layer_;
            co->activeSelf_ = so->activeSelf_;
            co->transform_->localPosition_ = st->localPosition_;
            co->transform_->localRotation_ = st->localRotation_;
            co->transform_->localScale_ = st->localScale_;
            // Object, transform and components are entered separately, because a field may refer
            // to any of them.
            map.list.emplace_back(so, co);
            map.list.emplace_back(st, co->transform_);
            for (auto& c : so->components_) {
                // The new object has its own transform already, whose pose was copied above.
                // Components that are destroyed but not yet removed are left behind.
                if (c.get() == so->transform_ || c->destroyed_) continue;
                if (!c->type_ || !c->type_->createComponent)
                    throw EngineError("The component '" + std::string(c->KindName()) + "' of '" + so->Name() +
                                      "' cannot be copied");
                auto nc = c->type_->createComponent();
                Component* raw = nc.get();
                raw->gameObject_ = co;
                raw->type_ = c->type_;
                raw->enabled_ = c->enabled_;
                co->TakeComponent(std::move(nc));
                map.list.emplace_back(c.get(), raw);
                pairs.list.emplace_back(c.get(), raw);
            }
        }
    } catch (...) {
        // Reached when a component has no factory or creating one fails. What was made so far is
        // marked destroyed and its handles are released, so nothing can find the partial tree, and
        // the error goes on to the caller.
        if (root) {
            root->destroyed_ = true;
            ++destroyedObjects_;
            std::vector<Transform*> made;
            root->transform_->Descendants(made);
            for (Transform* t : made) {
                t->GetGameObject()->destroyed_ = true;
                ++destroyedObjects_;
                t->GetGameObject()->ReleaseHandle();
            }
        }
        throw;
    }
    std::sort(map.list.begin(), map.list.end());
    // Objects inside the tree become their copies and others stay as they are: a copied enemy
    // points at its own weapon, but still at the shared data asset and at the same player as the
    // original.
    std::function<Object*(Object*)> remap = [&map](Object* o) -> Object* {
        // Null is the lowest second value a pair can have, so the search lands on the entry for
        // this object if there is one. The list must be sorted by now.
        auto it = std::lower_bound(map.list.begin(), map.list.end(), std::pair<const Object*, Object*>(o, nullptr));
        return it != map.list.end() && it->first == o ? it->second : o;
    };
    Detail::Scratch<FieldRecorder::Entry> entries;
    Detail::Scratch<std::string> strings;
    Detail::Scratch<Json::Value> jsons;
    FieldRecorder::Tape tape{entries.list, strings.list, jsons.list};
    for (auto& [from, to] : pairs.list) {
        // The storage is shared by all the pairs, so it is emptied for each one; indexes into the
        // side lists start again at 0.
        entries.list.clear();
        strings.list.clear();
        jsons.list.clear();
        FieldRecorder recorder(tape);
        from->Fields(recorder);
        FieldApplier applier(tape, remap);
        to->Fields(applier);
        // The usual case. Otherwise the same pair is copied again below through a document, where
        // names and not order match the fields.
        if (applier.LinedUp()) continue;
        // Fields that visit differently on the copy: through a document.
        JsonWriter w;
        from->Fields(w);
        JsonReader r(w.root, from->ToString(), false);
        // Switches the reader to copy mode, in which references are resolved at once through the
        // writer's table and the same map.
        r.copyRefs = &w.refs;
        r.remap = remap;
        to->Fields(r);
    }
    if (parent) {
        // Linked directly, so the local pose copied from the original stays as it is and now
        // counts from the new parent.
        root->transform_->parent_ = parent;
        parent->children_.push_back(root->transform_);
    }
    // After the parent is linked, since position and rotation given by the caller are in world
    // space and are converted through it.
    if (position) root->transform_->SetPosition(*position);
    if (rotation) root->transform_->SetRotation(*rotation);
    if (worldScale) {
        // The wanted world scale divided by the parent's: 2 under a parent scaled by 4 gives a
        // local 0.5. An axis on which the parent's scale is 0 gets 0, which avoids a division by
        // zero.
        Vector3 s = *worldScale, under = parent ? parent->LossyScale() : Vector3::One();
        root->transform_->SetLocalScale(
            {under.x != 0 ? s.x / under.x : 0, under.y != 0 ? s.y / under.y : 0, under.z != 0 ? s.z / under.z : 0});
    }
    // The copy of a copy points to the first template and not to the object in between.
    root->sourceTemplate_ =
        original->isTemplate_ ? Ref<GameObject>(const_cast<GameObject*>(original)) : original->sourceTemplate_;
    // Last, because hooks may look at the parent, the pose and all the references.
    if (activate) RunActivation(root);
    return root;
}

// ---------------------------------------------------------------- runtime: scenes

RuntimeCore::SceneRecord* RuntimeCore::FindScene(int handle) {
    for (auto& s : scenes_)
        if (s.handle == handle) return &s;
    return nullptr;
}

Scene RuntimeCore::CreateScene(const std::string& name, int buildIndex) {
    // The record and the returned scene share the current number; the counter moves on afterwards.
    scenes_.push_back(SceneRecord{nextSceneHandle_, name, buildIndex, true, false});
    return Scene{nextSceneHandle_++};
}

void RuntimeCore::UnloadSceneObjects(int handle) {
    for (GameObject* go : RootObjects(handle)) DestroyTree(go);
}

void RuntimeCore::TearDownScene(int h) {
    // Systems are told first, while the scene's objects are still there to be looked at.
    for (auto& sys : systems_) sys->OnSceneUnloading(Scene{h});
    // Objects that the teardown's own hooks create in the scene go with it.
    for (int round = 0; !RootObjects(h).empty(); ++round) {
        // Rounds 0 to 15 destroy in the usual way. If hooks have still left new objects after
        // that, the remaining ones are taken down without hooks, or the loop might not end.
        if (round == 16) {
            Debug::LogError("Scene '" + FindScene(h)->name +
                            "': its objects kept creating more while it unloaded; those are destroyed without hooks");
            for (GameObject* go : RootObjects(h)) {
                Detail::Scratch<Transform*> all;
                go->transform_->Descendants(all.list);
                for (Transform* t : all.list) {
                    GameObject* o = t->GetGameObject();
                    o->destroyed_ = true;
                    ++destroyedObjects_;
                    for (auto& c : o->components_) {
                        // With no OnDisable or OnDestroy to do it, the hooks, routines and delayed
                        // calls of each component are removed by hand, so that nothing calls into
                        // it later.
                        c->destroyed_ = true;
                        RemoveHooks(c.get());
                        StopRoutinesOf(c.get());
                        CancelInvokes(c.get(), nullptr);
                        c->ReleaseHandle();
                    }
                    o->ReleaseHandle();
                }
            }
            BumpComponentSetVersion();
            break;
        }
        UnloadSceneObjects(h);
        // Finishes the destruction of this round, so that the loop's next look at the roots sees
        // just what the hooks have added.
        ProcessDeferredDestroys();
    }
    // The notice still finds the scene by its handle (its name), then it goes.
    FindScene(h)->loaded = false;
    SceneManager::sceneUnloaded().Raise(Scene{h});
    std::erase_if(scenes_, [h](const SceneRecord& s) { return s.handle == h; });
}

Scene RuntimeCore::LoadSceneFromJson(const Json::Value& document, std::string_view sourceName, LoadSceneMode mode) {
    std::string src(sourceName);
    if (!document.is_object()) throw EngineError(src + ": a scene must be a JSON object");
    std::string name = document.contains("name") ? TextOf(document["name"], src + ": \"name\"") : std::string();
    if (name.empty()) throw EngineError(src + ": a scene needs a \"name\"");
    // An index in the document wins over the one the world settings list for the name; without
    // either it is -1.
    int buildIndex = document.contains("buildIndex")
                         ? IntOf(document["buildIndex"], INT_MIN, INT_MAX, src + ": \"buildIndex\"")
                         : SceneManager::BuildIndexOf(name);
    // Taken before the build because the objects carry it. A load that fails leaves a gap in the
    // numbers.
    int handle = nextSceneHandle_++;
    // The new scene is built aside, inactive and out of the world's lists, so
    // that a bad document leaves the old scene as it was and the old scene's
    // teardown never meets the new one.
    ContentLoader loader(*this, src);
    // References, since a hook of the old scene or of an earlier root may destroy one of these
    // before its turn to be activated.
    std::vector<Ref<GameObject>> roots;
    std::vector<std::unique_ptr<GameObject>> staged;
    staged_ = &staged;
    try {
        if (document.contains("roots")) {
            if (!document["roots"].is_array()) throw EngineError(src + ": \"roots\" must be a list");
            for (auto& o : document["roots"]) roots.emplace_back(loader.Build(o, nullptr, handle, false, nullptr, ""));
        }
        loader.ResolveReferences();
    } catch (...) {
        loader.Abandon();
        staged_ = nullptr;
        throw;
    }
    // Cleared before the teardown, so that objects which the old scene's hooks create go into the
    // world and not into the new scene's list.
    staged_ = nullptr;
    // Until it is cleared, a LoadScene called from a hook is queued, so one load does not start in
    // the middle of another.
    loadingScene_ = true;
    if (mode == LoadSceneMode::Single) {
        // The active scene goes last: what the others' hooks create lands in it.
        std::vector<int> old;
        // Handles are gathered first, because tearing a scene down removes its record from the
        // list being walked. Permanent scenes stay.
        for (auto& s : scenes_)
            if (!s.permanent && s.handle != activeScene_) old.push_back(s.handle);
        if (FindScene(activeScene_) && !FindScene(activeScene_)->permanent) old.push_back(activeScene_);
        for (int h : old) TearDownScene(h);
    }
    // Listed after the teardown, or a single-mode load would have taken its own new scene down.
    scenes_.push_back(SceneRecord{handle, name, buildIndex, true, false});
    for (auto& o : staged) objects_.push_back(std::move(o));
    if (mode == LoadSceneMode::Single) {
        activeScene_ = handle;
        Time::Driver::MarkLevelLoaded();
    }
    // All the objects are in the world by now, so the Awake of the first root can already find the
    // last one.
    for (auto& r : roots)
        if (GameObject* go = r.Get()) RunActivation(go);
    for (auto& sys : systems_) sys->OnSceneLoaded(Scene{handle});
    // Cleared before the notice, so a listener that loads a scene outside a frame has it loaded at
    // once.
    loadingScene_ = false;
    SceneManager::sceneLoaded().Raise(Scene{handle}, mode);
    return Scene{handle};
}

namespace {
fs::path ScenePath(const RuntimeSettings& settings_, const std::string& name) {
    // A name that is not valid and a file that does not exist give the same message, since to the
    // caller both mean there is no such scene.
    if (settings_.contentFolder.empty() || !Storage::IsValidResourceName(name))
        throw EngineError("Scene '" + name + "' couldn't be loaded: the content has no such scene");
    fs::path p = fs::path(settings_.contentFolder) / "scenes" / (name + ".json");
    if (!fs::exists(p)) throw EngineError("Scene '" + name + "' couldn't be loaded: the content has no such scene");
    return p;
}
}  // namespace

void RuntimeCore::LoadSceneNow(const std::string& name, LoadSceneMode mode) {
    fs::path p = ScenePath(settings_, name);
    LoadSceneFromJson(Json::Parse(ReadFile(p), p.string()), p.string(), mode);
}

void CheckSceneContent(const std::string& name) {
    RuntimeCore& rt = Core();
    fs::path p = ScenePath(rt.Settings(), name);
    ContentLoader::CheckScene(rt, Json::Parse(ReadFile(p), p.string()), p.string());
}

void RuntimeCore::QueueSceneLoad(std::string name, LoadSceneMode mode, AsyncOperationPtr op) {
    // Outside a frame and a load there is nothing to disturb, so the scene is loaded before the
    // call returns. In a hook it waits, since the calling object could be destroyed while its own
    // code runs.
    if (!op && !inFrame_ && !loadingScene_) {
        LoadSceneNow(name, mode);
        return;
    }
    // An asynchronous load reports progress over two frames, then completes.
    sceneOps_.push_back(SceneOp{std::move(name), mode, false, std::move(op), 2});
}

AsyncOperationPtr RuntimeCore::QueueSceneUnload(std::string name) {
    auto op = std::make_shared<AsyncOperation>();
    sceneOps_.push_back(SceneOp{std::move(name), LoadSceneMode::Additive, true, op, 1});
    return op;
}

void RuntimeCore::ProcessSceneOps() {
    if (sceneOps_.empty()) return;
    // The list is moved out first. Operations queued by a load or by a completion handler, and
    // those put back below, wait for the next call.
    auto ops = std::move(sceneOps_);
    sceneOps_.clear();
    for (auto& op : ops) {
        if (op.op && op.framesLeft > 0) {
            --op.framesLeft;
            // From a progress of 0, two calls give 0.45 and 0.9, and the third call does the load.
            op.op->progress_ = std::min(0.9f, op.op->progress_ + 0.45f);
            sceneOps_.push_back(std::move(op));
            continue;
        }
        // The caller may hold a load back: it stays at 0.9 and is tried again at each call until
        // activation is allowed.
        if (op.op && !op.op->allowActivation_) {
            op.op->progress_ = 0.9f;
            sceneOps_.push_back(std::move(op));
            continue;
        }
        try {
            if (op.unload) {
                SceneRecord* rec = nullptr;
                for (auto& s : scenes_)
                    if (s.name == op.name && !s.permanent) rec = &s;
                if (rec) {
                    // Copied out because the teardown erases the record that rec points to.
                    int h = rec->handle;
                    TearDownScene(h);
                    if (activeScene_ == h) {
                        // Falls back to the last remaining scene that is not permanent, or to
                        // handle 0 when none is left.
                        activeScene_ = 0;
                        for (auto& s : scenes_)
                            if (!s.permanent) activeScene_ = s.handle;
                    }
                }
            } else {
                LoadSceneNow(op.name, op.mode);
            }
        } catch (const std::exception& e) {
            // A failed load is logged and goes no further, so the operations after it still run.
            // It is also reported as done below, which means that "completed" does not prove the
            // scene is there.
            Debug::LogError(e.what());
        }
        if (op.op) {
            op.op->progress_ = 1;
            op.op->done_ = true;
            op.op->completed.Raise(*op.op);
        }
    }
}

// ---------------------------------------------------------------- scene manager

namespace {
const Json::Value* SceneList() {
    const Json::Value& w = Runtime::Current().WorldSettings();
    return w.contains("scenes") ? &w["scenes"] : nullptr;
}
}  // namespace

// Scene values may outlive their runtime, so this and the other getters for validity, loading,
// name and index look for a runtime first and give a neutral answer without one.
bool Scene::IsValid() const { return Runtime::Exists() && Core().FindScene(handle) != nullptr; }
bool Scene::IsLoaded() const {
    auto* s = Runtime::Exists() ? Core().FindScene(handle) : nullptr;
    return s && s->loaded;
}
std::string Scene::Name() const {
    auto* s = Runtime::Exists() ? Core().FindScene(handle) : nullptr;
    return s ? s->name : std::string();
}
int Scene::BuildIndex() const {
    auto* s = Runtime::Exists() ? Core().FindScene(handle) : nullptr;
    return s ? s->buildIndex : -1;
}
std::vector<GameObject*> Scene::GetRootGameObjects() const { return Core().RootObjects(handle); }

Scene SceneManager::GetActiveScene() { return Scene{Core().ActiveSceneHandle()}; }
bool SceneManager::SetActiveScene(Scene scene) {
    if (!scene.IsLoaded()) return false;
    Scene old = GetActiveScene();
    // The handle is changed before the notice, so a listener that asks for the active scene gets
    // the new one.
    Core().SetActiveSceneHandle(scene.handle);
    activeSceneChanged().Raise(old, scene);
    return true;
}
Scene SceneManager::GetSceneByName(std::string_view name) {
    for (auto& s : Core().Scenes())
        if (s.name == name) return Scene{s.handle};
    return Scene{};
}
Scene SceneManager::GetSceneAt(int index) {
    int i = 0;
    // The counter moves past non-permanent scenes alone, so the indexes run from 0 to SceneCount()
    // - 1 with no gaps.
    for (auto& s : Core().Scenes())
        if (!s.permanent && i++ == index) return Scene{s.handle};
    return Scene{};
}
int SceneManager::SceneCount() {
    int n = 0;
    for (auto& s : Core().Scenes())
        if (!s.permanent) ++n;
    return n;
}
void SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    // Passing no operation is what allows the load to happen at once when no frame is running.
    Core().QueueSceneLoad(std::string(name), mode, nullptr);
}
void SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) {
    std::string name = SceneNameByBuildIndex(buildIndex);
    if (name.empty()) throw EngineError("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded");
    LoadScene(name, mode);
}
AsyncOperationPtr SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    auto op = std::make_shared<AsyncOperation>();
    Core().QueueSceneLoad(std::string(name), mode, op);
    return op;
}
AsyncOperationPtr SceneManager::UnloadSceneAsync(std::string_view name) {
    return Core().QueueSceneUnload(std::string(name));
}
std::string SceneManager::SceneNameByBuildIndex(int buildIndex) {
    // Entries without an index count as -100, not -1, so asking for -1, the answer for an unlisted
    // scene, does not return one of them. The kinds were checked when the settings were loaded.
    if (auto* list = SceneList())
        for (auto& s : *list)
            if (s.value("buildIndex", -100) == buildIndex) return s.value("name", std::string());
    return "";
}
int SceneManager::BuildIndexOf(std::string_view name) {
    if (auto* list = SceneList())
        for (auto& s : *list)
            if (s.value("name", std::string()) == name) return s.value("buildIndex", -1);
    return -1;
}
// The scene notices are process-wide; their listeners belong to one runtime.
Event<Scene, LoadSceneMode>& SceneManager::sceneLoaded() {
    static Event<Scene, LoadSceneMode> e;
    // The event outlives the runtime, so the hook drops its listeners at a reset; those of an
    // ended runtime would otherwise be called for scenes of the next.
    [[maybe_unused]] static bool hooked = (Runtime::AddResetHook([] { e.Clear(); }), true);
    return e;
}
Event<Scene>& SceneManager::sceneUnloaded() {
    static Event<Scene> e;
    [[maybe_unused]] static bool hooked = (Runtime::AddResetHook([] { e.Clear(); }), true);
    return e;
}
Event<Scene, Scene>& SceneManager::activeSceneChanged() {
    static Event<Scene, Scene> e;
    [[maybe_unused]] static bool hooked = (Runtime::AddResetHook([] { e.Clear(); }), true);
    return e;
}

}  // namespace Engine
