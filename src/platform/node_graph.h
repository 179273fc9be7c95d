// Node-graph assets: graphs of nodes loaded from content, each node with
// fixed ports its type declares and dynamic output ports added by name, and
// connections between an output and an input port. The game's state graphs
// are typed views over these.
//
// Content form (a data asset):
//   {"type": "MyGraph", "name": "G", "nodes": [
//      {"type": "MyNode", "name": "Idle", "position": [0, 0], ...node fields,
//       "ports": [{"name": "toWalk", "dynamic": true, "connections": [{"node": 1, "port": "Enter"}]}]}]}
// Connections are listed on output ports only; "node" is an index into "nodes".
#pragma once

#include "platform/engine.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine {

class Node;
class NodeGraph;

class NodePort {
public:
    enum class Direction { Input, Output };

    const std::string& FieldName() const { return name_; }
    Direction GetDirection() const { return direction_; }
    bool IsInput() const { return direction_ == Direction::Input; }
    bool IsOutput() const { return direction_ == Direction::Output; }
    bool IsDynamic() const { return dynamic_; }
    Node* GetNode() const { return node_; }

    bool IsConnected() const { return !connections_.empty(); }
    int ConnectionCount() const { return static_cast<int>(connections_.size()); }
    NodePort* GetConnection(int index) const;
    const std::vector<NodePort*>& Connections() const { return connections_; }
    bool IsConnectedTo(const NodePort& other) const;
    // The node at the other end of the first connection.
    Node* ConnectedNode() const;

    // An output connects to an input of another node; anything else is
    // refused (false). Both nodes hear of a new connection.
    bool Connect(NodePort& other);
    void Disconnect(NodePort& other);
    void ClearConnections();

private:
    friend class Node;
    friend class NodeGraph;
    NodePort(Node* node, std::string name, Direction direction, bool dynamic)
        : node_(node), name_(std::move(name)), direction_(direction), dynamic_(dynamic) {}
    void Link(NodePort& other);
    Node* node_;
    std::string name_;
    Direction direction_;
    bool dynamic_;
    std::vector<NodePort*> connections_;
};

// A node: a data object of a registered type (ENGINE_REGISTER) owned by its graph.
class Node : public Asset {
public:
    const char* KindName() const override { return "Node"; }
    ~Node() override;

    NodeGraph* Graph() const { return graph_; }
    const std::string& TypeName() const { return typeName_; }
    Vector2 position;

    bool HasPort(const std::string& name) const { return GetPort(name) != nullptr; }
    NodePort* GetPort(const std::string& name) const;
    NodePort* GetInputPort(const std::string& name) const;
    NodePort* GetOutputPort(const std::string& name) const;
    std::vector<NodePort*> Ports() const;
    std::vector<NodePort*> DynamicOutputs() const;

    // A dynamic output port; the existing one when the name is taken by an output.
    NodePort* AddInstanceOutput(const std::string& name);
    // Removes a dynamic port after disconnecting it; fixed ports stay.
    bool RemoveInstancePort(const std::string& name);
    void ClearConnections();

    // The value of an output port: by default the node its first connection leads to.
    virtual Node* GetValue(const NodePort& port) const { return port.ConnectedNode(); }

    // Hooks for typed views that wire themselves from the ports.
    virtual void OnCreateConnection(NodePort& /*from*/, NodePort& /*to*/) {}
    virtual void OnRemoveConnection(NodePort& /*port*/) {}

protected:
    // Fixed ports, declared by a node type's constructor ("Enter").
    NodePort* AddStaticInput(const std::string& name);
    NodePort* AddStaticOutput(const std::string& name);

private:
    friend class NodeGraph;
    friend class NodePort;
    NodePort* AddPort(const std::string& name, NodePort::Direction direction, bool dynamic);
    NodeGraph* graph_ = nullptr;
    std::string typeName_;
    std::vector<std::unique_ptr<NodePort>> ports_;
};

class NodeGraph : public Asset {
public:
    const char* KindName() const override { return "NodeGraph"; }
    ~NodeGraph() override;
    void Fields(FieldVisitor& v) override;
    void OnEnable() override { OnAfterLoad(); }

    const std::vector<std::unique_ptr<Node>>& Nodes() const { return nodes_; }
    int IndexOf(const Node* node) const;
    // A node of a registered node type; null when the type is unknown or not a node.
    Node* AddNode(const std::string& typeName);
    template <class T>
    T* AddNode() {
        return dynamic_cast<T*>(AddNode(ComponentRegistry::TypeOf<T>().name));
    }
    // Disconnects (raising the hooks) and deletes the node.
    void RemoveNode(Node* node);

    // Authoring: call before writing the graph out; typed views copy their
    // state into the nodes here.
    void PrepareSave();
    virtual void OnBeforeSave() {}
    // After the graph and its connections were loaded.
    virtual void OnAfterLoad() {}

private:
    std::vector<std::unique_ptr<Node>> nodes_;
};

}  // namespace Engine
