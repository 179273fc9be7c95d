#include "platform/handle.h"

#include <typeinfo>

namespace Engine {
namespace {
int& NextInstanceId() {
    static int id = 1;
    return id;
}
}  // namespace

std::vector<HandleTable::Entry>& HandleTable::Slots() {
    // Slot 0 stands for "null".
    static std::vector<Entry> slots(1, Entry{nullptr, 0});
    return slots;
}
std::vector<uint32_t>& HandleTable::FreeSlots() {
    static std::vector<uint32_t> free;
    return free;
}

void HandleTable::Register(Object* o, uint32_t& slot, uint32_t& generation) {
    auto& s = Slots();
    auto& f = FreeSlots();
    if (!f.empty()) {
        slot = f.back();
        f.pop_back();
    } else {
        slot = static_cast<uint32_t>(s.size());
        s.push_back(Entry{nullptr, 0});
    }
    s[slot].object = o;
    generation = ++s[slot].generation;
}

void HandleTable::Unregister(uint32_t slot) {
    auto& s = Slots();
    if (slot == 0 || slot >= s.size()) return;
    s[slot].object = nullptr;
    ++s[slot].generation;
    FreeSlots().push_back(slot);
}

size_t HandleTable::LiveCount() { return Slots().size() - 1 - FreeSlots().size(); }

Object::Object() : instanceId_(NextInstanceId()++) { HandleTable::Register(this, slot_, generation_); }

Object::~Object() { ReleaseHandle(); }

void Object::ReleaseHandle() {
    if (slot_ == 0) return;
    HandleTable::Unregister(slot_);
    slot_ = 0;
    generation_ = 0;
}

std::string Object::ToString() const { return name_ + " (" + KindName() + ")"; }

}  // namespace Engine
