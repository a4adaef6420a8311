/*
 * Drives InitAndOpen on a device with scripted answers and counted calls, so each case checks both
 * what was returned and how often Init and Open ran.
 */
#include "app/devices/device.h"

#include <gtest/gtest.h>

namespace {

class ScriptedDevice : public CDevice {
public:
    int Init() override {
        ++inits;
        // The first call takes entry 0 and later ones entry 1; inits was raised just before, so
        // the unsigned subtraction cannot wrap.
        return initResults[std::min<size_t>(inits - 1, 1)];
    }
    int Open() override {
        ++opens;
        return openResult;
    }
    int Close() override { return 1; }
    int initResults[2] = {1, 1};
    int openResult = 1;
    size_t inits = 0;
    int opens = 0;
};

TEST(InitAndOpen, FollowsTheOneTimeRules) {
    struct Case {
        const char* name;
        int enabled;
        int firstInit, laterInit, open;
        int calls;
        // Just the first `calls` entries are compared; in a case with two calls the third is
        // filler.
        int expectResults[3];
        size_t expectInits;
        int expectOpens;
    } cases[] = {
        {"disabled: nothing is called", 0, 1, 1, 1, 3, {0, 0, 0}, 0, 0},
        {"failed init is retried", 1, 0, 1, 1, 2, {0, 1, 0}, 2, 1},
        {"open once, then 1 without a second open", 1, 1, 1, 1, 3, {1, 1, 1}, 1, 1},
        {"failed open is tried again, init is not", 1, 1, 1, 0, 2, {0, 0, 0}, 1, 2},
        {"init failing twice never opens", 1, 0, 0, 1, 2, {0, 0, 0}, 2, 0},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh device, because flags and counts carry over from call to call.
        ScriptedDevice d;
        d.SetEnabled(c.enabled);
        d.initResults[0] = c.firstInit;
        d.initResults[1] = c.laterInit;
        d.openResult = c.open;
        for (int i = 0; i < c.calls; ++i) EXPECT_EQ(d.InitAndOpen(), c.expectResults[i]) << c.name << " call " << i;
        EXPECT_EQ(d.inits, c.expectInits) << c.name;
        EXPECT_EQ(d.opens, c.expectOpens) << c.name;
    }
    ScriptedDevice root;
    EXPECT_STREQ(root.GetName(), "DEV");
}

}  // namespace
