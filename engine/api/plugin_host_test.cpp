/*
 * Drives the plug-in host end to end against small fixture libraries copied into a temporary
 * folder. A test usually calls Scan(), which loads the folder and builds the file filters, then
 * checks the records or goes through the public load, save, option and preview calls. The marker
 * readers are checked on the same files without loading them. Hooks set inside the loaded fixture
 * library decide what an import does, and globals carry what it saw back to the test. The host,
 * settings, dialogs and handler are process-wide, so each fixture test sets them up and takes them
 * down again.
 */
#include "engine/api/plugin_host.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <fstream>
#include <string>
#include <vector>

#include "engine/api/drawing_dialogs.h"
#include "engine/api/handle_check.h"
#include "engine/api/library_settings.h"
#include "engine/api/plugin_marker_reader.h"
#include "engine/api/recent_files.h"
#include "engine/api/string_table.h"
#include "engine/api/vextral64.h"
#include "engine/core/error_state.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/line.h"

namespace gx {
namespace {

namespace fs = std::filesystem;

// Tell whether a fixture library's code has run. The environment outlives a single test, so
// SetUp() clears them all; otherwise a value left by one test would count as a run in the next.
const char* const kRanVariables[] = {"VEXTRAL_FIXTURE_RAN_DUAL", "VEXTRAL_FIXTURE_RAN_RENAMED",
                                     "VEXTRAL_FIXTURE_RAN_LONGMARKER", "VEXTRAL_FIXTURE_RAN_PLAIN"};

using ImportHook = int (*)(int, GXHANDLE, const char16_t*, char16_t*);

class PluginHostTest : public ::testing::Test {
 protected:
  // The process id in the folder name keeps test processes running side by side apart. Tests
  // within one process share the name, so TearDown() has to remove the folder: copy_file() without
  // an overwrite option fails on a file that already exists.
  void SetUp() override {
    for (const char* v : kRanVariables) ::unsetenv(v);
    folder = fs::temp_directory_path() / ("vextral-plugins-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path built = API_FIXTURE_PLUGINS;
    // Only a library whose name begins with "Qor_" and carries the exact marker counts.
    fs::copy_file(built / "fixture_dual.so", folder / "Qor_Dual.so");
    fs::copy_file(built / "fixture_longmarker.so", folder / "Qor_Long.so");
    fs::copy_file(built / "fixture_plain.so", folder / "Qor_Plain.so");
    // The same library under two names: one has the prefix in the wrong case, the other lacks it.
    // The name alone must keep both from being loaded.
    fs::copy_file(built / "fixture_renamed.so", folder / "qor_renamed.so");
    fs::copy_file(built / "fixture_renamed.so", folder / "Renamed.so");
    // Starts with the ELF magic but is only 19 bytes long, so reading the full header fails. The
    // literal is split because E is a hex digit and would otherwise become part of the \x7f
    // escape.
    std::ofstream(folder / "Qor_NotALibrary.so") << "\x7f" "ELF but not really";

    ResetEngineContext();
    ResetErrorState();
    ResetLibrarySettings(folder.u16string());
    InitDefaultStrings();
    RecentFiles().Clear();
    // Message boxes end up in dialogs.boxes, where tests count them and read their text.
    SetDrawingDialogs(&dialogs);
    RegisterCoreEntities();
    // Sends files that are not native drawings from gxDrwLoad and gxDrwSave to the plug-in host.
    RegisterForeignFileHandler(&PluginFileHandler);
  }
  // The order matters at the start: SetImportHook() finds the library through its record, so the
  // hook must be taken out before Clear() drops the records. The dialogs pointer is reset because
  // it points at a member that dies with this fixture.
  void TearDown() override {
    SetImportHook(nullptr);
    PluginHost().Clear();
    RegisterForeignFileHandler(nullptr);
    SetDrawingDialogs(nullptr);
    RecentFiles().Clear();
    ResetEngineContext();
    ResetErrorState();
    fs::remove_all(folder);
  }

  // Returns the number of records made, not of libraries: Qor_Dual.so alone gives 2, one for its
  // import and one for its export. The filter tables are built after loading because they are made
  // from the records.
  int Scan() {
    const int made = PluginHost().LoadPlugins(folder.u16string(), folder.u16string());
    PluginHost().BuildDrawingFileFilter();
    return made;
  }
  // A test control of the loaded fixture plug-in.
  template <class Fn>
  Fn Control(const char* name) const {
    // Both records of the library carry this name, and either one leads to the same module. Before
    // a scan or after Clear() there is no record and the result is null.
    const GxPlugin* record = PluginHost().FindByName(u"Qor_Dual");
    // Nothing checks Fn against the function behind the name, so the caller must state its exact
    // signature.
    return record ? reinterpret_cast<Fn>(record->Resolve(name)) : nullptr;
  }
  // Does nothing when the fixture library is not loaded, which lets TearDown() call it even for a
  // test that never scanned.
  void SetImportHook(ImportHook hook) {
    if (auto set = Control<void (*)(ImportHook)>("Fixture_SetImportHook")) set(hook);
  }

  fs::path folder;
  GxHeadlessDialogs dialogs;
};

// Loading is judged by its traces: a library that was opened leaves its environment variable set,
// so a variable still unset shows that the file was turned down before any of its code ran.
TEST_F(PluginHostTest, OnlyQorLibrariesWithTheExactMarkerAreLoaded) {
  EXPECT_EQ(Scan(), 2);
  EXPECT_NE(std::getenv("VEXTRAL_FIXTURE_RAN_DUAL"), nullptr);
  // Neither a longer marker, nor a missing one, nor the prefix in other letters or
  // missing: none of those libraries had its code run.
  EXPECT_EQ(std::getenv("VEXTRAL_FIXTURE_RAN_LONGMARKER"), nullptr);
  EXPECT_EQ(std::getenv("VEXTRAL_FIXTURE_RAN_PLAIN"), nullptr);
  EXPECT_EQ(std::getenv("VEXTRAL_FIXTURE_RAN_RENAMED"), nullptr);

  // The longer marker is read in full, so this library is turned down by comparing the text, not
  // because reading it failed.
  EXPECT_EQ(ReadPluginMarker((folder / "Qor_Long.so").string()), std::optional<std::string>("TESSIK_PLUGINS"));
  EXPECT_EQ(ReadPluginMarker((folder / "Qor_Plain.so").string()), std::nullopt);
  EXPECT_EQ(ReadPluginMarker((folder / "Qor_NotALibrary.so").string()), std::nullopt);
  bool options = false;
  EXPECT_EQ(PluginHost().ProbePluginFile((folder / "Qor_Long.so").string(), options), 0);
}

TEST_F(PluginHostTest, TwoInterfacesGiveTwoRecords) {
  ASSERT_EQ(Scan(), 2);
  const auto& records = PluginHost().Records();
  // Stops the test here on a wrong count, since the loop below indexes both records without a
  // check.
  ASSERT_EQ(records.size(), 2u);
  // Ids count from 1 across the records, while the index counts from 0 and is the number passed to
  // the library to say which interface is meant.
  const struct {
    std::int64_t id;
    int type;
    int index;
    const char16_t* interfaceName;
    const char16_t* extensions;
  } expected[] = {{1, kPlugImport, 0, u"Fixture import", u"dxf,dwf"}, {2, kPlugExport, 1, u"Fixture export", u"dxf"}};
  for (std::size_t i = 0; i < 2; ++i) {
    const GxPlugin& r = *records[i];
    EXPECT_EQ(r.id, expected[i].id);
    EXPECT_EQ(r.type, expected[i].type);
    EXPECT_EQ(r.index, expected[i].index);
    EXPECT_EQ(r.name, u"Qor_Dual");
    EXPECT_EQ(r.interfaceName, expected[i].interfaceName);
    EXPECT_EQ(r.author, u"Test bench");
    EXPECT_EQ(r.extensions, expected[i].extensions);
    EXPECT_EQ(r.filter, u"Fixture DXF (*.dxf)|*.dxf|");
    EXPECT_TRUE(r.hasOptions);
    EXPECT_TRUE(r.enabled);
    EXPECT_NE(r.module, nullptr);
  }
  // The library is asked to load its options once per interface record.
  auto loadOptionsCalls = Control<int (*)()>("Fixture_LoadOptionsCalls");
  ASSERT_NE(loadOptionsCalls, nullptr);
  EXPECT_EQ(loadOptionsCalls(), 2);
}

TEST_F(PluginHostTest, TheVersionAfterTheMarkerReachesEveryRecord) {
  ASSERT_EQ(Scan(), 2);
  for (const auto& r : PluginHost().Records())
    EXPECT_EQ(r->version, (std::array<std::uint16_t, 4>{2, 7, 0, 41}));
  // Without a version after the marker the record shows zeros.
  EXPECT_EQ(ReadPluginVersion((folder / "Renamed.so").string()), std::nullopt);
  EXPECT_EQ(ReadPluginVersion((folder / "Qor_Plain.so").string()), std::nullopt);
}

// The maker's legal notice the file states after its version fills every record;
// the maker's name is the author only for a plug-in that names none itself.
TEST_F(PluginHostTest, TheLegalNoticeAfterTheVersionReachesEveryRecord) {
  ASSERT_EQ(Scan(), 2);
  for (const auto& r : PluginHost().Records()) {
    EXPECT_EQ(r->copyright, u"(C) Fixture Works, 2024");
    EXPECT_EQ(r->author, u"Test bench");
  }
  EXPECT_EQ(ReadPluginStrings((folder / "Qor_Dual.so").string()),
            (std::map<std::string, std::string>{{"CompanyName", "Fixture Works"},
                                                {"LegalCopyright", "(C) Fixture Works, 2024"}}));
  EXPECT_TRUE(ReadPluginStrings((folder / "Renamed.so").string()).empty());
  EXPECT_TRUE(ReadPluginStrings((folder / "Qor_Plain.so").string()).empty());
  EXPECT_TRUE(ReadPluginStrings((folder / "Qor_NotALibrary.so").string()).empty());

  // The old records go before their file is removed and another library takes its place, so the
  // second scan counts only the new library's two interfaces.
  PluginHost().Clear();
  fs::remove(folder / "Qor_Dual.so");
  fs::copy_file(fs::path(API_FIXTURE_PLUGINS) / "fixture_nonames.so", folder / "Qor_NoNames.so");
  ASSERT_EQ(Scan(), 2);
  for (const auto& r : PluginHost().Records()) {
    EXPECT_EQ(r->name, u"Qor_NoNames");
    // This plug-in names no author, so the CompanyName text from its file fills in.
    EXPECT_EQ(r->author, u"Fixture Works");
    EXPECT_EQ(r->copyright, u"(C) Fixture Works, 2024");
  }
}

// Needs no fixture, as the parser works on text alone. The last case fails on its length, not its
// value: the parser takes at most six digits per number, so in "0000001.0.0.0" it meets a seventh
// digit where a dot must stand.
TEST(PluginVersionText, OnlyFourDottedNumbersOfSixteenBitsAreAVersion) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {{"3.0.1.165", true}, {"65535.0.0.0", true}, {"65536.0.0.0", false}, {"3.0.1", false},
               {"3.0.1.165.2", false}, {"3..1.165", false}, {"3.0.1.165x", false}, {"", false}, {"-1.0.0.0", false},
               {"0000001.0.0.0", false}};
  for (const auto& c : cases) EXPECT_EQ(ParsePluginVersion(c.text).has_value(), c.valid) << c.text;
  EXPECT_EQ(ParsePluginVersion("3.0.1.165"), (std::array<std::uint16_t, 4>{3, 0, 1, 165}));
}

TEST_F(PluginHostTest, FilterTablesListEveryExtensionOfTheEnabledInterfaces) {
  ASSERT_EQ(Scan(), 2);
  // Keeps the table's order, so the comparisons below check the order as well as the contents.
  auto extensions = [](const std::vector<GxFileFilter>& table) {
    std::vector<std::u16string> out;
    for (const GxFileFilter& f : table) out.push_back(f.extension);
    return out;
  };
  // The native format comes first, then one entry for each item of the import's list "dxf,dwf".
  // The save table has no dwf because the export lists only "dxf".
  EXPECT_EQ(extensions(PluginHost().OpenFilters()), (std::vector<std::u16string>{u"vxl", u"dxf", u"dwf"}));
  EXPECT_EQ(extensions(PluginHost().SaveFilters()), (std::vector<std::u16string>{u"vxl", u"dxf"}));
  EXPECT_EQ(PluginHost().OpenFilters()[0].filter, u"Vextral drawing  (*.vxl)|*.vxl|");
  // Entry 2 is the dwf one, yet it shows the DXF text: an interface has a single filter text,
  // repeated for each of its extensions.
  EXPECT_EQ(PluginHost().OpenFilters()[2].filter, u"Fixture DXF (*.dxf)|*.dxf|");
  // Switching the import off removes its filters.
  PluginHost().Records()[0]->enabled = false;
  PluginHost().BuildDrawingFileFilter();
  EXPECT_EQ(extensions(PluginHost().OpenFilters()), (std::vector<std::u16string>{u"vxl"}));
}

TEST_F(PluginHostTest, TheExtensionChoosesTheInterfaceWhateverItsCase) {
  ASSERT_EQ(Scan(), 2);
  const GxPlugin* import = PluginHost().Records()[0].get();
  EXPECT_EQ(PluginHost().FindForFile(u"/jobs/A.DXF", kPlugImport), import);
  EXPECT_EQ(PluginHost().FindForFile(u"/jobs/a.dwf", kPlugImport), import);
  EXPECT_EQ(PluginHost().FindForFile(u"/jobs/a.dxf", kPlugExport), PluginHost().Records()[1].get());
  EXPECT_EQ(PluginHost().FindForFile(u"/jobs/a.dwf", kPlugExport), nullptr);
  EXPECT_EQ(PluginHost().FindForFile(u"/jobs/a.svg", kPlugImport), nullptr);
  // The lookup heeds the flag at once; the filter tables are not rebuilt here.
  PluginHost().Records()[0]->enabled = false;
  EXPECT_EQ(PluginHost().FindForFile(u"/jobs/A.DXF", kPlugImport), nullptr);
}

// What the fixture import saw.
bool g_eventsDuringImport = true;
// Globals, because the hook is a plain function pointer and cannot capture the test's variables.
std::u16string g_importedPath;
int g_loadedEvents = 0;

// A successful import that makes its own content: it never opens the path, so tests can load a
// file that does not exist. It returns 0, a failure, for an interface other than the import at
// index 0 or for a handle that is no drawing.
int ImportOneLine(int index, GXHANDLE drawing, const char16_t* path, char16_t*) {
  g_eventsDuringImport = EngineCtx().eventsEnabled;
  g_importedPath = path;
  GxDrawing* d = CheckDrawing(drawing, Report::kNo);
  if (index != 0 || d == nullptr) return 0;
  d->ModelSpace()->AppendEntity(GxDbLine::New(d->ModelSpace()));
  return 1;
}

// Fails with a text for the user but sets no error code, which leaves the code to the load.
int FailWithAMessage(int, GXHANDLE, const char16_t*, char16_t* message) {
  const std::u16string text = u"bad group code in line 12";
  std::copy(text.begin(), text.end(), message);
  return 0;
}

// Fails with an error code already set and no message, the opposite case to FailWithAMessage().
int FailAfterAnErrorOfItsOwn(int, GXHANDLE, const char16_t*, char16_t*) {
  gxStrSet(u"NO_SUCH_KEY", u"x");  // leaves error code 2
  return 0;
}

void CountLoaded(GXHANDLE) { ++g_loadedEvents; }

TEST_F(PluginHostTest, LoadingADxfFileRunsTheImportWithEventsOff) {
  ASSERT_EQ(Scan(), 2);
  SetImportHook(&ImportOneLine);
  // Starts as true so that a hook that never ran cannot pass for one that saw events off.
  g_eventsDuringImport = true;
  g_loadedEvents = 0;
  gxEventSetProc(131, &CountLoaded, 0, nullptr);
  GXHANDLE d = gxCreateDrawing();
  const std::u16string path = (folder / "a.dxf").u16string();
  EXPECT_EQ(gxDrwLoad(d, path.c_str(), nullptr), 1);
  EXPECT_EQ(gxGetErrorCode(), 0);
  EXPECT_FALSE(g_eventsDuringImport);
  EXPECT_TRUE(EngineCtx().eventsEnabled);  // back on afterwards
  EXPECT_EQ(g_importedPath, path);
  // The event still arrives once, although events were off while the hook ran.
  EXPECT_EQ(g_loadedEvents, 1);
  GxDrawing* drawing = CheckDrawing(d, Report::kNo);
  EXPECT_EQ(drawing->ModelSpace()->CountEntities(), 1);
  EXPECT_EQ(drawing->FileName(), path);
  ASSERT_EQ(RecentFiles().Entries().size(), 1u);
  EXPECT_EQ(RecentFiles().Entries()[0].path, path);
  // The registration must not outlast the test, or later loads would go on counting.
  gxEventSetProc(131, nullptr, 0, nullptr);
  gxDeleteDrawing(d);
}

TEST_F(PluginHostTest, AFailingImportGivesErrorFiveAndItsMessage) {
  ASSERT_EQ(Scan(), 2);
  SetImportHook(&FailWithAMessage);
  GXHANDLE d = gxCreateDrawing();
  // Puts something into the drawing before the failing load, so the object count below can show
  // that the old content is gone too.
  ASSERT_NE(gxDrwAddLayer(d, u"Before", nullptr, nullptr, 0), nullptr);
  const std::u16string path = (folder / "bad.dxf").u16string();
  EXPECT_EQ(gxDrwLoad(d, path.c_str(), nullptr), 0);
  EXPECT_EQ(gxGetErrorCode(), 5);
  EXPECT_EQ(std::u16string(gxGetErrorStr()), u"bad group code in line 12");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  // Three lines: the fixed text, the path and the plug-in's own message. Without a message the
  // third line is left out, as the next test shows.
  EXPECT_EQ(dialogs.boxes[0].text, u"Can not load the file\n" + path + u"\nbad group code in line 12");
  EXPECT_EQ(dialogs.boxes[0].icon, kBoxError);
  EXPECT_EQ(gxDrwCountObjects(d, 1), 1);  // an empty new drawing, nothing half-read
  EXPECT_TRUE(RecentFiles().Entries().empty());

  // An import that failed with an error code of its own keeps it and shows no box.
  SetImportHook(&FailAfterAnErrorOfItsOwn);
  EXPECT_EQ(gxDrwLoad(d, path.c_str(), nullptr), 0);
  EXPECT_EQ(gxGetErrorCode(), 2);
  // Still the one box from the first failure; the second load added none.
  EXPECT_EQ(dialogs.boxes.size(), 1u);
  gxDeleteDrawing(d);
}

// The host adds no text of its own: the load shows its own error text alone.
TEST_F(PluginHostTest, AFileNoInterfaceReadsFailsToLoad) {
  ASSERT_EQ(Scan(), 2);
  GXHANDLE d = gxCreateDrawing();
  const std::u16string path = (folder / "a.svg").u16string();
  EXPECT_EQ(gxDrwLoad(d, path.c_str(), nullptr), 0);
  EXPECT_EQ(gxGetErrorCode(), 5);
  EXPECT_EQ(std::u16string(gxGetErrorStr()), u"Load error");  // the code's own text: no message stored
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, u"Can not load the file\n" + path);
  std::u16string message = u"left alone";
  // With no interface for ".svg" the call returns false and leaves the caller's message as it was,
  // so callers cannot rely on it being cleared.
  EXPECT_FALSE(PluginHost().ReadOrWrite(nullptr, u"a.svg", true, &message));
  EXPECT_EQ(message, u"left alone");
  gxDeleteDrawing(d);
}

// A library named Qor_dwg (any letter case after the prefix) gives its DXF import
// way to the DXF plug-in: that record starts disabled, its other records do not.
TEST_F(PluginHostTest, TheDwgLibrarysDxfImportStartsDisabled) {
  const fs::path built = API_FIXTURE_PLUGINS;
  fs::copy_file(built / "fixture_dual.so", folder / "Qor_DWG.so");
  // Two libraries with two interfaces each.
  ASSERT_EQ(Scan(), 4);
  int checked = 0;
  for (const auto& r : PluginHost().Records()) {
    const bool dwg = r->name == u"Qor_DWG";
    EXPECT_EQ(r->enabled, !(dwg && r->type == kPlugImport)) << (dwg ? "Qor_DWG " : "Qor_Dual ") << r->type;
    checked += dwg ? 1 : 0;
  }
  // Guards the loop above: without records named Qor_DWG its comparisons would pass and prove
  // nothing about that library.
  EXPECT_EQ(checked, 2);
  // The open table lists dxf and dwf once, from the enabled import.
  EXPECT_EQ(PluginHost().OpenFilters().size(), 3u);
}

// The record keeps the library's last write time as a FILETIME.
TEST_F(PluginHostTest, TheRecordKeepsTheFileTimeAsAFiletime) {
  // Access time and modification time, both the same. A FILETIME unit is 100 ns, so 123456789 ns
  // becomes 1234567 units and the last 89 ns are dropped.
  struct timespec when[2] = {{1700000000, 123456789}, {1700000000, 123456789}};
  // Must come before the scan, which is when the record takes the file's time.
  ASSERT_EQ(::utimensat(AT_FDCWD, (folder / "Qor_Dual.so").c_str(), when, 0), 0);
  ASSERT_EQ(Scan(), 2);
  // (1700000000 + 11644473600) s since 1601, in 100 ns units, and the 1234567 units
  // of the fraction.
  EXPECT_EQ(PluginHost().Records()[0]->fileTime, 133444736001234567ULL);
}

TEST_F(PluginHostTest, SavingUnderTheExportsExtensionCallsIt) {
  ASSERT_EQ(Scan(), 2);
  GXHANDLE d = gxCreateDrawing();
  // Upper case on purpose: the export lists "dxf" and must still be found.
  const std::u16string path = (folder / "out.DXF").u16string();
  EXPECT_EQ(gxDrwSave(d, path.c_str(), 0, nullptr), 1);
  auto exportCalls = Control<int (*)()>("Fixture_ExportCalls");
  ASSERT_NE(exportCalls, nullptr);
  EXPECT_EQ(exportCalls(), 1);
  // No export writes ".dwf".
  EXPECT_EQ(gxDrwSave(d, (folder / "out.dwf").u16string().c_str(), 0, nullptr), 0);
  // A failed save gives 6, where a failed load gives 5.
  EXPECT_EQ(gxGetErrorCode(), 6);
  gxDeleteDrawing(d);
}

TEST_F(PluginHostTest, OptionsGoToThePluginOfThatName) {
  ASSERT_EQ(Scan(), 2);
  // The plug-in's name is matched without regard to case, here and in the next call.
  EXPECT_EQ(std::u16string(gxPlugGetOption(u"qor_dual", u"MODE")), u"fixture-default");
  EXPECT_EQ(gxPlugSetOption(u"QOR_DUAL", u"MODE", u"fast", 1), 1);
  EXPECT_EQ(gxPlugSetOption(u"Qor_Dual", u"OTHER", u"x", 0), 0);  // the plug-in's refusal
  // Returns only whether the option was found; the text is then fetched as string property 24 with
  // a null handle.
  EXPECT_EQ(gxPlugGetOption2(u"Qor_Dual", u"MODE"), 1);
  EXPECT_EQ(std::u16string(gxPropGetStr(nullptr, 24)), u"fast");
  EXPECT_EQ(gxPlugGetOption2(u"Qor_None", u"MODE"), 0);
  EXPECT_EQ(std::u16string(gxPlugGetOption(u"Qor_None", u"MODE")), u"");
  EXPECT_EQ(gxPlugSetOption(u"Qor_None", u"MODE", u"x", 0), 0);
}

TEST_F(PluginHostTest, PreviewsComeFromThePluginOrTheNativeFile) {
  ASSERT_EQ(Scan(), 2);
  // LoadFilePreview() gets a bare pointer and no length, so the block must have the full preview
  // capacity.
  std::vector<std::uint8_t> block(kPreviewCapacity);
  // Nine characters of "BMfixture" and the closing NUL. The path does not exist, so the bytes can
  // only come from the plug-in.
  EXPECT_EQ(PluginHost().LoadFilePreview(u"/x/a.dxf", block.data()), 10);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data())), "BMfixture");

  GxDrawing d;
  d.InitNew();
  const std::vector<std::uint8_t> picture(3000, 0x42);
  const std::u16string native = (folder / "p.vxl").u16string();
  ASSERT_TRUE(d.SaveFile(native, picture.data(), picture.size()));
  EXPECT_EQ(PluginHost().LoadFilePreview(native, block.data()), 3000);
  // The last of the 3000 bytes, showing that the picture was copied to its end.
  EXPECT_EQ(block[2999], 0x42);
  // A file of a newer version shows none.
  std::fstream f(fs::path(native), std::ios::in | std::ios::out | std::ios::binary);
  // Overwrites the version digits in place, after the first three bytes of the file; the rest
  // stays a valid drawing.
  f.seekp(3);
  f << "0158";
  // Closing flushes the change to disk before the host reads the file again.
  f.close();
  EXPECT_EQ(PluginHost().LoadFilePreview(native, block.data()), 0);
  EXPECT_EQ(PluginHost().LoadFilePreview(u"/x/a.svg", block.data()), 0);
}

TEST_F(PluginHostTest, ThePluginListFileNamesEveryRecord) {
  ASSERT_EQ(Scan(), 2);
  // Makes the two lines differ in their last field, so the flag written is seen to be each
  // record's own.
  PluginHost().Records()[1]->enabled = false;
  const fs::path list = folder / "Vextral.plc";
  ASSERT_TRUE(PluginHost().SavePluginList(list.u16string()));
  std::ifstream in(list);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Name, interface index and enabled flag, one line per record: "Qor_Dual 1 0" is the export,
  // switched off.
  EXPECT_EQ(text, "Qor_Dual 0 1\nQor_Dual 1 0\n");
}

}  // namespace
}  // namespace gx
