/*
 * Gives each Object an entry in a process-wide handle table and recycles object memory through
 * free lists by size. Construction takes an instance id and registers the object; destruction, or
 * an earlier ReleaseHandle, unregisters it. Both steps raise the entry's generation, so an old
 * slot and generation pair stops matching once the slot is released or reused. The slabs take a
 * lock, the table does not.
 */
#include "platform/handle.h"

#include <mutex>
#include <new>
#include <typeinfo>
#include <vector>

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

// Like the slots, for the process: a count that only grows is never wrong for
// a reader that compares two of its readings.
uint64_t& HandleTable::ReleaseCount() {
    static uint64_t count = 0;
    return count;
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
    // A new slot goes from 0 to 1 here, to 2 on release and to 3 on reuse, so a live entry's
    // generation is odd and a free one's even.
    generation = ++s[slot].generation;
}

void HandleTable::Unregister(uint32_t slot) {
    auto& s = Slots();
    if (slot == 0 || slot >= s.size()) return;
    s[slot].object = nullptr;
    ++s[slot].generation;
    ++ReleaseCount();
    FreeSlots().push_back(slot);
}

// Leaves out the null slot: 5 entries with 2 free give 5 - 1 - 2 = 2 live objects.
size_t HandleTable::LiveCount() { return Slots().size() - 1 - FreeSlots().size(); }

// ---------------------------------------------------------------- slabs

namespace {

constexpr std::size_t kGrain = 16, kLargest = 1024, kChunkBytes = 64 * 1024;

struct Slabs {
    std::mutex lock;  // objects are made on the main thread, but a service callback may free one elsewhere
    // One list head per size class, 1024 / 16 = 64 in all. A free block's first bytes hold the
    // link to the next, so the grain must not be smaller than a pointer.
    void* free[kLargest / kGrain] = {};
    std::vector<void*> chunks;
};

Slabs& TheSlabs() {
    // Never destroyed: objects may be freed during static destruction.
    static Slabs* slabs = new Slabs();
    return *slabs;
}

// Sizes 1 to 16 give class 0, 17 gives 1 and 1024 gives 63. Size 0 would wrap round, so callers
// divert it first.
std::size_t ClassOf(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }

}  // namespace

void* ObjectSlab::Allocate(std::size_t size) {
    if (size == 0 || size > kLargest) return ::operator new(size);
    Slabs& s = TheSlabs();
    const std::size_t cls = ClassOf(size), slot = (cls + 1) * kGrain;
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.free[cls]) {
        // A fresh chunk, threaded in address order so that objects made in a
        // row sit in a row.
        std::size_t count = std::max<std::size_t>(32, kChunkBytes / slot);
        // A 48-byte slot gets 65536 / 48 = 1365 blocks, a 1024-byte slot 64.
        char* chunk = static_cast<char*>(::operator new(count* slot));
        s.chunks.push_back(chunk);
        for (std::size_t i = count; i-- > 0;) {
            void* p = chunk + i * slot;
            *static_cast<void**>(p) = s.free[cls];
            s.free[cls] = p;
        }
    }
    void* p = s.free[cls];
    s.free[cls] = *static_cast<void**>(p);
    return p;
}

// The size must be the one given to Allocate, because it alone picks the list, or the plain heap,
// that the block returns to.
void ObjectSlab::Free(void* p, std::size_t size) {
    if (!p) return;
    if (size == 0 || size > kLargest) {
        ::operator delete(p);
        return;
    }
    Slabs& s = TheSlabs();
    const std::size_t cls = ClassOf(size);
    std::lock_guard<std::mutex> guard(s.lock);
    *static_cast<void**>(p) = s.free[cls];
    s.free[cls] = p;
}

std::size_t ObjectSlab::Chunks() {
    Slabs& s = TheSlabs();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.chunks.size();
}

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer objects bypass the slabs, since a recycled block would hide a use after
// free from it.
void* ObjectSlab::AllocateObject(std::size_t size) { return ::operator new(size); }
void ObjectSlab::FreeObject(void* p, std::size_t) { ::operator delete(p); }
#else
void* ObjectSlab::AllocateObject(std::size_t size) { return Allocate(size); }
void ObjectSlab::FreeObject(void* p, std::size_t size) { Free(p, size); }
#endif

void* Object::operator new(std::size_t size) { return ObjectSlab::AllocateObject(size); }
void Object::operator delete(void* p, std::size_t size) { ObjectSlab::FreeObject(p, size); }

// ---------------------------------------------------------------- objects

Object::Object() : instanceId_(NextInstanceId()++) { HandleTable::Register(this, slot_, generation_); }

Object::~Object() { ReleaseHandle(); }

void Object::ReleaseHandle() {
    // Makes a second release harmless: unregistering twice would list the slot as free twice and
    // hand it to two objects.
    if (slot_ == 0) return;
    HandleTable::Unregister(slot_);
    slot_ = 0;
    generation_ = 0;
}

std::string Object::ToString() const { return Name() + " (" + KindName() + ")"; }

}  // namespace Engine
