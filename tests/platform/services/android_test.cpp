/*
 * Drives a scripted Android bridge and checks both what its calls return and the list of calls it
 * keeps. Answers and exceptions are queued per class and method ahead of the calls that use them
 * up. Calls() is then read by position, so the index checks depend on the exact order of the calls
 * made before them. PartnerStats works through the same Android object, so its calls show up in
 * that object's list.
 */
#include "platform/android.h"
#include "platform/partner_stats.h"

#include <gtest/gtest.h>

#include <string>

using namespace Engine;

TEST(Android, InertOffAndroid) {
    Android android;
    EXPECT_FALSE(android.IsAndroid());
    EXPECT_FALSE(android.CurrentActivity());
    // With the platform switched off the call gives back the empty alternative and is not
    // recorded, which is why Calls() is still empty below.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(android.CallStatic("DorsimoWrapper", "initDorsimoSdk")));
    EXPECT_FALSE(android.GetPackageInfo("com.wexel", 0));
    android.StartViewIntent("https://example.com");
    EXPECT_TRUE(android.Calls().empty());
    PartnerStats stats(android, "com.plumfern.Initializer");
    EXPECT_FALSE(stats.CurrentLoadedScene("Menu", "null"));
}

TEST(Android, RecordsCallsAndAnswersFromTheScript) {
    Android android;
    android.SetIsAndroid(true);
    AndroidObject activity = android.CurrentActivity();
    ASSERT_TRUE(activity);
    // The answer and the exception share one queue for this class and method. The first call
    // returns "1.2", the second throws, and the third finds the queue used up and returns the
    // empty alternative.
    android.ScriptAnswer("Wrapper", "version", std::string("1.2"));
    android.ScriptException("Wrapper", "version", "java.lang.IllegalStateException", "not ready");
    EXPECT_EQ(std::get<std::string>(android.CallStatic("Wrapper", "version")), "1.2");
    EXPECT_THROW(android.CallStatic("Wrapper", "version"), AndroidException);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(android.CallStatic("Wrapper", "version")));

    android.SetInstalledPackages({"com.other"});
    try {
        android.GetPackageInfo("com.wexel", 0);
        FAIL() << "not installed must throw";
    } catch (const AndroidException& e) {
        EXPECT_EQ(e.JavaClass(), "android.content.pm.PackageManager$NameNotFoundException");
    }
    android.StartViewIntent("https://example.com/promo");
    // Three static calls, the package lookup and the view intent make five. The lookup is recorded
    // at index 3 although it threw, and CurrentActivity adds no entry.
    ASSERT_EQ(android.Calls().size(), 5u);
    EXPECT_EQ(android.Calls()[3].kind, AndroidCall::Kind::PackageInfo);
    EXPECT_EQ(std::get<std::string>(android.Calls()[4].arguments.at(0)), "https://example.com/promo");
}

TEST(PartnerStats, SendsTypedCallsToTheInitializer) {
    Android android;
    android.SetIsAndroid(true);
    const std::string cls = "com.plumfern.Initializer";
    // Queued before the PartnerStats exists, because getInstance is the first call recorded and
    // its result decides HasInitializer.
    android.ScriptAnswer(cls, "getInstance", android.NewObject(cls));
    PartnerStats stats(android, cls);
    ASSERT_TRUE(stats.HasInitializer());
    PartnerDeviceValues v{"device-1", "1", 4096, 8, "ARM", 1920, 1080, 440.f, "GPU", "Vendor", 2048, 8192};
    EXPECT_TRUE(stats.SaveStatistics(v));
    EXPECT_TRUE(stats.CurrentLoadedScene("Game", "3"));
    EXPECT_TRUE(stats.SetHandler());
    const auto& calls = android.Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].method, "getInstance");
    EXPECT_EQ(calls[1].method, "SaveStatistics");
    // The twelve arguments follow the field order of the values above: index 2 is 4096, index 7 is
    // 440 and index 11 is 8192. std::get throws when the stored type differs, so these lines check
    // the type as well as the value.
    ASSERT_EQ(calls[1].arguments.size(), 12u);
    EXPECT_EQ(std::get<int>(calls[1].arguments[2]), 4096);
    EXPECT_EQ(std::get<float>(calls[1].arguments[7]), 440.f);
    EXPECT_EQ(std::get<int>(calls[1].arguments[11]), 8192);
    EXPECT_EQ(std::get<AndroidObject>(calls[2].arguments[0]), android.CurrentActivity());
    // The caller passed just the two strings "Game" and "3"; PartnerStats itself adds the activity
    // at index 0 and "-1" at index 3.
    EXPECT_EQ(std::get<std::string>(calls[2].arguments[3]), "-1");
    EXPECT_EQ(calls[3].method, "SetHandler");

    Android missing;
    missing.SetIsAndroid(true);
    // A Java exception from getInstance must not escape to the caller: the object reports no
    // initializer and its calls return false.
    missing.ScriptException(cls, "getInstance", "java.lang.ClassNotFoundException", cls);
    PartnerStats none(missing, cls);
    EXPECT_FALSE(none.HasInitializer());
    EXPECT_FALSE(none.SetHandler());
}
