// The engine's object base and weak handles. Every scene object, component and
// asset is an Object; the game holds them through Ref<T>, which reads as null
// once the object is destroyed, so nothing ever dereferences a dead one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace Engine {

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Engine objects come from size-class slabs (see ObjectSlab), so that the
    // components of one type made one after another lie side by side and the
    // frame's hook loops walk memory in order.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);

    int GetInstanceID() const { return instanceId_; }
    // Objects and assets keep a name; a component's is its object's, so the
    // name lives where it is kept, not in every object.
    virtual const std::string& Name() const = 0;
    virtual void SetName(std::string name) = 0;
    // The text form used in logs: "Name (Type)".
    virtual std::string ToString() const;
    virtual const char* KindName() const { return "Object"; }

    uint32_t HandleSlot() const { return slot_; }
    uint32_t HandleGeneration() const { return generation_; }
    // Makes every handle to this object read as null now; the memory is freed later.
    void ReleaseHandle();
    bool HandleReleased() const { return slot_ == 0; }

private:
    int instanceId_;
    uint32_t slot_;
    uint32_t generation_;
};

// Memory for engine objects: one free list per 16-byte size class up to
// 1 KiB, refilled from chunks that are kept for the process (larger objects
// use the global heap). Slots are reused last freed first. Builds with the
// address sanitizer take every object from the global heap instead, so that
// its quarantine keeps catching a use after free; Allocate and Free are the
// slabs themselves in every build.
class ObjectSlab {
public:
    static void* Allocate(std::size_t size);
    static void Free(void* p, std::size_t size);
    // Chunks taken from the global heap since the process started.
    static std::size_t Chunks();
    // What engine objects, routine frames and routine records are made from:
    // the slabs, or the global heap in builds with the address sanitizer.
    static void* AllocateObject(std::size_t size);
    static void FreeObject(void* p, std::size_t size);
};

// An allocator over ObjectSlab::AllocateObject, for the engine's own shared
// records (a routine's state), so that starting one reuses freed memory.
template <class T>
struct SlabAllocator {
    using value_type = T;
    SlabAllocator() = default;
    template <class U>
    SlabAllocator(const SlabAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(ObjectSlab::AllocateObject(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { ObjectSlab::FreeObject(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const SlabAllocator<U>&) const {
        return true;
    }
};

// The table behind the handles: a slot per live object, its generation bumped
// when the object dies, so a stale handle finds a different generation.
class HandleTable {
public:
    static Object* Resolve(uint32_t slot, uint32_t generation) {
        auto& s = Slots();
        if (slot == 0 || slot >= s.size()) return nullptr;
        const Entry& e = s[slot];
        return e.generation == generation ? e.object : nullptr;
    }
    static void Register(Object* o, uint32_t& slot, uint32_t& generation);
    static void Unregister(uint32_t slot);
    static size_t LiveCount();
    // How many objects died since the process started: while it stands still,
    // no handle taken since it was read has gone null.
    static uint64_t Releases() { return ReleaseCount(); }

private:
    struct Entry {
        Object* object;
        uint32_t generation;
    };
    static std::vector<Entry>& Slots();
    static std::vector<uint32_t>& FreeSlots();
    static uint64_t& ReleaseCount();
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) {  // NOLINT: implicit by design, as the engine's references are
        if (p) {
            slot_ = p->HandleSlot();
            generation_ = p->HandleGeneration();
        }
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& o) : Ref(o.Get()) {}

    T* Get() const { return static_cast<T*>(HandleTable::Resolve(slot_, generation_)); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    operator T*() const { return Get(); }  // NOLINT

    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    // A template so that a plain T* matches exactly: with the T* conversion above, a fixed
    // const T* parameter ties with the built-in pointer comparison and clang calls it ambiguous.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, const T*>>>
    bool operator==(U* p) const {
        return Get() == p;
    }

    // Whether the handle names this object, without a look-up in the table:
    // for long scans over handles to live objects.
    bool Names(const Object* o) const {
        return o && slot_ != 0 && slot_ == o->HandleSlot() && generation_ == o->HandleGeneration();
    }

    // Whether both name the same object, or both none, without a look-up:
    // whether that object is still alive is not asked.
    bool SameHandle(const Ref& o) const { return slot_ == o.slot_ && generation_ == o.generation_; }

    void Reset() { slot_ = generation_ = 0; }

private:
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

// A checked downcast of a handle.
template <class T, class U>
Ref<T> RefCast(const Ref<U>& r) {
    return Ref<T>(dynamic_cast<T*>(r.Get()));
}

}  // namespace Engine
