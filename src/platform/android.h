// The bridge to the Android runtime. Headless runs are not on Android: the
// flag is false by default and every call is then inert (nothing happens,
// nothing is recorded, the answer is null). Tests turn the flag on; the bridge
// then records every call with its arguments in order and answers from a
// script: a value or a Java exception per class and method. A view intent is
// recorded and never executed.
#pragma once

#include "platform/services/recorder.h"

#include <cstdint>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Engine {

// A handle to a Java object; id 0 is null.
struct AndroidObject {
    std::int64_t id = 0;
    std::string className;
    explicit operator bool() const { return id != 0; }
    bool operator==(const AndroidObject&) const = default;
};

// An argument or an answer: null, or a typed Java value.
using AndroidValue = std::variant<std::monostate, bool, int, std::int64_t, float, double, std::string, AndroidObject>;

// A Java exception thrown by a call; `JavaClass()` names the exception class.
class AndroidException : public std::runtime_error {
public:
    AndroidException(std::string javaClass, const std::string& message)
        : std::runtime_error(javaClass + ": " + message), javaClass_(std::move(javaClass)) {}
    const std::string& JavaClass() const { return javaClass_; }

private:
    std::string javaClass_;
};

struct AndroidCall {
    enum class Kind { Static, Instance, PackageInfo, ViewIntent, KeepScreenOn };
    Kind kind = Kind::Static;
    std::string className;  // the class, or the object's class for instance calls
    std::string method;
    std::vector<AndroidValue> arguments;
    std::int64_t objectId = 0;  // instance calls
};

class Android {
public:
    Android();
    Android(const Android&) = delete;
    Android& operator=(const Android&) = delete;
    static Android& Shared();

    bool IsAndroid() const { return isAndroid_; }
    void SetIsAndroid(bool on) { isAndroid_ = on; }

    // The host activity (null off Android).
    AndroidObject CurrentActivity() const;
    AndroidValue CallStatic(const std::string& className, const std::string& method,
                            std::vector<AndroidValue> arguments = {});
    AndroidValue Call(const AndroidObject& object, const std::string& method, std::vector<AndroidValue> arguments = {});
    // The package manager's getPackageInfo(name, flags): an object for an installed
    // package; "android.content.pm.PackageManager$NameNotFoundException" otherwise.
    AndroidObject GetPackageInfo(const std::string& packageName, int flags);
    // ACTION_VIEW with the URL as data, started from the host activity: recorded only.
    void StartViewIntent(const std::string& url);
    void SetKeepScreenOn(bool on);

    // --- the simulation ---
    // A new object handle of `className` (for scripted answers such as getInstance).
    AndroidObject NewObject(const std::string& className);
    // The next call of `method` on `className` (static, or on an object of that
    // class) answers `value`; later calls the next script, then null.
    void ScriptAnswer(const std::string& className, const std::string& method, AndroidValue value);
    void ScriptException(const std::string& className, const std::string& method, std::string javaClass,
                         std::string message);
    void SetInstalledPackages(std::vector<std::string> packages) { installed_ = std::move(packages); }
    const std::vector<AndroidCall>& Calls() const { return calls_; }
    const ServiceJournal& Journal() const { return journal_; }

private:
    struct Answer {
        AndroidValue value;
        bool isException = false;
        std::string javaClass, message;
    };
    AndroidValue Answered(const std::string& className, const std::string& method);
    void Record(AndroidCall call);

    bool isAndroid_ = false;
    std::int64_t nextId_ = 1;
    AndroidObject activity_;
    std::map<std::pair<std::string, std::string>, std::deque<Answer>> answers_;
    std::vector<std::string> installed_;
    std::vector<AndroidCall> calls_;
    ServiceJournal journal_{"android.jsonl"};
};

}  // namespace Engine
