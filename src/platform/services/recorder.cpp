/*
 * Each journal entry takes two routes: the recorder writes it to disk when a folder is set, then
 * the journal stores it in memory, where the query methods look. Recorder and journal have
 * separate mutexes that are never held together, so there is no lock order to keep. Queries return
 * copies, which stay valid while other threads add or clear.
 */
#include "platform/services/recorder.h"

#include "platform/engine.h"

#include <cstdio>
#include <fstream>

namespace Engine {

ServiceRecorder& ServiceRecorder::Shared() {
    // Both statics initialise once, so repeated calls register a single reset hook.
    static ServiceRecorder recorder;
    // Kept in place (journals hold it); the folder is a setting of one run.
    [[maybe_unused]] static bool hooked = (Runtime::AddResetHook([] { recorder.SetFolder({}); }), true);
    return recorder;
}

void ServiceRecorder::SetFolder(std::filesystem::path folder) {
    std::lock_guard lock(mutex_);
    folder_ = std::move(folder);
    // A new folder gets its own failure report, even if the previous one had already used its.
    reportedFailure_ = false;
}

std::filesystem::path ServiceRecorder::Folder() const {
    std::lock_guard lock(mutex_);
    return folder_;
}

void ServiceRecorder::Append(std::string_view fileName, const Json::Value& entry) {
    std::lock_guard lock(mutex_);
    if (folder_.empty()) return;
    // Opened anew per entry, so a folder change applies from the next one; binary mode keeps the
    // line end a bare '\n'.
    std::ofstream out(folder_ / std::filesystem::path(fileName), std::ios::app | std::ios::binary);
    if (out) out << Json::Dump(entry) << '\n';
    if (!out && !reportedFailure_) {
        reportedFailure_ = true;
        std::fprintf(stderr, "service journal: cannot write %s\n",
                     (folder_ / std::filesystem::path(fileName)).string().c_str());
    }
}

ServiceJournal::ServiceJournal(std::string fileName, ServiceRecorder& recorder)
    : fileName_(std::move(fileName)), recorder_(&recorder) {}

void ServiceJournal::Add(Json::Value entry) {
    // Must precede the move below, which empties the entry.
    recorder_->Append(fileName_, entry);
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
}

std::vector<Json::Value> ServiceJournal::Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<Json::Value> ServiceJournal::Entries(std::string_view call) const {
    std::lock_guard lock(mutex_);
    std::vector<Json::Value> found;
    for (const auto& e : entries_)
        if (e.contains("call") && e["call"] == call) found.push_back(e);
    return found;
}

std::size_t ServiceJournal::Count(std::string_view call) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& e : entries_)
        if (e.contains("call") && e["call"] == call) ++n;
    return n;
}

void ServiceJournal::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace Engine
