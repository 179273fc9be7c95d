// Multicast events. A raise calls the listeners in the order they were added,
// over the list as it stood when the raise began: a listener added or removed
// during a raise changes only later raises. The same listener may be added
// twice and is then called twice; Remove drops the most recent match. A
// listener with an owner (a member of a component, or one added with AddFor)
// is called only while its owner lives, and a destroyed owner's listeners no
// longer count. An exception in a listener stops that raise and reaches the
// raiser.
#pragma once

#include "platform/handle.h"

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace Engine {

// Names one listener for removal when it was added as a plain function.
using ListenerId = uint64_t;

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // A plain function; the id removes it.
    ListenerId Add(Handler fn) { return Push(std::move(fn), nullptr, {}, Ref<Object>()); }

    // A member of an object: removed by the same (object, member) pair. An
    // engine object (a component) is also the listener's owner: once it is
    // destroyed the listener is no longer called.
    template <class T>
    ListenerId Add(T* object, void (T::*member)(Args...)) {
        // Called through the object and member kept in the entry: a function
        // object holding both would not fit a handler's own room, and a
        // weapon switched every few seconds would allocate for its listeners.
        return Push(Handler(), object, KeyOf(member), OwnerOf(object), std::is_base_of_v<Object, T>, &CallMember<T>);
    }
    template <class T>
    void Remove(T* object, void (T::*member)(Args...)) {
        RemoveWhere([&](const Entry& e) { return e.object == object && e.member == KeyOf(member); });
    }

    // A function that lives as long as its owner: once the owner is destroyed
    // it is no longer called and is dropped at the next change.
    ListenerId AddFor(const Object* owner, Handler fn) {
        return Push(std::move(fn), owner, {}, Ref<Object>(const_cast<Object*>(owner)), true);
    }

    void Remove(ListenerId id) {
        RemoveWhere([id](const Entry& e) { return e.id == id; });
    }
    // Removes every listener whose object is the given one.
    void RemoveAllOf(const void* object) {
        if (Unshared()) {
            std::erase_if(*list_, [object](const Entry& e) { return e.object == object || !Live(e); });
            return;
        }
        auto next = Fresh();
        for (auto& e : *list_)
            if (e.object != object && Live(e)) next->push_back(e);
        Replace(std::move(next));
    }

    // Replaces the whole list by one listener (an assignment of the event).
    void Set(Handler fn) {
        Clear();
        Add(std::move(fn));
    }
    void Clear() {
        if (Unshared())
            list_->clear();
        else
            Replace(Fresh());
    }

    // Listeners whose owner is destroyed do not count.
    bool HasListeners() const {
        for (const Entry& e : *list_)
            if (Live(e)) return true;
        return false;
    }
    size_t ListenerCount() const {
        size_t n = 0;
        for (const Entry& e : *list_) n += Live(e);
        return n;
    }

    void Raise(Args... args) const {
        std::shared_ptr<const List> snapshot = list_;  // no copy: changes during the raise replace the list
        for (const Entry& e : *snapshot) {
            if (!Live(e)) continue;
            if (e.call)
                e.call(e, args...);
            else
                e.fn(args...);
        }
    }
    void operator()(Args... args) const { Raise(args...); }

private:
    using MemberKey = std::array<unsigned char, 2 * sizeof(void*)>;
    struct Entry {
        ListenerId id;
        Handler fn;
        const void* object;
        MemberKey member;
        Ref<Object> owner;
        bool owned;
        // A member listener's caller, in place of `fn`.
        void (*call)(const Entry&, Args...);
    };
    using List = std::vector<Entry>;
    static bool Live(const Entry& e) { return !e.owned || e.owner; }

    template <class M>
    static MemberKey KeyOf(M member) {
        MemberKey k{};
        static_assert(sizeof(M) <= sizeof(MemberKey));
        std::memcpy(k.data(), &member, sizeof(M));
        return k;
    }
    template <class T>
    static void CallMember(const Entry& e, Args... a) {
        void (T::*member)(Args...);
        std::memcpy(&member, e.member.data(), sizeof member);
        (static_cast<T*>(const_cast<void*>(e.object))->*member)(a...);
    }
    template <class T>
    static Ref<Object> OwnerOf(T* object) {
        if constexpr (std::is_base_of_v<Object, T>)
            return Ref<Object>(static_cast<Object*>(object));
        else
            return Ref<Object>();
    }

    // No raise holds the list: it may change in place, keeping its memory.
    bool Unshared() const { return list_.use_count() == 1; }
    // A list for a change during a raise: the one a finished raise let go
    // of when there is one, so that steady changes allocate nothing.
    std::shared_ptr<List> Fresh() {
        if (spare_ && spare_.use_count() == 1) {
            std::shared_ptr<List> next = std::move(spare_);
            next->clear();
            return next;
        }
        return std::make_shared<List>();
    }
    void Replace(std::shared_ptr<List> next) {
        spare_ = std::move(list_);
        list_ = std::move(next);
    }

    ListenerId Push(Handler fn, const void* object, MemberKey member, Ref<Object> owner, bool owned = false,
                    void (*call)(const Entry&, Args...) = nullptr) {
        if (Unshared()) {
            std::erase_if(*list_, [](const Entry& e) { return !Live(e); });
            ListenerId id = ++nextId_;
            list_->push_back(Entry{id, std::move(fn), object, member, owner, owned, call});
            return id;
        }
        auto next = Fresh();
        next->reserve(list_->size() + 1);
        for (auto& e : *list_)
            if (Live(e)) next->push_back(e);
        ListenerId id = ++nextId_;
        next->push_back(Entry{id, std::move(fn), object, member, owner, owned, call});
        Replace(std::move(next));
        return id;
    }

    template <class Pred>
    void RemoveWhere(Pred pred) {
        const List& cur = *list_;
        for (size_t i = cur.size(); i-- > 0;) {
            if (Live(cur[i]) && pred(cur[i])) {
                if (Unshared()) {
                    list_->erase(list_->begin() + static_cast<std::ptrdiff_t>(i));
                    std::erase_if(*list_, [](const Entry& e) { return !Live(e); });
                    return;
                }
                auto next = Fresh();
                next->reserve(cur.size() - 1);
                for (size_t j = 0; j < cur.size(); ++j)
                    if (j != i && Live(cur[j])) next->push_back(cur[j]);
                Replace(std::move(next));
                return;
            }
        }
    }

    // A raise walks a shared snapshot; changes while one runs replace the list.
    std::shared_ptr<List> list_ = std::make_shared<List>();
    // The list a change during a raise replaced, reused by the next such
    // change once no raise holds it (its listeners stay until then).
    std::shared_ptr<List> spare_;
    ListenerId nextId_ = 0;
};

}  // namespace Engine
