// The chat-service client library: a client per application id, the current
// user, the activity manager (set the activity, join requests and their
// replies). Like the real library, nothing is delivered until the program runs
// the client's callbacks (every frame): results and join requests queue up
// and run, in the order they arose, inside RunCallbacks. Callbacks that arise
// while RunCallbacks runs wait for the next run.
#pragma once

#include "platform/json.h"
#include "platform/services/listeners.h"
#include "platform/services/recorder.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

enum class ChatResult { Ok, ServiceUnavailable, InternalError, NotRunning };
enum class ChatCreateFlags { Default, NoRequireChatApp };
enum class ChatReply { No, Yes, Ignore };

struct ChatUser {
    std::int64_t id = 0;
    std::string username;
    std::string discriminator;
};

struct ChatActivity {
    std::string state;
    std::string details;
};

class ChatService;

class ChatActivityManager {
public:
    using ResultCallback = std::function<void(ChatResult)>;

    void UpdateActivity(const ChatActivity& activity, ResultCallback onDone);
    void SendRequestReply(std::int64_t userId, ChatReply reply, ResultCallback onDone);
    Services::Event<const ChatUser&> onActivityJoinRequest;

private:
    friend class ChatClient;
    explicit ChatActivityManager(class ChatClient& client) : client_(client) {}
    ChatClient& client_;
};

class ChatClient {
public:
    ~ChatClient();
    ChatClient(const ChatClient&) = delete;
    ChatClient& operator=(const ChatClient&) = delete;

    ChatUser CurrentUser() const;
    ChatActivityManager& ActivityManager() { return activities_; }
    // Runs the queued callbacks; called every frame by the program.
    void RunCallbacks();
    // After disposal every call is ignored and nothing more is delivered.
    void Dispose();
    bool Disposed() const { return disposed_; }
    std::int64_t ApplicationId() const { return applicationId_; }

private:
    friend class ChatService;
    friend class ChatActivityManager;
    struct Token {};

public:
    ChatClient(Token, ChatService& service, std::int64_t applicationId);

private:
    void Queue(std::function<void()> callback) { queue_.push_back(std::move(callback)); }

    ChatService& service_;
    std::int64_t applicationId_;
    ChatActivityManager activities_;
    std::deque<std::function<void()>> queue_;
    bool disposed_ = false;
};

// The simulated service behind every client.
class ChatService {
public:
    ChatService() = default;
    ChatService(const ChatService&) = delete;
    ChatService& operator=(const ChatService&) = delete;
    static ChatService& Shared();

    std::unique_ptr<ChatClient> Create(std::int64_t applicationId, ChatCreateFlags flags);

    // --- the simulation ---
    // {"currentUser": {"id", "username", "discriminator"}, "activityResult": "ok" | "internalError" | ...,
    //  "replyResult": ..., "joinRequests": [{"id", "username"}, ...]}
    void Configure(const Json::Value& settings);
    void SetCurrentUser(ChatUser user) { currentUser_ = std::move(user); }
    // A user asks to join; delivered by the next RunCallbacks of a live client.
    void ScriptJoinRequest(ChatUser user) { joinRequests_.push_back(std::move(user)); }
    // Results of the next activity updates / request replies (then the defaults).
    void ScriptActivityResult(ChatResult result) { activityResults_.push_back(result); }
    void ScriptReplyResult(ChatResult result) { replyResults_.push_back(result); }
    void SetDefaultResults(ChatResult activity, ChatResult reply) {
        defaultActivity_ = activity;
        defaultReply_ = reply;
    }
    const ServiceJournal& Journal() const { return journal_; }

private:
    friend class ChatClient;
    friend class ChatActivityManager;
    ChatResult NextActivityResult();
    ChatResult NextReplyResult();

    ChatUser currentUser_{1000000000000000001, "Player", "0001"};
    std::deque<ChatUser> joinRequests_;
    std::deque<ChatResult> activityResults_;
    std::deque<ChatResult> replyResults_;
    ChatResult defaultActivity_ = ChatResult::Ok;
    ChatResult defaultReply_ = ChatResult::Ok;
    ServiceJournal journal_{"chat.jsonl"};
};

const char* ToString(ChatResult result);

}  // namespace Engine
