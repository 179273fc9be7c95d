// Reading a simulation's JSON settings: a missing member keeps the current
// value, a member of the wrong type is an error that names it.
#pragma once

#include "platform/json.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace Engine::Services {

template <class T>
void ReadSetting(const Json::Value& doc, const char* key, T& target, const char* service) {
    if (!doc.is_object() || !doc.contains(key)) return;
    try {
        target = doc.at(key).get<T>();
    } catch (const Json::Value::exception&) {
        throw std::invalid_argument(std::string(service) + " settings: \"" + key + "\" has the wrong type");
    }
}

inline void RequireObject(const Json::Value& doc, const char* service) {
    if (!doc.is_object()) throw std::invalid_argument(std::string(service) + " settings must be a JSON object");
}

}  // namespace Engine::Services
