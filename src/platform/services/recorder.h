// What the game asked of the simulated services. Each simulation keeps its own
// journal in memory (tests read it); when the runner names a folder, every
// entry is also appended as one JSON line to the simulation's file there
// ("ads.jsonl", "analytics.jsonl", ...) so a user can see what happened.
// Secrets (the push token) never reach a journal.
#pragma once

#include "platform/json.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class ServiceRecorder {
public:
    static ServiceRecorder& Shared();

    // Empty (the default) keeps journals in memory only.
    void SetFolder(std::filesystem::path folder);
    std::filesystem::path Folder() const;

    // Appends `entry` as one line to `fileName` in the folder, when one is set.
    // A file that cannot be written is reported once on the error stream.
    void Append(std::string_view fileName, const Json::Value& entry);

private:
    mutable std::mutex mutex_;
    std::filesystem::path folder_;
    bool reportedFailure_ = false;
};

class ServiceJournal {
public:
    explicit ServiceJournal(std::string fileName, ServiceRecorder& recorder = ServiceRecorder::Shared());

    // `entry` is an object with at least "call"; the journal adds nothing else.
    void Add(Json::Value entry);
    std::vector<Json::Value> Entries() const;
    // The entries whose "call" is `call`, in order.
    std::vector<Json::Value> Entries(std::string_view call) const;
    std::size_t Count(std::string_view call) const;
    void Clear();
    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
    ServiceRecorder* recorder_;
    mutable std::mutex mutex_;
    std::vector<Json::Value> entries_;
};

}  // namespace Engine
