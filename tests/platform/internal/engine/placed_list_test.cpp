/*
 * Checks PlacedList, first by running it beside a plain vector through a long mix of removals and
 * additions, then by counting live objects in a list that owns them. Both tests compare the order
 * on iteration and what Holds and Count report or which items are destroyed.
 */
#include "platform/internal/engine/placed_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

using Engine::Detail::PlacedList;

struct Item {
    // Copies are not counted here, but their destruction would be, so an Item with a counter must
    // not be copied.
    explicit Item(int v, int* alive = nullptr) : value(v), alive(alive) {
        if (alive) ++*alive;
    }
    ~Item() {
        if (alive) --*alive;
    }
    int value;
    int* alive;
    size_t listPlace_ = 0;
};

template <class P>
std::vector<int> Values(const PlacedList<P>& list) {
    std::vector<int> out;
    for (Item* i : list) out.push_back(i->value);
    return out;
}

// Removals and additions in a seeded mix, past many compactions: the list
// reads as a plain vector with erase would, and every place stays right.
TEST(PlacedList, KeepsTheOrderOfAPlainListOverManyRemovalsAndReturns) {
    std::vector<Item> items;
    items.reserve(200);
    for (int i = 0; i < 200; ++i) items.emplace_back(i);
    PlacedList<Item*> list;
    std::vector<Item*> model;
    // The fixed seed repeats the same sequence, so a failing round can be reproduced.
    std::mt19937 random(7);
    // Half of the 200 items start outside the list, so both removals and additions occur from the
    // beginning.
    for (int i = 0; i < 100; ++i) {
        list.Add(&items[size_t(i)]);
        model.push_back(&items[size_t(i)]);
    }
    for (int round = 0; round < 2000; ++round) {
        Item* x = &items[random() % items.size()];
        bool held = std::find(model.begin(), model.end(), x) != model.end();
        ASSERT_EQ(list.Holds(x), held) << round;
        if (held) {
            list.Remove(x);
            model.erase(std::find(model.begin(), model.end(), x));
        } else {
            // Back at the end, also when it left in this same round of changes.
            list.Add(x);
            model.push_back(x);
        }
        ASSERT_EQ(list.Count(), model.size());
    }
    std::vector<int> expected;
    for (Item* x : model) expected.push_back(x->value);
    EXPECT_EQ(Values(list), expected);
    for (Item* x : model) EXPECT_TRUE(list.Holds(x));
    EXPECT_FALSE(list.Holds(nullptr));
}

TEST(PlacedList, AnOwningListDestroysWhatItRemovesAndWhatItHoldsAtTheEnd) {
    int alive = 0;
    {
        PlacedList<std::unique_ptr<Item>> list;
        std::vector<Item*> raw;
        for (int i = 0; i < 40; ++i) {
            auto owned = std::make_unique<Item>(i, &alive);
            raw.push_back(owned.get());
            list.Add(std::move(owned));
        }
        // Removes the 20 even values by raw pointer; those pointers dangle afterwards and must not
        // be used.
        for (int i = 0; i < 40; i += 2) list.Remove(raw[size_t(i)]);
        EXPECT_EQ(alive, 20);
        list.Add(std::make_unique<Item>(99, &alive));  // compacts: half the slots are empty
        std::vector<int> expected;
        for (int i = 1; i < 40; i += 2) expected.push_back(i);
        expected.push_back(99);
        EXPECT_EQ(Values(list), expected);
        EXPECT_TRUE(list.Holds(raw[39]));
    }
    // Leaving the scope destroyed the list with its last 21 items.
    EXPECT_EQ(alive, 0);
}

}  // namespace
