/*
 * Checks that chat results and join requests wait in a queue until RunCallbacks and then arrive in
 * the order they arose. Results are scripted on the ChatService, while requests go out through the
 * client's activity manager. A request made inside a callback is answered by the next
 * RunCallbacks, so a join followed by a reply takes two calls.
 */
#include "platform/chat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Engine;

TEST(Chat, CallbacksWaitForRunCallbacksAndKeepTheirOrder) {
    ChatService service;
    // The activity update is scripted to fail, which also shows that an error result does not hold
    // up the join request queued behind it.
    service.ScriptActivityResult(ChatResult::InternalError);
    service.ScriptReplyResult(ChatResult::Ok);
    auto client = service.Create(1234567890123456789, ChatCreateFlags::NoRequireChatApp);
    std::vector<std::string> log;
    auto& activities = client->ActivityManager();
    activities.UpdateActivity({"In Play Mode", "Playing the Game"},
                              [&](ChatResult r) { log.push_back(std::string("activity ") + ToString(r)); });
    activities.onActivityJoinRequest.Add([&](const ChatUser& user) {
        log.push_back("join " + std::to_string(user.id));
        activities.SendRequestReply(user.id, ChatReply::Yes,
                                    [&](ChatResult r) { log.push_back(std::string("reply ") + ToString(r)); });
    });
    service.ScriptJoinRequest({42, "friend", "0002"});
    EXPECT_TRUE(log.empty());
    client->RunCallbacks();
    EXPECT_EQ(log, (std::vector<std::string>{"activity internalError", "join 42"}));
    // The reply was requested from inside the first run, so its result comes with this second one.
    client->RunCallbacks();
    EXPECT_EQ(log.back(), "reply ok");
    EXPECT_EQ(service.Journal().Entries("SendRequestReply").at(0)["reply"], "yes");
    EXPECT_EQ(client->CurrentUser().username, "Player");
}

TEST(Chat, ADisposedClientDeliversNothing) {
    ChatService service;
    service.Configure(Json::Parse(R"({"joinRequests": [{"id": 7, "username": "x"}], "replyResult": "internalError"})"));
    auto client = service.Create(1, ChatCreateFlags::NoRequireChatApp);
    int calls = 0;
    client->ActivityManager().onActivityJoinRequest.Add([&](const ChatUser&) { ++calls; });
    client->ActivityManager().UpdateActivity({}, [&](ChatResult) { ++calls; });
    // Both the update result and the join request are pending here. Disposing drops them, and
    // RunCallbacks on the disposed client does nothing.
    client->Dispose();
    client->RunCallbacks();
    EXPECT_EQ(calls, 0);
    auto next = service.Create(1, ChatCreateFlags::NoRequireChatApp);
    // Starts as Ok so that the last check passes only if the callback ran with the scripted error.
    // The first RunCallbacks below delivers the join request, the second the reply.
    ChatResult reply = ChatResult::Ok;
    next->ActivityManager().onActivityJoinRequest.Add([&](const ChatUser& u) {
        next->ActivityManager().SendRequestReply(u.id, ChatReply::Yes, [&](ChatResult r) { reply = r; });
    });
    next->RunCallbacks();
    next->RunCallbacks();
    EXPECT_EQ(reply, ChatResult::InternalError);
}
