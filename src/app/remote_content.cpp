/*
 * Points the analytics and web services at local files under the content's remote/ folder, and can
 * pin the wall clock to a fixed date. A missing file is skipped, but a files.json that is
 * unreadable or wrongly shaped throws with its path in the message.
 */
#include "app/remote_content.h"

#include "platform/analytics.h"
#include "platform/json.h"
#include "platform/storage.h"
#include "platform/time/calendar.h"
#include "platform/web.h"

#include <filesystem>
#include <memory>
#include <stdexcept>

namespace fs = std::filesystem;

namespace App {

void ConfigureRemoteContent(const std::string& contentFolder) {
    fs::path remote = fs::path(contentFolder) / "remote";
    if (fs::exists(remote / "values.json")) Engine::Analytics::Shared().LoadRemoteValuesFile(remote / "values.json");
    fs::path files = remote / "files.json";
    auto transport = std::make_shared<Engine::LocalWebTransport>();
    if (fs::exists(files)) {
        auto text = Engine::Storage::ReadAllText(files.string());
        if (!text) throw std::runtime_error(files.string() + ": cannot be read");
        Engine::Json::Value doc = Engine::Json::Parse(*text, files.string());
        if (!doc.is_object()) throw std::runtime_error(files.string() + ": not an object of url -> file");
        for (const auto& [url, file] : doc.items()) {
            // Throwing here leaves the web client's previous transport in place, since the new one
            // is installed only after the whole list is read.
            if (!file.is_string()) throw std::runtime_error(files.string() + ": \"" + url + "\" names no file");
            transport->ServeFile(url, remote / file.get<std::string>());
        }
    }
    // Installed even without a files.json; the transport then simply has no entries.
    Engine::WebClient::Shared().SetTransport(std::move(transport));
}

void UseDefaultRunDate() {
    Engine::WallClock::SetUtcNow(Engine::DateTime(2026, 10, 31, 12, 0, 0, 0, Engine::DateTimeKind::Utc));
}

}  // namespace App
