/*
 * These tests cover a registry that gives each text key a small index and runs the callbacks
 * stored under it. register_caller returns the index of a key, add_hook stores a callback by key,
 * and call_hooks runs them by index, newest first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/model/hook_registry.h"

namespace {

TEST(HookRegistry, SameTextSameIndex) {
    HookRegistry registry;
    std::string first = "Orv.StopedHere";
    // The copy has its own storage, so the lookup must compare the text and not its address.
    std::string copy = first;
    EXPECT_EQ(registry.register_caller(first), 0u);
    EXPECT_EQ(registry.register_caller("other"), 1u);
    EXPECT_EQ(registry.register_caller(copy), 0u);
}

struct CallCase {
    std::vector<std::string> hooks;  // added in this order under "key"
    bool known_index;
    std::vector<std::string> calls;
};

class HookCalls : public testing::TestWithParam<CallCase> {};

TEST_P(HookCalls, NewestFirst) {
    HookRegistry registry;
    std::vector<std::string> calls;
    for (const std::string& name : GetParam().hooks)
        registry.add_hook(
            "key", [&calls, name](const std::string& text) { calls.push_back(name + ":" + text); });
    // Index 7 was given to no key, so the call must do nothing.
    size_t index = GetParam().known_index ? *registry.register_caller("key") : 7;
    registry.call_hooks(index, "x");
    EXPECT_EQ(calls, GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(Orders, HookCalls,
                         testing::Values(CallCase{{"a", "b"}, true, {"b:x", "a:x"}},
                                         CallCase{{"a"}, true, {"a:x"}}, CallCase{{}, true, {}},
                                         CallCase{{"a", "b"}, false, {}}));

TEST(HookRegistry, RefusesKeysBeyondTheLimit) {
    HookRegistry registry;
    for (size_t i = 0; i < HookRegistry::kMaxKeys; ++i)
        ASSERT_EQ(registry.register_caller("k" + std::to_string(i)), i);
    EXPECT_FALSE(registry.register_caller("one too many"));
    // A full table refuses a new key here as well, while known keys are still found.
    EXPECT_FALSE(registry.add_hook("one too many", [](const std::string&) {}));
    EXPECT_EQ(registry.register_caller("k5"), 5u);
}

TEST(HookRegistry, ACallbackMayAddHooks) {
    HookRegistry registry;
    int calls = 0;
    // The hook added during the first pass must wait for the next one: the count is 1 after the
    // first pass, then the added hook and this one bring it to 3.
    registry.add_hook("key", [&](const std::string&) {
        ++calls;
        registry.add_hook("key", [&](const std::string&) { ++calls; });
    });
    registry.call_hooks(0, "");
    EXPECT_EQ(calls, 1);
    registry.call_hooks(0, "");
    EXPECT_EQ(calls, 3);
}

}  // namespace
