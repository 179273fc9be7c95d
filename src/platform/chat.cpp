/*
 * Simulates a chat service in which results are decided at the call but reported later. The
 * activity manager writes each request to the service's journal, takes the next scripted result
 * and hands the callback to its client's Queue. The game has to keep calling RunCallbacks, which
 * passes on waiting join requests and runs what stands in queue_. Once a client is disposed, it
 * ignores further requests and runs no more callbacks.
 */
#include "platform/chat.h"

#include "platform/services/config.h"
#include "platform/services/shared.h"

#include <stdexcept>

namespace Engine {

namespace {

const std::pair<ChatResult, const char*> kResultNames[] = {
    {ChatResult::Ok, "ok"},
    {ChatResult::ServiceUnavailable, "serviceUnavailable"},
    {ChatResult::InternalError, "internalError"},
    {ChatResult::NotRunning, "notRunning"},
};

ChatResult ResultFromName(const std::string& name) {
    for (const auto& [r, n] : kResultNames)
        if (name == n) return r;
    // A misspelt name in the settings throws instead of quietly becoming a default.
    throw std::invalid_argument("chat settings: unknown result \"" + name + "\"");
}

ChatUser ReadUser(const Json::Value& doc) {
    Services::RequireObject(doc, "chat user");
    ChatUser user;
    Services::ReadSetting(doc, "id", user.id, "chat");
    Services::ReadSetting(doc, "username", user.username, "chat");
    Services::ReadSetting(doc, "discriminator", user.discriminator, "chat");
    return user;
}

}  // namespace

const char* ToString(ChatResult result) {
    for (const auto& [r, n] : kResultNames)
        if (r == result) return n;
    return "?";
}

void ChatActivityManager::UpdateActivity(const ChatActivity& activity, ResultCallback onDone) {
    // A disposed client drops the request entirely: no journal entry, no scripted result used up,
    // and onDone is not called.
    if (client_.disposed_) return;
    client_.service_.journal_.Add(
        {{"call", "UpdateActivity"}, {"state", activity.state}, {"details", activity.details}});
    // Taken now and not inside the callback, so scripted results go to requests in the order they
    // were made.
    ChatResult result = client_.service_.NextActivityResult();
    client_.Queue([onDone = std::move(onDone), result] {
        if (onDone) onDone(result);
    });
}

void ChatActivityManager::SendRequestReply(std::int64_t userId, ChatReply reply, ResultCallback onDone) {
    if (client_.disposed_) return;
    const char* answer = reply == ChatReply::Yes ? "yes" : reply == ChatReply::No ? "no" : "ignore";
    client_.service_.journal_.Add({{"call", "SendRequestReply"}, {"userId", userId}, {"reply", answer}});
    ChatResult result = client_.service_.NextReplyResult();
    client_.Queue([onDone = std::move(onDone), result] {
        if (onDone) onDone(result);
    });
}

ChatClient::ChatClient(Token, ChatService& service, std::int64_t applicationId)
    : service_(service), applicationId_(applicationId), activities_(*this) {}

ChatClient::~ChatClient() { Dispose(); }

ChatUser ChatClient::CurrentUser() const { return service_.currentUser_; }

void ChatClient::RunCallbacks() {
    if (disposed_) return;
    while (!service_.joinRequests_.empty()) {
        ChatUser user = service_.joinRequests_.front();
        service_.joinRequests_.pop_front();
        service_.journal_.Add({{"call", "JoinRequest"}, {"userId", user.id}});
        // The callback holds its own copy of user, whose entry has already left joinRequests_.
        Queue([this, user] { activities_.onActivityJoinRequest.Raise(user); });
    }
    std::deque<std::function<void()>> due;
    // Swapping the queue out first means that a callback may queue more work or call Dispose,
    // which clears queue_, without disturbing the list being walked. Newly queued work waits for
    // the next call.
    due.swap(queue_);
    for (auto& callback : due) {
        if (disposed_) return;  // a callback disposed the client
        callback();
    }
}

// The destructor calls this as well, so the early return keeps the journal to one Dispose entry
// per client. The service has to outlive its clients, since this writes to its journal.
void ChatClient::Dispose() {
    if (disposed_) return;
    disposed_ = true;
    queue_.clear();
    service_.journal_.Add({{"call", "Dispose"}});
}

ChatService& ChatService::Shared() { return Services::SharedInstance<ChatService>(); }

std::unique_ptr<ChatClient> ChatService::Create(std::int64_t applicationId, ChatCreateFlags flags) {
    journal_.Add(
        {{"call", "Create"}, {"applicationId", applicationId}, {"requireChatApp", flags == ChatCreateFlags::Default}});
    return std::make_unique<ChatClient>(ChatClient::Token{}, *this, applicationId);
}

// Scripted results are used up in order; after that the default answers each request.
// NextReplyResult works the same way on its own queue.
ChatResult ChatService::NextActivityResult() {
    if (activityResults_.empty()) return defaultActivity_;
    ChatResult r = activityResults_.front();
    activityResults_.pop_front();
    return r;
}

ChatResult ChatService::NextReplyResult() {
    if (replyResults_.empty()) return defaultReply_;
    ChatResult r = replyResults_.front();
    replyResults_.pop_front();
    return r;
}

void ChatService::Configure(const Json::Value& doc) {
    Services::RequireObject(doc, "chat");
    // A key that is absent leaves its present value alone, so settings can be given in parts.
    if (doc.contains("currentUser")) currentUser_ = ReadUser(doc["currentUser"]);
    std::string name;
    if (doc.contains("activityResult")) {
        Services::ReadSetting(doc, "activityResult", name, "chat");
        defaultActivity_ = ResultFromName(name);
    }
    if (doc.contains("replyResult")) {
        Services::ReadSetting(doc, "replyResult", name, "chat");
        defaultReply_ = ResultFromName(name);
    }
    if (doc.contains("joinRequests")) {
        if (!doc["joinRequests"].is_array())
            throw std::invalid_argument("chat settings: \"joinRequests\" must be an array");
        // Requests are appended, so configuring again adds to those still waiting for
        // RunCallbacks.
        for (const auto& u : doc["joinRequests"]) joinRequests_.push_back(ReadUser(u));
    }
}

}  // namespace Engine
