// A list of engine objects in the order they joined, where each object keeps
// its own place: a removal empties that slot without a search, so taking an
// object out costs the same however many are listed. The empty slots go in one
// pass that keeps the order of the rest once they make up half the list; that
// happens when an object joins, which no walk of the list is ever inside.
// Walks pass over the empty slots.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace Engine::Detail {

// P is the slot: T* or std::unique_ptr<T>. T has a `size_t listPlace_` that
// this list alone writes.
template <class P>
class PlacedList {
public:
    using Element = std::remove_pointer_t<decltype(&*std::declval<P&>())>;
    static Element* Raw(const P& p) {
        if constexpr (std::is_pointer_v<P>)
            return p;
        else
            return p.get();
    }

    void Add(P p) {
        if (holes_ > LeastCompaction && 2 * holes_ > slots_.size()) Compact();
        p->listPlace_ = slots_.size();
        slots_.push_back(std::move(p));
    }
    // Whether `p`, an object of this kind that is alive, is listed.
    bool Holds(const Element* p) const { return p && p->listPlace_ < slots_.size() && Raw(slots_[p->listPlace_]) == p; }
    // Empties the slot of a listed object (an owning slot destroys it).
    void Remove(const Element* p) {
        slots_[p->listPlace_] = P{};
        ++holes_;
    }
    size_t Count() const { return slots_.size() - holes_; }
    bool Empty() const { return Count() == 0; }

    class Iterator {
    public:
        Iterator(const P* at, const P* end) : at_(at), end_(end) { Skip(); }
        Element* operator*() const { return Raw(*at_); }
        Iterator& operator++() {
            ++at_;
            Skip();
            return *this;
        }
        bool operator!=(const Iterator& o) const { return at_ != o.at_; }

    private:
        void Skip() {
            while (at_ != end_ && !*at_) ++at_;
        }
        const P* at_;
        const P* end_;
    };
    Iterator begin() const { return {slots_.data(), slots_.data() + slots_.size()}; }
    Iterator end() const { return {slots_.data() + slots_.size(), slots_.data() + slots_.size()}; }

private:
    static constexpr size_t LeastCompaction = 16;
    void Compact() {
        size_t to = 0;
        for (size_t from = 0; from < slots_.size(); ++from) {
            if (!slots_[from]) continue;
            if (to != from) slots_[to] = std::move(slots_[from]);
            slots_[to]->listPlace_ = to;
            ++to;
        }
        slots_.resize(to);
        holes_ = 0;
    }

    std::vector<P> slots_;
    size_t holes_ = 0;
};

}  // namespace Engine::Detail
