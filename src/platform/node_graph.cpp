/*
 * Keeps graphs of nodes wired through named ports, and saves and loads them in one visitor pass. A
 * connection is a raw pointer held by both ports, so linking, unlinking and destruction must edit
 * both sides. Connect and Disconnect tell the nodes through hooks, while Link and the Node
 * destructor stay silent. A graph owns its nodes and a node owns its ports, so pointers to either
 * end with their owner.
 */
#include "platform/node_graph.h"

#include <algorithm>

namespace Engine {

// ---------------------------------------------------------------- ports

NodePort* NodePort::GetConnection(int index) const {
    return index >= 0 && index < ConnectionCount() ? connections_[static_cast<size_t>(index)] : nullptr;
}

bool NodePort::IsConnectedTo(const NodePort& other) const {
    return std::find(connections_.begin(), connections_.end(), &other) != connections_.end();
}

// With several connections the oldest one still in place decides, because Link appends.
Node* NodePort::ConnectedNode() const { return connections_.empty() ? nullptr : connections_.front()->GetNode(); }

// The check keeps a pair from being listed twice, which also lets NodeGraph::Fields link again
// what is already linked without effect.
void NodePort::Link(NodePort& other) {
    if (IsConnectedTo(other)) return;
    connections_.push_back(&other);
    other.connections_.push_back(this);
}

// Either end may start the call; the hooks still get the output as `from` and the input as `to`,
// and the output's node hears first. Ports that are already connected give true without raising
// the hooks again.
bool NodePort::Connect(NodePort& other) {
    if (&other == this || other.node_ == node_ || other.direction_ == direction_) return false;
    if (IsConnectedTo(other)) return true;
    Link(other);
    NodePort& from = IsOutput() ? *this : other;
    NodePort& to = IsOutput() ? other : *this;
    from.node_->OnCreateConnection(from, to);
    to.node_->OnCreateConnection(from, to);
    return true;
}

// Both lists are cut before the first hook runs, so neither node sees a half-removed connection.
// Each node is handed its own port.
void NodePort::Disconnect(NodePort& other) {
    if (!IsConnectedTo(other)) return;
    std::erase(connections_, &other);
    std::erase(other.connections_, this);
    node_->OnRemoveConnection(*this);
    other.node_->OnRemoveConnection(other);
}

void NodePort::ClearConnections() {
    // Disconnect erases from connections_, so the loop must walk a copy.
    auto copy = connections_;
    for (NodePort* p : copy) Disconnect(*p);
}

// ---------------------------------------------------------------- nodes

Node::~Node() {
    // Silent: the graph is going, nobody wires anything any more.
    for (auto& p : ports_)
        for (NodePort* other : p->connections_) std::erase(other->connections_, p.get());
}

NodePort* Node::AddPort(const std::string& name, NodePort::Direction direction, bool dynamic) {
    // The NodePort constructor is private, out of reach of std::make_unique. Holding ports by
    // pointer keeps their addresses fixed while ports_ grows, which the connections rely on.
    ports_.push_back(std::unique_ptr<NodePort>(new NodePort(this, name, direction, dynamic)));
    return ports_.back().get();
}

NodePort* Node::AddStaticInput(const std::string& name) {
    if (auto* p = GetPort(name)) return p;
    return AddPort(name, NodePort::Direction::Input, false);
}

NodePort* Node::AddStaticOutput(const std::string& name) {
    if (auto* p = GetPort(name)) return p;
    return AddPort(name, NodePort::Direction::Output, false);
}

// Names are unique within a node across inputs and outputs, because the methods that add ports
// look here first.
NodePort* Node::GetPort(const std::string& name) const {
    for (auto& p : ports_)
        if (p->name_ == name) return p.get();
    return nullptr;
}

NodePort* Node::GetInputPort(const std::string& name) const {
    NodePort* p = GetPort(name);
    return p && p->IsInput() ? p : nullptr;
}

NodePort* Node::GetOutputPort(const std::string& name) const {
    NodePort* p = GetPort(name);
    return p && p->IsOutput() ? p : nullptr;
}

std::vector<NodePort*> Node::Ports() const {
    std::vector<NodePort*> out;
    for (auto& p : ports_) out.push_back(p.get());
    return out;
}

std::vector<NodePort*> Node::DynamicOutputs() const {
    std::vector<NodePort*> out;
    for (auto& p : ports_)
        if (p->dynamic_ && p->IsOutput()) out.push_back(p.get());
    return out;
}

// An input that holds the name gives null; a fixed output is returned as it is and does not become
// dynamic.
NodePort* Node::AddInstanceOutput(const std::string& name) {
    if (NodePort* p = GetPort(name)) return p->IsOutput() ? p : nullptr;
    return AddPort(name, NodePort::Direction::Output, true);
}

bool Node::RemoveInstancePort(const std::string& name) {
    NodePort* p = GetPort(name);
    if (!p || !p->dynamic_) return false;
    // Connections go first, so the hooks run while the port still exists and no other port keeps a
    // pointer to it.
    p->ClearConnections();
    std::erase_if(ports_, [p](const std::unique_ptr<NodePort>& q) { return q.get() == p; });
    return true;
}

void Node::ClearConnections() {
    for (auto& p : ports_) p->ClearConnections();
}

// ---------------------------------------------------------------- graphs

namespace {

struct ConnectionRecord {
    // -1 matches no node, so a record left at this value makes the load fail.
    int node = -1;
    std::string port;
    void Fields(FieldVisitor& v) {
        v.Field("node", node);
        v.Field("port", port);
    }
};

struct PortRecord {
    std::string name;
    bool dynamic = false;
    std::vector<ConnectionRecord> connections;
    void Fields(FieldVisitor& v) {
        v.Field("name", name);
        v.Field("dynamic", dynamic);
        v.Field("connections", connections);
    }
};

// Holds an index and names instead of pointers, since the target may come later in the list than
// the node being read.
struct PendingLink {
    size_t from;
    std::string fromPort;
    ConnectionRecord to;
};

}  // namespace

NodeGraph::~NodeGraph() { nodes_.clear(); }

// The index is the node's identity in saved content, so the order of nodes_ matters. A node of
// another graph gives -1.
int NodeGraph::IndexOf(const Node* node) const {
    for (size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].get() == node) return static_cast<int>(i);
    return -1;
}

Node* NodeGraph::AddNode(const std::string& typeName) {
    const ComponentType* type = ComponentRegistry::Find(typeName);
    if (!type || !type->createAsset) return nullptr;
    std::unique_ptr<Asset> made = type->createAsset();
    auto* node = dynamic_cast<Node*>(made.get());
    if (!node) return nullptr;
    // Ownership passes to nodes_ only after the cast has succeeded; until then `made` deletes an
    // object that is not a node.
    made.release();
    node->graph_ = this;
    node->typeName_ = typeName;
    node->SetName(typeName);
    nodes_.emplace_back(node);
    return node;
}

void NodeGraph::RemoveNode(Node* node) {
    int i = IndexOf(node);
    if (i < 0) return;
    // Must come before the erase: the node's destructor would also unlink it, but without raising
    // the hooks.
    node->ClearConnections();
    nodes_.erase(nodes_.begin() + i);
}

void NodeGraph::PrepareSave() { OnBeforeSave(); }

// Saving and loading take the same steps: each value is filled from the present state, shown to
// the visitor and taken back. If the visitor changes nothing, types match, ports are found and
// links exist, so the graph stays as it was.
void NodeGraph::Fields(FieldVisitor& v) {
    std::vector<PendingLink> links;
    size_t n = v.BeginList("nodes", nodes_.size());
    // Surplus nodes are dropped here; missing ones are made one by one in the loop.
    if (n < nodes_.size()) nodes_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        v.ListItem(i);
        // A null entry would leave the list shorter than the indexes that follow.
        if (!v.BeginRecord(nullptr))
            throw EngineError("node graph " + Name() + ": node " + std::to_string(i) + " is null, not a node");
        std::string type = i < nodes_.size() && nodes_[i] ? nodes_[i]->typeName_ : std::string();
        v.Value("type", type);
        if (i >= nodes_.size() || !nodes_[i] || nodes_[i]->typeName_ != type) {
            if (i < nodes_.size()) nodes_.erase(nodes_.begin() + static_cast<long>(i));
            Node* made = AddNode(type);
            if (!made)
                throw EngineError("node graph " + Name() + ": node " + std::to_string(i) + ": '" + type +
                                  "' is not a node type");
            // AddNode appends; move it into its place.
            std::unique_ptr<Node> moved = std::move(nodes_.back());
            nodes_.pop_back();
            // With nodes A, B, C and a new type D at index 1, B is erased, D is appended after C
            // and then moved, giving A, D, C. Later nodes keep their places for the rounds to
            // come.
            nodes_.insert(nodes_.begin() + static_cast<long>(std::min(i, nodes_.size())), std::move(moved));
        }
        Node& node = *nodes_[i];
        std::string name = node.Name();
        v.Value("name", name);
        node.SetName(name);
        v.Field("position", node.position);
        node.Fields(v);

        std::vector<PortRecord> ports;
        for (NodePort* p : node.Ports()) {
            // Inputs are left out: each connection is written once, from its output side.
            if (!p->IsOutput()) continue;
            PortRecord r{p->FieldName(), p->IsDynamic(), {}};
            for (NodePort* c : p->Connections()) r.connections.push_back({IndexOf(c->GetNode()), c->FieldName()});
            ports.push_back(std::move(r));
        }
        v.Field("ports", ports);
        for (PortRecord& r : ports) {
            NodePort* p = node.GetOutputPort(r.name);
            // Only ports marked dynamic may be created by content. A fixed port must come from the
            // node type, and a name held by an input also ends in the error below.
            if (!p && r.dynamic) p = node.AddInstanceOutput(r.name);
            if (!p)
                throw EngineError("node graph " + Name() + ": node '" + node.Name() + "' has no output port '" +
                                  r.name + "'");
            for (auto& c : r.connections) links.push_back(PendingLink{i, r.name, c});
        }
        v.EndRecord();
    }
    v.EndList();
    // Connections are made once every node exists; loading raises no hooks.
    for (const PendingLink& l : links) {
        NodePort* from = nodes_[l.from]->GetOutputPort(l.fromPort);
        Node* other = l.to.node >= 0 && static_cast<size_t>(l.to.node) < nodes_.size()
                          ? nodes_[static_cast<size_t>(l.to.node)].get()
                          : nullptr;
        NodePort* to = other ? other->GetInputPort(l.to.port) : nullptr;
        // Covers an index out of range, a missing name, a port that is not an input, and a node
        // linked to itself, which Connect refuses too.
        if (!to || other == nodes_[l.from].get())
            throw EngineError("node graph " + Name() + ": connection from '" + nodes_[l.from]->Name() + "." +
                              l.fromPort + "' to node " + std::to_string(l.to.node) + " port '" + l.to.port +
                              "' leads nowhere");
        from->Link(*to);
    }
}

ENGINE_REGISTER(NodeGraph);

}  // namespace Engine
