/*
 * Builds road graphs from serialized text or from scene components, and writes them back as text.
 * Both readers append their points to the caller's deque and return pointers into it, in the order
 * of the input list. They create every point before resolving links, then refuse links that lead
 * to a dead end. Rejected input raises RoadGraphError and leaves the deque at its earlier length.
 * Write produces the same tagged array that Read takes.
 */
#include "vehicles/road_point.h"

#include "core/zarpo_serializier.h"

#include <cmath>
#include <unordered_map>

namespace Game::Traffic::RoadGraph {

namespace {

using Game::GlobalComponent::ZarpoSharedRecords;
using Game::GlobalComponent::ZarpoSharedText;
using Json = Engine::Json::Value;

// Builds messages such as: roads:12: point "3": a point must be an object. An empty id leaves out
// the point part, for errors that concern the whole text.
[[noreturn]] void Fail(std::string_view asset, int line, std::string_view id, const std::string& why) {
    std::string message = std::string(asset) + ":" + std::to_string(line) + ": ";
    if (!id.empty()) message += "point \"" + std::string(id) + "\": ";
    throw RoadGraphError(message + why);
}

// Leaves the output untouched when the value is not a number, so a field keeps its default until
// the caller reports the failure.
bool ReadFloat(const Json& j, float& out) {
    double d = 0;
    if (!Game::GlobalComponent::ZarpoDetail::ReadDouble(j, d)) return false;
    out = Engine::Json::ToFloat(d);
    return true;
}

}  // namespace

// The deque receives the points in record order, while the result follows the outer list, so the
// two orders can differ. The pointers stay usable only while the caller keeps those deque
// elements.
std::vector<RoadPoint*> Read(std::string_view text, std::string_view assetName, std::deque<RoadPoint>& points) {
    ZarpoSharedText doc;
    try {
        doc = ZarpoSharedRecords::Read(text, assetName);
    } catch (const Engine::Json::ParseError& e) {
        // Both parser errors are rethrown as the one type that callers of the graph readers have
        // to handle.
        throw RoadGraphError(e.what());
    } catch (const Game::GlobalComponent::ZarpoError& e) {
        throw RoadGraphError(e.what());
    }

    // The array may stand bare at the root or inside an object that carries the type tag and the
    // content.
    const Json* list = &doc.root;
    if (doc.root.is_object()) {
        auto type = doc.root.find("$type");
        auto content = doc.root.find("$content");
        if (type == doc.root.end() || !type->is_string() || type->get<std::string>() != ArrayTag ||
            content == doc.root.end())
            Fail(assetName, doc.rootLine, "", "the text is not a RoadPoint array");
        list = &*content;
    }
    if (!list->is_array()) Fail(assetName, doc.rootLine, "", "the text is not a RoadPoint array");

    // A record without a type counts as a point. This check comes before anything is appended, so
    // a failure here needs no restore.
    for (const auto& record : doc.records)
        if (!record.type.empty() && record.type != PointTag)
            Fail(assetName, record.line, record.id, "\"$type\" " + record.type + " is not a RoadPoint");

    // Every record is built before any link is read, so forward references
    // resolve like backward ones.
    const size_t before = points.size();
    // Cuts off only what this call appended; points from earlier calls keep their places and
    // addresses.
    auto restore = [&] { points.resize(before); };
    try {
        // The keys are views into the record ids, so doc must outlive this map. The stored
        // pointers survive further appends because a deque does not move its elements when it
        // grows at the end.
        std::unordered_map<std::string_view, RoadPoint*> byId;
        byId.reserve(doc.records.size());
        for (const auto& record : doc.records) {
            points.emplace_back();
            byId.emplace(record.id, &points.back());
        }
        for (size_t i = 0; i < doc.records.size(); ++i) {
            const auto& record = doc.records[i];
            const Json& m = record.members;
            // Points were appended in record order, so the offset pairs them up: with 5 points
            // already present, record 2 is points[7].
            RoadPoint& p = points[before + i];
            // This always throws, which is why the code below uses iterators and values right
            // after a check without an else branch.
            auto fail = [&](const std::string& why) { Fail(assetName, record.line, record.id, why); };
            if (!m.is_object()) fail("a point must be an object");
            auto point = m.find("Point");
            if (point == m.end() || !point->is_object()) fail("\"Point\" is missing");
            // All three coordinates are required. Finiteness is tested on the stored float, after
            // the narrowing from double.
            for (const auto& [axis, slot] :
                 {std::pair<const char*, float*>{"x", &p.Point.x}, {"y", &p.Point.y}, {"z", &p.Point.z}}) {
                auto c = point->find(axis);
                if (c == point->end() || !ReadFloat(*c, *slot) || !std::isfinite(*slot))
                    fail(std::string("\"Point\" has no finite ") + axis);
            }
            // LineCount, SpeedLimit and isDone are optional: an absent member keeps the default of
            // RoadPoint, but one of the wrong kind is an error.
            if (auto lines = m.find("LineCount"); lines != m.end()) {
                int32_t n = 0;
                if (!Game::GlobalComponent::ZarpoDetail::ToInteger(*lines, n)) fail("\"LineCount\" is not a number");
                p.LineCount = n;
            }
            if (auto limit = m.find("SpeedLimit"); limit != m.end() && !ReadFloat(*limit, p.SpeedLimit))
                fail("\"SpeedLimit\" is not a number");
            if (auto done = m.find("isDone"); done != m.end()) {
                if (!done->is_boolean()) fail("\"isDone\" is not true or false");
                p.isDone = done->get<bool>();
            }
            auto links = m.find("RoadLinks");
            // A point without links passes here; it is refused later only if some other point
            // links to it.
            if (links == m.end() || links->is_null()) continue;
            if (!links->is_array()) fail("\"RoadLinks\" is not an array");
            p.RoadLinks.reserve(links->size());
            for (const Json& l : *links) {
                if (!l.is_object()) fail("a link must be an object");
                if (auto type = l.find("$type");
                    type != l.end() && (!type->is_string() || type->get<std::string>() != LinkTag))
                    fail("a link's \"$type\" is not a RoadLink");
                RoadLink link;
                std::string target;
                auto to = l.find("Link");
                if (to == l.end() || !ZarpoSharedRecords::RefOf(*to, target))
                    fail("a link must name its point by \"$ref\"");
                auto found = byId.find(target);
                if (found == byId.end()) fail("a link names the unknown point \"" + target + "\"");
                // The target's own members may still be unread at this moment; only its address is
                // needed.
                link.Link = found->second;
                if (link.Link == &p) fail("a link leads back to its own point");
                if (auto gap = l.find("SpacerLineWidth"); gap != l.end() && !ReadFloat(*gap, link.SpacerLineWidth))
                    fail("\"SpacerLineWidth\" is not a number");
                p.RoadLinks.push_back(link);
            }
        }
        // A mover that arrives at a point without links has nowhere to go.
        for (size_t i = 0; i < doc.records.size(); ++i)
            for (const RoadLink& l : points[before + i].RoadLinks)
                if (l.Link->RoadLinks.empty()) {
                    // Runs only on failure, to recover the target's id for the message. The check
                    // had to wait until all links were read, since a point not yet reached would
                    // look like a dead end.
                    size_t target = 0;
                    for (size_t k = 0; k < doc.records.size(); ++k)
                        if (&points[before + k] == l.Link) target = k;
                    Fail(assetName, doc.records[i].line, doc.records[i].id,
                         "a link leads to the point \"" + doc.records[target].id + "\", which has no links");
                }

        // The list holds references to the records, so each entry is resolved by id to the point
        // built above.
        std::vector<RoadPoint*> listed;
        listed.reserve(list->size());
        for (const Json& e : *list) {
            std::string id;
            if (!ZarpoSharedRecords::RefOf(e, id))
                Fail(assetName, doc.rootLine, "", "every point must carry its own \"$id\"");
            auto found = byId.find(id);
            if (found == byId.end()) Fail(assetName, doc.rootLine, id, "the list names an unknown point");
            listed.push_back(found->second);
        }
        return listed;
    } catch (...) {
        // Covers every exception, including a failed allocation, so the caller never sees
        // half-linked points. The bare throw keeps the original exception type.
        restore();
        throw;
    }
}

// Here entry i of the list becomes the i-th appended point, so the result and the new part of the
// deque share one order. An empty list gives an empty result.
std::vector<RoadPoint*> FromComponents(const std::vector<Engine::Ref<RoadPointComponent>>& list,
                                       std::string_view listName, std::deque<RoadPoint>& points) {
    const size_t before = points.size();
    // Undoes the appends before throwing. The message looks like: roads[3]: point "A": the point
    // is listed twice. The name is left out when the entry itself is empty.
    auto fail = [&](size_t entry, const std::string& why) {
        points.resize(before);
        const RoadPointComponent* c = list[entry].Get();
        std::string message = std::string(listName) + "[" + std::to_string(entry) + "]: ";
        if (c) message += "point \"" + c->Name() + "\": ";
        throw RoadGraphError(message + why);
    };
    std::unordered_map<const RoadPointComponent*, RoadPoint*> byComponent;
    byComponent.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const RoadPointComponent* c = list[i].Get();
        // Later loops dereference the entries without a test and rely on this check.
        if (!c) fail(i, "the entry is empty");
        points.emplace_back();
        // The point is already appended when a duplicate shows up; fail removes it with the
        // others.
        if (!byComponent.emplace(c, &points.back()).second) fail(i, "the point is listed twice");
    }
    std::vector<RoadPoint*> listed;
    listed.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const RoadPointComponent& c = *list[i].Get();
        RoadPoint& p = points[before + i];
        // The position comes from the object's transform, so it is not among the component's own
        // fields.
        p.Point = c.transform().Position();
        p.LineCount = c.LineCount;
        p.SpeedLimit = c.SpeedLimit;
        p.isDone = c.isDone;
        p.RoadLinks.reserve(c.RoadLinks.size());
        for (const RoadPointComponent::LinkTo& l : c.RoadLinks) {
            // An empty link is refused here too, because the map holds no null key.
            auto found = byComponent.find(l.Link.Get());
            if (found == byComponent.end()) fail(i, "a link names a point outside the list");
            if (found->second == &p) fail(i, "a link leads back to its own point");
            p.RoadLinks.push_back({found->second, l.SpacerLineWidth});
        }
        listed.push_back(&p);
    }
    // Dereferencing the link targets is possible only because the loop above found each of them in
    // the map.
    for (size_t i = 0; i < list.size(); ++i)
        for (const RoadPointComponent::LinkTo& l : list[i]->RoadLinks)
            if (l.Link->RoadLinks.empty())
                fail(i, "a link leads to the point \"" + l.Link->Name() + "\", which has no links");
    return listed;
}

// Entries must not be null. Ids are made up from list positions, so they need not match those of a
// text the points were read from.
std::string Write(const std::vector<const RoadPoint*>& points) {
    std::unordered_map<const RoadPoint*, std::string> ids;
    ids.reserve(points.size());
    // Ids count from 1, so the third point is "3". They are all assigned before writing starts,
    // which lets a link refer to a point further down.
    for (size_t i = 0; i < points.size(); ++i) ids.emplace(points[i], std::to_string(i + 1));
    Game::GlobalComponent::ZarpoContext ctx;
    using FloatWriter = Game::GlobalComponent::ZarpoType<float>;
    std::string out = "{\"$content\":[";
    for (size_t i = 0; i < points.size(); ++i) {
        const RoadPoint& p = *points[i];
        out += i == 0 ? "\n{" : ",\n{";
        ZarpoSharedRecords::WriteIdMember(out, ids[&p]);
        out += ",\"Point\":{\"x\":";
        FloatWriter::Write(out, p.Point.x, ctx);
        out += ",\"y\":";
        FloatWriter::Write(out, p.Point.y, ctx);
        out += ",\"z\":";
        FloatWriter::Write(out, p.Point.z, ctx);
        out += "},\"RoadLinks\":[";
        for (size_t k = 0; k < p.RoadLinks.size(); ++k) {
            const RoadLink& l = p.RoadLinks[k];
            if (k) out += ',';
            out += "{\"Link\":";
            // A target outside the given points has no id to refer to, so null is written in its
            // place.
            if (auto it = ids.find(l.Link); it != ids.end())
                ZarpoSharedRecords::WriteRef(out, it->second);
            else
                out += "null";
            out += ",\"SpacerLineWidth\":";
            FloatWriter::Write(out, l.SpacerLineWidth, ctx);
            out += '}';
        }
        out += "],\"LineCount\":" + std::to_string(p.LineCount) + ",\"SpeedLimit\":";
        FloatWriter::Write(out, p.SpeedLimit, ctx);
        out += p.isDone ? ",\"isDone\":true}" : ",\"isDone\":false}";
    }
    // With no points the brackets close on the same line, giving an empty array.
    out += points.empty() ? "]," : "\n],";
    out += "\"$type\":\"";
    out += ArrayTag;
    out += "\"}";
    return out;
}

}  // namespace Game::Traffic::RoadGraph

namespace Game::Traffic {

void RoadPointComponent::Fields(Engine::FieldVisitor& v) {
    v.Field("RoadLinks", RoadLinks);
    v.Field("LineCount", LineCount);
    v.Field("SpeedLimit", SpeedLimit);
    v.Field("isDone", isDone);
}

// The engine knows this component as RoadPoint, not by its class name; the RoadPoint in the
// RoadGraph namespace is a separate, plain type.
ENGINE_REGISTER_NAMED(RoadPointComponent, RoadPoint);

}  // namespace Game::Traffic
