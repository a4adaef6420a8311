/*
 * Runs start-up and shutdown through the exported calls against a program folder built in the
 * temporary directory. A test puts its input files into the config folder, calls gxInitialize and
 * then looks at process-wide objects such as the engine context, the plug-in host and the recent
 * files. Those objects outlive a test, so the fixture loads the library afresh before each one and
 * resets them afterwards. Steps that a test adds itself must come after the fixture's restart,
 * which clears the step table.
 */
#include "engine/api/library_startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/api/library_settings.h"
#include "engine/api/plugin_host.h"
#include "engine/api/prop_register.h"
#include "engine/api/recent_files.h"
#include "engine/api/vextral64.h"
#include "engine/core/error_state.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/paint_buf.h"
#include "engine/database/style_tables.h"
#include "engine/entities/line.h"

namespace gx {
namespace {

namespace fs = std::filesystem;

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folders.
    root = fs::temp_directory_path() / ("vextral-startup-" + std::to_string(::getpid()));
    program = root / "program";
    config = program / "Config";
    fs::create_directories(config);
    Restart();
  }
  void TearDown() override {
    // The counter goes back to 0 by hand, since several tests end with start-ups they did not
    // match.
    ResetInitializationCount();
    ClearStartupSteps();
    PluginHost().Clear();
    RecentFiles().Clear();
    ResetEngineContext();
    ResetLibrarySettings(u"/nonexistent-program-folder");
    fs::remove_all(root);
  }
  // A freshly loaded library for the program folder.
  void Restart() {
    // The order matters: the old steps are cleared before the interface adds its own, and these
    // must be registered before LibraryLoad runs the load stage.
    ResetInitializationCount();
    ClearStartupSteps();
    PluginHost().Clear();
    ResetEngineContext();
    RegisterInterfaceStartup();
    LibraryLoad(program.u16string());
  }
  bool Written(const char* name) const { return fs::exists(config / name); }
  int WrittenCount() const {
    int n = 0;
    for (const char* name : {"Vextral.cfg", "Vextral.fmp", "Vextral.plc", "Vextral.mru"}) n += Written(name) ? 1 : 0;
    return n;
  }

  fs::path root, program, config;
};

// The fonts subsystem writes its replacement file in this slot.
void WriteFontReplacements(const StartupContext& c) {
  // The temporary stream closes at the end of the statement, so the file is complete when the step
  // returns.
  std::ofstream(fs::path(c.ConfigFile(u".fmp"))) << "Arial=simplex\n";
}

TEST_F(StartupTest, OnlyTheFirstOfThreeStartsDoesTheWorkAndReadsTheSettings) {
  std::ofstream(config / "Vextral.cfg") << "sel_gripsize=7\n";
  EXPECT_EQ(EngineCtx().langTable.Count(), 0u);  // no texts before start-up
  EXPECT_EQ(gxInitialize(), 1);
  EXPECT_EQ(EngineCtx().selOptions.gripSize, 7);
  EXPECT_EQ(EngineCtx().langTable.Count(), 2144u);
  // The value 5 differs from the 7 in the file, so a second reading of the settings would show
  // below.
  ASSERT_EQ(gxPropPutInt(nullptr, 64, 5), 1);
  EXPECT_EQ(gxInitialize(), 0);
  EXPECT_EQ(gxInitialize(), 0);
  EXPECT_EQ(EngineCtx().selOptions.gripSize, 5);  // the file was not read again
  EXPECT_EQ(InitializationCount(), 3);
}

// The count goes 1, 2 with the start-ups, then 1 (answer 0, nothing saved) and 0 (answer 1, files
// saved). The third shutdown finds 0 and leaves it there.
TEST_F(StartupTest, ShutdownWritesTheFourFilesOnlyAtTheLastMatchingCall) {
  // The interface's own save steps write the .cfg, .plc and .mru files; this one supplies the .fmp
  // that makes four.
  AddStartupStep(StartupSlot::kSaveFontReplacements, &WriteFontReplacements);
  ASSERT_EQ(gxInitialize(), 1);
  ASSERT_EQ(gxInitialize(), 0);
  ASSERT_EQ(gxMru_AddFile((root / "a.vxl").u16string().c_str(), 0), 1);
  EXPECT_EQ(gxUninitialize(1), 0);
  EXPECT_EQ(WrittenCount(), 0);
  EXPECT_EQ(gxUninitialize(1), 1);
  EXPECT_EQ(WrittenCount(), 4);
  EXPECT_EQ(gxUninitialize(1), 0);  // more shutdowns than start-ups do nothing
}

TEST_F(StartupTest, ShutdownWithoutSavingWritesNothing) {
  AddStartupStep(StartupSlot::kSaveFontReplacements, &WriteFontReplacements);
  ASSERT_EQ(gxInitialize(), 1);
  ASSERT_EQ(gxMru_AddFile((root / "a.vxl").u16string().c_str(), 0), 1);
  EXPECT_EQ(gxUninitialize(0), 1);
  EXPECT_EQ(WrittenCount(), 0);
}

TEST_F(StartupTest, AProgramFolderThatMayNotBeWrittenGetsNoFiles) {
  // Without a Config folder the files would go to the program folder; a hidden or
  // read-only program folder stops that.
  const fs::path hidden = root / ".program";
  const fs::path readOnly = root / "read-only";
  for (const fs::path& folder : {hidden, readOnly}) {
    fs::create_directories(folder);
    if (folder == readOnly) {
      fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
      if (::access(folder.c_str(), W_OK) == 0) continue;  // this user writes anyway
    }
    // Restart loads from `program`, so the fixture's folders are redirected first. The folder has
    // no Config below it and becomes the config folder itself.
    program = folder;
    config = folder;
    Restart();
    EXPECT_EQ(Library().configFolder, folder.u16string());
    EXPECT_FALSE(Library().configWritable);
    ASSERT_EQ(gxInitialize(), 1);
    ASSERT_EQ(gxMru_AddFile((root / "a.vxl").u16string().c_str(), 0), 1);
    EXPECT_EQ(gxUninitialize(1), 1);
    EXPECT_TRUE(fs::is_empty(folder)) << folder;
    // With write permission back, TearDown can also delete files that a failed run left in the
    // folder.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
  }
}

// The shutdown does not save, so the file still holds 7 while memory holds 5; reading 7 shows that
// the second start went back to the file. The key is in capitals here and in small letters in the
// first test.
TEST_F(StartupTest, AStartAfterAFullShutdownReadsTheFilesAgain) {
  std::ofstream(config / "Vextral.cfg") << "SEL_GRIPSIZE=7\n";
  ASSERT_EQ(gxInitialize(), 1);
  ASSERT_EQ(gxPropPutInt(nullptr, 64, 5), 1);
  ASSERT_EQ(gxUninitialize(0), 1);
  EXPECT_EQ(gxInitialize(), 1);
  EXPECT_EQ(EngineCtx().selOptions.gripSize, 7);
}

TEST_F(StartupTest, TheLastShutdownReleasesThePlugInsAndAStartScansThemAgain) {
  fs::copy_file(fs::path(API_FIXTURE_PLUGINS) / "fixture_dual.so", program / "Qor_Dual.so");
  // The second pass starts with the host emptied by the first, so its two records prove a new
  // scan. Only the pass with save 1 writes the list.
  for (const int save : {1, 0}) {
    ASSERT_EQ(gxInitialize(), 1);
    ASSERT_EQ(gxInitialize(), 0);
    EXPECT_EQ(PluginHost().Records().size(), 2u);
    EXPECT_EQ(gxUninitialize(save), 0);
    EXPECT_EQ(PluginHost().Records().size(), 2u) << "a start-up still holds them";
    EXPECT_EQ(gxUninitialize(save), 1);
    EXPECT_TRUE(PluginHost().Records().empty()) << save;
  }
  EXPECT_TRUE(Written("Vextral.plc")) << "their list was saved before";
}

TEST_F(StartupTest, StartUpPreparesRecentFilesAndClearsTheRegister) {
  {
    // A list file with one entry, written by the list itself.
    GxRecentFiles list;
    // Load comes first because Save takes no path: it writes to the file the list was loaded from.
    list.Load((config / "Vextral.mru").u16string());
    list.AddFile(u"/data/job.vxl", false);
    ASSERT_TRUE(list.Save());
  }
  // A value other than 0 is needed to see the register being cleared.
  PropRegister().intValue = 42;
  ASSERT_EQ(gxInitialize(), 1);
  EXPECT_EQ(PropRegister().intValue, 0);
  ASSERT_EQ(RecentFiles().Entries().size(), 1u);
  EXPECT_EQ(RecentFiles().Entries()[0].path, u"/data/job.vxl");
  // The open filters' extensions (the native one at least) are enabled.
  EXPECT_TRUE(RecentFiles().IsExtEnabled(u"vxl"));
  EXPECT_EQ(Library().pointsFolder, program.u16string());
}

TEST_F(StartupTest, StepsOfOtherSubsystemsRunInTheirSlots) {
  // The key map is filled between the settings and the fonts: by then the
  // settings file was read, and the strings come later.
  static std::size_t textsWhenKeyMapFilled = 99;
  // The lambda captures nothing and reports through the static. The 99 it starts with matches
  // neither expected count, so a step that did not run would be noticed.
  AddStartupStep(StartupSlot::kInitKeyMap,
                 [](const StartupContext&) { textsWhenKeyMapFilled = EngineCtx().langTable.Count(); });
  ASSERT_EQ(gxInitialize(), 1);
  EXPECT_EQ(textsWhenKeyMapFilled, 0u);
  EXPECT_EQ(EngineCtx().langTable.Count(), 2144u);
}

TEST_F(StartupTest, LinesDrawTheArrowheadsOfTheirDimensionStyle) {
  GxDrawing d;
  d.InitNew();
  auto* style = d.DimStyles().Add(u"Closed");
  style->arrow1 = 0;  // closed filled
  style->arrowSize = 2;
  style->overallScale = 1;
  auto* line = static_cast<GxDbLine*>(d.ModelSpace()->AppendEntity(GxDbLine::New(d.ModelSpace())));
  const double geom[4] = {0, 0, 10, 0};
  line->SetGeom(geom);
  line->SetArrowStyle(0, style);
  GxPaintBuf buf(256, 16);
  // The segment's two ends are points 0 and 1 of the buffer, which makes point 2 the first of the
  // arrowhead.
  line->Tessellate(buf);
  // The shortened segment, then the filled arrowhead at the start.
  ASSERT_EQ(buf.runCount, 2);
  EXPECT_EQ(buf.runs[1].count, 4);
  EXPECT_NEAR(buf.points[2].x, 0, 1e-12);  // its tip
}

}  // namespace
}  // namespace gx
