/*
 * Checks node graphs made in two ways: loaded from JSON through RegisterAsset, and built in code
 * with AddNode and Connect. The node and graph types below record the hooks they receive, which
 * lets the tests tell the silent wiring of a load from the announced wiring of authoring.
 * Connections run from an output to an input of another node, and in JSON they name their target
 * by its index in the node list. Documents that break these rules must raise an EngineError.
 */
#include "platform/node_graph.h"

#include "support/engine_fixture.h"

using namespace Engine;

namespace {

// The constructor adds the "Enter" input, so each node has it before any connection is made. Hook
// calls are kept as text in the order they arrive.
struct TestStateNode : Node {
    TestStateNode() { AddStaticInput("Enter"); }
    float speed = 0;
    std::vector<std::string> hooks;
    void Fields(FieldVisitor& v) override { v.Field("speed", speed); }
    void OnCreateConnection(NodePort& from, NodePort& to) override {
        // Joins the output's port name with the name of the node it leads to, so both ends of a
        // connection log the same text.
        hooks.push_back("made:" + from.FieldName() + "->" + to.GetNode()->Name());
    }
    void OnRemoveConnection(NodePort& port) override { hooks.push_back("removed:" + port.FieldName()); }
};
// Makes the type known by name, which the "type" entries in the JSON below rely on.
ENGINE_REGISTER(TestStateNode);

struct TestStateGraph : NodeGraph {
    int afterLoad = 0;
    int beforeSave = 0;
    void OnAfterLoad() override { ++afterLoad; }
    void OnBeforeSave() override { ++beforeSave; }
};
ENGINE_REGISTER(TestStateGraph);

class NodeGraphTest : public TestSupport::EngineTest {};

}  // namespace

TEST_F(NodeGraphTest, LoadsNodesPortsAndConnectionsFromContent) {
    // Idle points at nodes 1 and 2, which come later in the list, so its connections cannot be
    // resolved until those nodes have been created. The connections of toRun are deliberately out
    // of index order, Run before Walk.
    auto* graph = dynamic_cast<TestStateGraph*>(Rt().RegisterAsset(Json::Parse(R"({
        "type": "TestStateGraph", "name": "Cop", "nodes": [
          {"type": "TestStateNode", "name": "Idle", "speed": 1,
           "ports": [{"name": "toWalk", "dynamic": true, "connections": [{"node": 1, "port": "Enter"}]},
                     {"name": "toRun", "dynamic": true, "connections": [{"node": 2, "port": "Enter"},
                                                                        {"node": 1, "port": "Enter"}]}]},
          {"type": "TestStateNode", "name": "Walk", "speed": 2},
          {"type": "TestStateNode", "name": "Run", "position": [100, 0]}]})"),
                                                                   "cop.json"));
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->afterLoad, 1);
    ASSERT_EQ(graph->Nodes().size(), 3u);
    auto* idle = dynamic_cast<TestStateNode*>(graph->Nodes()[0].get());
    auto* walk = dynamic_cast<TestStateNode*>(graph->Nodes()[1].get());
    auto* run = dynamic_cast<TestStateNode*>(graph->Nodes()[2].get());
    EXPECT_EQ(idle->speed, 1);
    EXPECT_EQ(run->position, Vector2(100, 0));
    EXPECT_EQ(idle->Graph(), graph);

    EXPECT_TRUE(idle->HasPort("Enter"));
    EXPECT_TRUE(idle->HasPort("toWalk"));
    // A dynamic port belongs to the one node that declares it, not to the other nodes of its type.
    EXPECT_FALSE(walk->HasPort("toWalk"));
    EXPECT_EQ(idle->DynamicOutputs().size(), 2u);
    // The value of an output is the node its first connection leads to.
    EXPECT_EQ(idle->GetValue(*idle->GetOutputPort("toWalk")), walk);
    // toRun also leads to Walk, the lower index, so getting Run shows that the order of the
    // document decides.
    EXPECT_EQ(idle->GetValue(*idle->GetOutputPort("toRun")), run);
    // One connection comes from toWalk and one from toRun.
    EXPECT_EQ(walk->GetInputPort("Enter")->ConnectionCount(), 2);
    EXPECT_TRUE(idle->hooks.empty());  // loading wires silently
}

TEST_F(NodeGraphTest, AuthoringRaisesConnectionHooks) {
    TestStateGraph g;
    auto* a = g.AddNode<TestStateNode>();
    auto* b = g.AddNode<TestStateNode>();
    ASSERT_NE(a, nullptr);
    // An unknown type name gives null here, whereas the same mistake in a loaded document throws.
    EXPECT_EQ(g.AddNode("NoSuchNode"), nullptr);
    a->SetName("A");
    b->SetName("B");

    NodePort* out = a->AddInstanceOutput("next");
    // Asking again for an existing output returns the same port instead of making a second one.
    EXPECT_EQ(a->AddInstanceOutput("next"), out);
    EXPECT_EQ(a->AddInstanceOutput("Enter"), nullptr);  // taken by an input
    // Output to input of another node only.
    EXPECT_FALSE(out->Connect(*a->GetInputPort("Enter")));
    EXPECT_FALSE(b->GetInputPort("Enter")->Connect(*a->GetInputPort("Enter")));
    // Connecting may start from the input side. The hooks still receive the output first, as the
    // logged "next->B" shows.
    EXPECT_TRUE(b->GetInputPort("Enter")->Connect(*out));
    EXPECT_EQ(a->hooks, (std::vector<std::string>{"made:next->B"}));
    EXPECT_EQ(b->hooks, (std::vector<std::string>{"made:next->B"}));
    EXPECT_EQ(a->GetValue(*out), b);

    a->hooks.clear();
    b->hooks.clear();
    EXPECT_FALSE(a->RemoveInstancePort("Enter"));  // fixed ports stay
    EXPECT_TRUE(a->RemoveInstancePort("next"));
    EXPECT_FALSE(a->HasPort("next"));
    EXPECT_EQ(a->hooks, (std::vector<std::string>{"removed:next"}));
    // Each end is told about its own port: A hears of "next" and B of "Enter".
    EXPECT_EQ(b->hooks, (std::vector<std::string>{"removed:Enter"}));
    EXPECT_FALSE(b->GetInputPort("Enter")->IsConnected());

    // Removing a node disconnects it from the others first.
    b->AddInstanceOutput("back")->Connect(*a->GetInputPort("Enter"));
    // The graph holds its nodes through smart pointers, so from here on the test reads only b.
    g.RemoveNode(a);
    EXPECT_EQ(g.Nodes().size(), 1u);
    EXPECT_FALSE(b->GetOutputPort("back")->IsConnected());

    g.PrepareSave();
    EXPECT_EQ(g.beforeSave, 1);
}

TEST_F(NodeGraphTest, BadContentIsRefused) {
    // In order: an unknown node type, a connection to index 5 in a list of one node, a node
    // connected to itself, and a port that is neither dynamic nor declared by the type.
    const char* bad[] = {
        R"({"type": "TestStateGraph", "name": "G1", "nodes": [{"type": "Nope"}]})",
        R"({"type": "TestStateGraph", "name": "G2", "nodes": [{"type": "TestStateNode",
            "ports": [{"name": "x", "dynamic": true, "connections": [{"node": 5, "port": "Enter"}]}]}]})",
        R"({"type": "TestStateGraph", "name": "G3", "nodes": [{"type": "TestStateNode",
            "ports": [{"name": "x", "dynamic": true, "connections": [{"node": 0, "port": "Enter"}]}]}]})",
        R"({"type": "TestStateGraph", "name": "G4", "nodes": [{"type": "TestStateNode",
            "ports": [{"name": "fixed"}]}]})",
    };
    for (const char* doc : bad) EXPECT_THROW(Rt().RegisterAsset(Json::Parse(doc), "bad.json"), EngineError) << doc;
}

TEST_F(NodeGraphTest, ANullNodeIsAContentError) {
    // The null comes first in one list and last in the other, where Idle also connects to it as
    // node 1. Both have to be reported as a null node, not as a bad connection.
    for (const char* nodes : {R"([null, {"type": "TestStateNode", "name": "Walk"}])",
                              R"([{"type": "TestStateNode", "name": "Idle", "ports": [{"name": "toWalk",
                                 "dynamic": true, "connections": [{"node": 1, "port": "Enter"}]}]}, null])"}) {
        SCOPED_TRACE(nodes);
        std::string doc = std::string(R"({"type": "TestStateGraph", "name": "Cop", "nodes": )") + nodes + "}";
        // EXPECT_THROW would check only the type of the error; catching it by hand lets the
        // message be checked too.
        try {
            Rt().RegisterAsset(Json::Parse(doc), "cop.json");
            ADD_FAILURE() << "no error";
        } catch (const EngineError& e) {
            EXPECT_NE(std::string(e.what()).find("is null, not a node"), std::string::npos) << e.what();
        }
    }
}
