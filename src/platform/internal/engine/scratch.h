// Reusable scratch lists for the object model's walks over hierarchies. The
// walks nest (a hook run during one may start another), so each takes its own
// list from a free stack and gives it back, keeping its capacity: a steady
// frame that activates and deactivates pooled objects allocates nothing.
#pragma once

#include <utility>
#include <vector>

namespace Engine::Detail {

template <class T>
class Scratch {
public:
    Scratch() {
        auto& free = Free();
        if (!free.empty()) {
            list = std::move(free.back());
            free.pop_back();
        }
        list.clear();
    }
    ~Scratch() {
        list.clear();
        Free().push_back(std::move(list));
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::vector<T> list;

private:
    static std::vector<std::vector<T>>& Free() {
        static std::vector<std::vector<T>> free;
        return free;
    }
};

}  // namespace Engine::Detail
