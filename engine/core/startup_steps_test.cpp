/*
 * Checks the step list from outside: steps are added in a scrambled order, a stage is run, and the
 * names the steps wrote to a shared log are compared with the slot order. The log and the step
 * list both outlive a test, so the fixture empties them. The last test needs neither and only
 * builds file paths.
 */
#include "engine/core/startup_steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_ran;

void LoadA(const gx::StartupContext&) { g_ran.push_back("load-a"); }
void LoadB(const gx::StartupContext&) { g_ran.push_back("load-b"); }
// Narrows character by character, which holds only for ASCII names; the name in the log shows that
// the context reached the step.
void Settings(const gx::StartupContext& c) { g_ran.push_back("settings:" + std::string(c.baseName.begin(), c.baseName.end())); }
void KeyMap(const gx::StartupContext&) { g_ran.push_back("keymap"); }
void Strings(const gx::StartupContext&) { g_ran.push_back("strings"); }
void SaveCfg(const gx::StartupContext&) { g_ran.push_back("save-cfg"); }

class StartupStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gx::ClearStartupSteps();
    g_ran.clear();
  }
  // Steps left behind would run in, and be counted by, whatever test comes next in the process.
  void TearDown() override { gx::ClearStartupSteps(); }
};

TEST_F(StartupStepsTest, StagesRunTheirSlotsInSlotOrderWhateverTheOrderOfAdding) {
  // Added in the reverse of the order they must run in, as subsystems below the
  // interface register before the interface's own steps.
  gx::AddStartupStep(gx::StartupSlot::kInitStrings, &Strings);
  gx::AddStartupStep(gx::StartupSlot::kSaveSettings, &SaveCfg);
  gx::AddStartupStep(gx::StartupSlot::kInitKeyMap, &KeyMap);
  gx::AddStartupStep(gx::StartupSlot::kInitSettings, &Settings);
  gx::AddStartupStep(gx::StartupSlot::kLoadResources, &LoadB);
  // Added after LoadB, so sorting by name would give the wrong order here.
  gx::AddStartupStep(gx::StartupSlot::kLoadResources, &LoadA);

  gx::StartupContext context;
  context.baseName = u"Vextral";
  gx::RunStartupStage(gx::StartupStage::kLoad, context);
  EXPECT_EQ(g_ran, (std::vector<std::string>{"load-b", "load-a"}));  // one slot: order of adding
  g_ran.clear();
  gx::RunStartupStage(gx::StartupStage::kInitialize, context);
  // Slots 205, 210 and 270, though they were added as 270, 210, 205.
  EXPECT_EQ(g_ran, (std::vector<std::string>{"settings:Vextral", "keymap", "strings"}));
  g_ran.clear();
  gx::RunStartupStage(gx::StartupStage::kSave, context);
  EXPECT_EQ(g_ran, (std::vector<std::string>{"save-cfg"}));
  g_ran.clear();
  gx::RunStartupStage(gx::StartupStage::kUnload, context);
  // No step has a slot in the 500s, and running such a stage does nothing.
  EXPECT_TRUE(g_ran.empty());
}

TEST_F(StartupStepsTest, AddingAStepTwiceRunsItOnce) {
  gx::AddStartupStep(gx::StartupSlot::kInitKeyMap, &KeyMap);
  gx::AddStartupStep(gx::StartupSlot::kInitKeyMap, &KeyMap);
  // A null step is dropped before the duplicate check, so the count stays at 1.
  gx::AddStartupStep(gx::StartupSlot::kInitKeyMap, nullptr);
  EXPECT_EQ(gx::StartupStepCount(gx::StartupSlot::kInitKeyMap), 1);
  gx::RunStartupStage(gx::StartupStage::kInitialize, {});
  EXPECT_EQ(g_ran.size(), 1u);
}

TEST(StartupContextTest, ConfigFilesAreTheBaseNameInTheConfigFolder) {
  gx::StartupContext c;
  c.baseName = u"Vextral";
  c.configFolder = u"/opt/engine/Config";
  EXPECT_EQ(c.ConfigFile(u".mru"), u"/opt/engine/Config/Vextral.mru");
  // With the slash already there, a second one must not appear.
  c.configFolder = u"/opt/engine/Config/";
  EXPECT_EQ(c.ConfigFile(u".cfg"), u"/opt/engine/Config/Vextral.cfg");
}

}  // namespace
