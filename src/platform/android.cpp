/*
 * Simulates calls into Android's Java side. While isAndroid_ is false, calls return empty values
 * and leave no record. Otherwise they are recorded first and then answered, with CallStatic and
 * Call drawing on queues that ScriptAnswer and ScriptException fill, so a scripted exception still
 * leaves its call in the record.
 */
#include "platform/android.h"

#include "platform/engine.h"
#include "platform/services/shared.h"

#include <algorithm>

namespace Engine {

namespace {

Json::Value ToJson(const AndroidValue& value) {
    return std::visit(
        [](const auto& v) -> Json::Value {
            using T = std::decay_t<decltype(v)>;
            // An empty value is journalled as null, and an object as its class and id; the
            // remaining types convert directly.
            if constexpr (std::is_same_v<T, std::monostate>)
                return nullptr;
            else if constexpr (std::is_same_v<T, AndroidObject>)
                return {{"object", v.className}, {"id", v.id}};
            else
                return v;
        },
        value);
}

const char* KindName(AndroidCall::Kind kind) {
    switch (kind) {
    case AndroidCall::Kind::Static: return "CallStatic";
    case AndroidCall::Kind::Instance: return "Call";
    case AndroidCall::Kind::PackageInfo: return "GetPackageInfo";
    case AndroidCall::Kind::ViewIntent: return "StartViewIntent";
    case AndroidCall::Kind::KeepScreenOn: return "SetKeepScreenOn";
    }
    return "?";
}

}  // namespace

// Created once, whatever isAndroid_ says, so CurrentActivity gives the same id on every call made
// while it is true.
Android::Android() { activity_ = NewObject("android.app.Activity"); }

Android& Android::Shared() { return Services::SharedInstance<Android>(); }

AndroidObject Android::CurrentActivity() const { return isAndroid_ ? activity_ : AndroidObject{}; }

AndroidObject Android::NewObject(const std::string& className) { return {nextId_++, className}; }

void Android::Record(AndroidCall call) {
    Json::Value args = Json::Value::array();
    for (const auto& a : call.arguments) args.push_back(ToJson(a));
    journal_.Add(
        {{"call", KindName(call.kind)}, {"class", call.className}, {"method", call.method}, {"arguments", args}});
    // Moving the call must come last, since the journal entry above reads its strings. The target
    // object's id is kept only here, not in the journal entry.
    calls_.push_back(std::move(call));
}

AndroidValue Android::Answered(const std::string& className, const std::string& method) {
    // Arguments and object ids play no part in the lookup, so two objects of one class share a
    // queue.
    auto it = answers_.find({className, method});
    // A used-up queue stays in the map, hence the second test. An unscripted call gets an empty
    // value.
    if (it == answers_.end() || it->second.empty()) return {};
    Answer answer = std::move(it->second.front());
    // Removed before the throw below, so a scripted exception strikes once and the next call gets
    // the next answer.
    it->second.pop_front();
    if (answer.isException) throw AndroidException(answer.javaClass, answer.message);
    return answer.value;
}

AndroidValue Android::CallStatic(const std::string& className, const std::string& method,
                                 std::vector<AndroidValue> arguments) {
    if (!isAndroid_) return {};
    Record({AndroidCall::Kind::Static, className, method, std::move(arguments), 0});
    return Answered(className, method);
}

AndroidValue Android::Call(const AndroidObject& object, const std::string& method,
                           std::vector<AndroidValue> arguments) {
    if (!isAndroid_) return {};
    // Tested before Record, so a call on a null object leaves no trace. Off Android the line above
    // has already returned, which lets the empty CurrentActivity pass.
    if (!object) throw AndroidException("java.lang.NullPointerException", "call of " + method + " on a null object");
    Record({AndroidCall::Kind::Instance, object.className, method, std::move(arguments), object.id});
    return Answered(object.className, method);
}

AndroidObject Android::GetPackageInfo(const std::string& packageName, int flags) {
    if (!isAndroid_) return {};
    Record({AndroidCall::Kind::PackageInfo,
            "android.content.pm.PackageManager",
            "getPackageInfo",
            {packageName, flags},
            0});
    // The installed_ list alone decides here; answers scripted for this class and method are not
    // consulted, and flags are only recorded.
    if (std::find(installed_.begin(), installed_.end(), packageName) == installed_.end())
        throw AndroidException("android.content.pm.PackageManager$NameNotFoundException", packageName);
    return NewObject("android.content.pm.PackageInfo");
}

void Android::StartViewIntent(const std::string& url) {
    if (!isAndroid_) return;
    Record({AndroidCall::Kind::ViewIntent, "android.content.Intent", "android.intent.action.VIEW", {url}, 0});
    // Opening a link by intent is opening a link: recorded with the others, never executed.
    Application::OpenURL(url);
}

void Android::SetKeepScreenOn(bool on) {
    if (!isAndroid_) return;
    Record({AndroidCall::Kind::KeepScreenOn, "android.view.Window", "FLAG_KEEP_SCREEN_ON", {on}, 0});
}

void Android::ScriptAnswer(const std::string& className, const std::string& method, AndroidValue value) {
    // Values and exceptions share one queue per method: a value scripted before an exception
    // answers the first call, and the second call throws. Entries scripted while isAndroid_ is
    // false wait, because calls then return before reaching the queue.
    answers_[{className, method}].push_back({std::move(value), false, {}, {}});
}

void Android::ScriptException(const std::string& className, const std::string& method, std::string javaClass,
                              std::string message) {
    answers_[{className, method}].push_back({{}, true, std::move(javaClass), std::move(message)});
}

}  // namespace Engine
