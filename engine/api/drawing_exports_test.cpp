// The drawing exports: files, dialogs, memory images, copies and the window that
// shows the drawing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <fstream>
#include <string>
#include <vector>

#include "engine/api/drawing_dialogs.h"
#include "engine/api/handle_check.h"
#include "engine/api/library_settings.h"
#include "engine/api/recent_files.h"
#include "engine/api/string_table.h"
#include "engine/api/vextral64.h"
#include "engine/api/window_link.h"
#include "engine/core/error_state.h"
#include "engine/core/object_markers.h"
#include "engine/core/object_registry.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/style_tables.h"
#include "engine/entities/circle.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/line.h"
#include "engine/entities/polyline.h"

namespace gx {
namespace {

namespace fs = std::filesystem;

// Opened in binary mode so that line ends are not translated and two files can be compared byte
// for byte. A file that cannot be opened gives an empty string, since the stream iterator is at
// its end from the start.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A stand-in for an engine window: registered as one, with the window's marker.
struct FakeWindow {
  // A virtual function gives the struct a vtable pointer, which the usual ABIs place first, so
  // marker does not sit at offset zero.
  virtual ~FakeWindow() = default;
  std::int32_t marker = kMarkWindow;
};

// What the drawing exports asked of the window, in order.
std::vector<std::string> g_windowCalls;
// Written by setBlock and read back by shownBlock, so the link answers like a window that
// remembers its block. Clearing g_windowCalls does not change it.
GxDbBlock* g_shown = nullptr;

// The callbacks ignore the window pointer and append one word per call to g_windowCalls, so a test
// can compare the whole sequence at once. An unexpected "fit" or "zoom" then fails the comparison
// too. The two query callbacks, parentWidget and shownBlock, leave no trace.
GxWindowLink RecordingLink() {
  GxWindowLink link;
  link.parentWidget = [](void*) -> void* { return nullptr; };
  link.shownBlock = [](void*) { return g_shown; };
  // A null block is logged as "detach", which makes releasing the old block and showing the new
  // one two distinct entries.
  link.setBlock = [](void*, GxDbBlock* b) {
    g_shown = b;
    g_windowCalls.push_back(b ? "show" : "detach");
  };
  link.takeFocus = [](void*) { g_windowCalls.push_back("focus"); };
  link.fitToBlock = [](void*) { g_windowCalls.push_back("fit"); };
  link.zoomRect = [](void*, const double*) { g_windowCalls.push_back("zoom"); };
  // The requested size goes into the log, while the returned bytes are the same 64 sevens whatever
  // the size is.
  link.renderPreview = [](void*, int w, int h) {
    g_windowCalls.push_back("preview " + std::to_string(w) + "x" + std::to_string(h));
    return std::vector<std::uint8_t>(64, 7);
  };
  // The exclamation mark is the only trace of the forced flag: "recent!" is a forced update,
  // "recent" an ordinary one.
  link.updateRecentEntry = [](void*, bool forced) { g_windowCalls.push_back(forced ? "recent!" : "recent"); };
  return link;
}

class DrawingExportsTest : public ::testing::Test {
 protected:
  // The context, error state, settings, strings and recent list are global, so they are put into a
  // known state before the drawing is created. The process id in the folder name keeps test
  // processes that run at the same time out of each other's files.
  void SetUp() override {
    folder = fs::temp_directory_path() / ("vextral-drw-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    ResetEngineContext();
    ResetErrorState();
    ResetLibrarySettings(folder.u16string());
    InitDefaultStrings();
    RecentFiles().Clear();
    RegisterCoreEntities();
    SetDrawingDialogs(&dialogs);
    d = gxCreateDrawing();
    // Looked up with Report::kNo so that fetching the pointer does not disturb the error code a
    // test is about to read.
    drawing = CheckDrawing(d, Report::kNo);
  }
  // The drawing goes first, while the dialogs are still installed. The dialogs are a member of the
  // fixture, so the global pointer to them must be cleared before the fixture is destroyed. The
  // window link is emptied for every test, including those that set none.
  void TearDown() override {
    gxDeleteDrawing(d);
    SetDrawingDialogs(nullptr);
    SetWindowLink({});
    RecentFiles().Clear();
    ResetEngineContext();
    ResetErrorState();
    fs::remove_all(folder);
  }
  std::u16string Path(const char* name) const { return (folder / name).u16string(); }
  // Builds the line directly in the database, without an export, so the error code is not
  // involved. It runs from (x, 0) to (x + 1, 1): AddLine(5) gives (5, 0) to (6, 1).
  GxDbEntity* AddLine(double x) {
    auto* line = static_cast<GxDbLine*>(drawing->ModelSpace()->AppendEntity(GxDbLine::New(drawing->ModelSpace())));
    const double geom[4] = {x, 0, x + 1, 1};
    line->SetGeom(geom);
    return line;
  }

  fs::path folder;
  GxHeadlessDialogs dialogs;
  GXHANDLE d = nullptr;
  // The object behind d. Tests go on using this pointer after loads, failed loads and gxDrwNew, so
  // those calls must refill the same object and not replace it.
  GxDrawing* drawing = nullptr;
};

TEST_F(DrawingExportsTest, SaveAndLoadRoundTripKeepingABackupOfTheOwnFile) {
  AddLine(0);
  ASSERT_NE(gxDrwAddLayer(d, u"Cut", u"red", nullptr, 30), nullptr);
  const std::u16string file = Path("job.vxl");
  ASSERT_EQ(gxDrwSave(d, file.c_str(), 1, nullptr), 1);
  EXPECT_FALSE(fs::exists(folder / "job.bak"));  // nothing to keep yet
  // Kept in memory because the next save overwrites job.vxl; these bytes are what the backup must
  // hold afterwards.
  const std::string first = ReadAll(folder / "job.vxl");

  AddLine(5);
  ASSERT_EQ(gxDrwSave(d, u"<Origin>", 1, nullptr), 1);  // the drawing's own file
  EXPECT_EQ(ReadAll(folder / "job.bak"), first);
  const std::string second = ReadAll(folder / "job.vxl");
  // Without this difference the backup check above would also pass if job.bak were a copy of the
  // new file.
  EXPECT_NE(second, first);

  // Without the flag, and under another name, no backup is made.
  fs::remove(folder / "job.bak");
  ASSERT_EQ(gxDrwSave(d, file.c_str(), 0, nullptr), 1);
  EXPECT_FALSE(fs::exists(folder / "job.bak"));
  ASSERT_EQ(gxDrwSave(d, Path("other.vxl").c_str(), 1, nullptr), 1);
  EXPECT_FALSE(fs::exists(folder / "other.bak"));

  GXHANDLE back = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoad(back, file.c_str(), nullptr), 1);
  EXPECT_EQ(gxGetErrorCode(), 0);
  GxDrawing* loaded = CheckDrawing(back, Report::kNo);
  // The lines at 0 and 5: job.vxl was last written by the save without the backup flag, when both
  // were present.
  EXPECT_EQ(loaded->ModelSpace()->CountEntities(), 2);
  EXPECT_EQ(loaded->FileName(), file);
  // Kind 1 is the layers, and the lookup ignores case: "cut" finds the layer added as "Cut".
  GXHANDLE cut = gxDrwGetObjectByName(back, 1, u"cut");
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(static_cast<GxDbLayer*>(CheckRecord(cut, kRecLayer, Report::kNo))->lineweight, 30);
  // The entry comes from the load. other.vxl was saved as well, but without a window, and has no
  // entry.
  ASSERT_EQ(RecentFiles().Entries().size(), 1u);
  EXPECT_EQ(RecentFiles().Entries()[0].path, file);
  gxDeleteDrawing(back);
}

// The sections build on each other: the lists of opened dialogs and message boxes keep growing, so
// each size below counts everything since the start of the test.
TEST_F(DrawingExportsTest, EachCauseOfFailureHasItsCode) {
  AddLine(0);
  // 3: a dialog was cancelled (the headless dialogs cancel unless answered).
  EXPECT_EQ(gxDrwLoad(d, nullptr, nullptr), 0);
  EXPECT_EQ(gxGetErrorCode(), 3);
  EXPECT_EQ(gxDrwLoad(d, u"<Recent>", nullptr), 0);
  EXPECT_EQ(gxGetErrorCode(), 3);
  EXPECT_EQ(gxDrwSave(d, u"<Origin>", 0, nullptr), 0);  // never saved: the save dialog
  EXPECT_EQ(gxGetErrorCode(), 3);
  // One dialog for each of the three calls above, in order: a null name on load opens the file
  // dialog, "<Recent>" the recent list, and "<Origin>" on a drawing without a file the save
  // dialog.
  EXPECT_EQ(dialogs.opened, (std::vector<std::u16string>{u"open", u"recent", u"save:Save File As"}));
  EXPECT_EQ(drawing->ModelSpace()->CountEntities(), 1);  // a cancelled load changes nothing
  // 4: no file name.
  EXPECT_EQ(gxDrwSave(d, nullptr, 0, nullptr), 0);
  // Null means different things to the two calls: gxDrwLoad asks with a dialog, gxDrwSave fails at
  // once.
  EXPECT_EQ(gxGetErrorCode(), 4);
  EXPECT_EQ(dialogs.opened.size(), 3u);  // and no dialog
  // 6: the file cannot be written; the drawing stays as it was.
  const std::u16string unwritable = Path("missing-folder/x.vxl");
  EXPECT_EQ(gxDrwSave(d, unwritable.c_str(), 0, nullptr), 0);
  EXPECT_EQ(gxGetErrorCode(), 6);
  // This is the first message box of the test, so the cancelled dialogs and the missing name
  // before it raised none.
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, u"Can not save the file\n" + unwritable);
  EXPECT_EQ(drawing->ModelSpace()->CountEntities(), 1);
  // 5: the file cannot be read; the drawing is an empty new one with the reader's text.
  std::ofstream(folder / "bad.vxl") << "not a drawing";
  EXPECT_EQ(gxDrwLoad(d, Path("bad.vxl").c_str(), nullptr), 0);
  EXPECT_EQ(gxGetErrorCode(), 5);
  EXPECT_EQ(std::u16string(gxGetErrorStr()), u"Not a drawing file: the tag is missing");
  EXPECT_EQ(drawing->ModelSpace()->CountEntities(), 0);
  // The one layer of a new drawing, so the tables were reset along with the entities.
  EXPECT_EQ(gxDrwCountObjects(d, 1), 1);
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[1].text,
            u"Can not load the file\n" + Path("bad.vxl") + u"\nNot a drawing file: the tag is missing");
  // A successful call clears code and message.
  EXPECT_EQ(gxDrwNew(d, nullptr, nullptr), 1);
  EXPECT_EQ(gxGetErrorCode(), 0);
  EXPECT_EQ(std::u16string(gxGetErrorStr()), u"");
}

TEST_F(DrawingExportsTest, AFileHoldingANumberThatIsNotFiniteIsRefusedWithItsReason) {
  AddLine(1234.5678);
  const std::u16string good = Path("good.vxl");
  ASSERT_EQ(gxDrwSave(d, good.c_str(), 0, nullptr), 1);
  const std::string bytes = ReadAll(folder / "good.vxl");
  const double x = 1234.5678;
  // The file is searched for the double's bytes as they lie in memory. An unusual number is used
  // because a value such as 0 or 1 would match in many places.
  const std::string pattern(reinterpret_cast<const char*>(&x), sizeof x);
  // The line's start point comes last; before it stands the box the line had when
  // written, a cache the reader measures again.
  const std::size_t point = bytes.rfind(pattern);
  const std::size_t box = bytes.find(pattern);
  ASSERT_NE(point, std::string::npos);
  // Proves that the number is stored at least twice. With a single copy both searches would return
  // the same offset, and the two halves of the loop would patch the same place.
  ASSERT_LT(box, point);
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    std::string patched = bytes;
    // Overwrites exactly eight bytes, so the length and everything else in the file stay valid and
    // only the number can be the cause of the refusal.
    std::memcpy(patched.data() + point, &bad, sizeof bad);
    std::ofstream(folder / "bad.vxl", std::ios::binary) << patched;
    // A good load first puts an entity into the drawing, so the count of 0 after the refused load
    // shows that it was emptied.
    ASSERT_EQ(gxDrwLoad(d, good.c_str(), nullptr), 1);
    EXPECT_EQ(gxDrwLoad(d, Path("bad.vxl").c_str(), nullptr), 0) << bad;
    EXPECT_EQ(gxGetErrorCode(), 5);
    EXPECT_EQ(std::u16string(gxGetErrorStr()),
              u"Drawing file holds a number that is not finite (NaN or infinity) and is not read");
    EXPECT_EQ(drawing->ModelSpace()->CountEntities(), 0) << "nothing of it is kept";

    // The same number in the stored box only: the file is read and the box measured.
    patched = bytes;
    std::memcpy(patched.data() + box, &bad, sizeof bad);
    std::ofstream(folder / "cache.vxl", std::ios::binary) << patched;
    ASSERT_EQ(gxDrwLoad(d, Path("cache.vxl").c_str(), nullptr), 1) << bad;
    ASSERT_EQ(drawing->ModelSpace()->CountEntities(), 1);
    const GxExtents& measured = drawing->ModelSpace()->FirstEntity()->CurrentExtents();
    // Exact comparison works because AddLine computed its end point with the same x + 1. The box
    // is 1234.5678 to 1235.5678 across and 0 to 1 up.
    EXPECT_EQ(measured, (GxExtents{x, 0, x + 1, 1})) << bad;
  }
}

TEST_F(DrawingExportsTest, DialogsAnswerWithTheFileToUse) {
  const std::u16string file = Path("chosen.vxl");
  dialogs.answers = {file};
  ASSERT_EQ(gxDrwSave(d, u"<Dialog>", 0, nullptr), 1);
  EXPECT_EQ(drawing->FileName(), file);
  dialogs.answers = {file};
  EXPECT_EQ(gxDrwLoad(d, u"<Dialog>", nullptr), 1);
  ASSERT_EQ(gxMru_AddFile(file.c_str(), 0), 1);
  dialogs.answers = {file};
  EXPECT_EQ(gxDrwLoad(d, u"<Recent>", nullptr), 1);
  // Inserting from the recent list chooses but inserts nothing.
  dialogs.answers = {file};
  // The result is 0 but the code is 0 too, unlike a cancelled dialog, which sets 3. A caller has
  // to read both to tell the cases apart.
  EXPECT_EQ(gxDrwInsert(d, u"<Recent>", 0, nullptr), 0);
  EXPECT_EQ(gxGetErrorCode(), 0);
}

TEST_F(DrawingExportsTest, NewDrawingsTakeTheNativeExtension) {
  // A missing extension and a bare trailing dot both get the native one, another extension is
  // kept, and an empty name stays empty.
  const struct {
    const char16_t* given;
    const char16_t* name;
  } cases[] = {{u"job", u"job.vxl"}, {u"job.", u"job.vxl"}, {u"ab", u"ab.vxl"}, {u"job.dxf", u"job.dxf"},
               {u"", u""}};
  for (const auto& c : cases) {
    // Each round starts with an entity, so the count of 0 below proves that gxDrwNew emptied the
    // drawing.
    AddLine(0);
    ASSERT_EQ(gxDrwNew(d, c.given, nullptr), 1);
    EXPECT_EQ(drawing->FileName(), c.name);
    EXPECT_EQ(drawing->ModelSpace()->CountEntities(), 0);
    // The name is only assigned; no file appears until a save.
    EXPECT_FALSE(fs::exists(folder / "job.vxl"));
  }
}

TEST_F(DrawingExportsTest, InsertMergesTheModelSpaceOfAFile) {
  AddLine(0);
  GXHANDLE logo = gxDrwAddBlock(d, u"Logo", 0, 0);
  ASSERT_NE(logo, nullptr);
  // Gives Logo one line. The counts of 0 and 1 on the target's block below tell whether it was
  // kept or refilled from the file.
  CheckBlock(logo, Report::kNo)->AppendEntity(GxDbLine::New(CheckBlock(logo, Report::kNo)));
  ASSERT_EQ(gxDrwSave(d, Path("part.vxl").c_str(), 0, nullptr), 1);
  GXHANDLE target = gxCreateDrawing();
  // A block of the same name in the target is kept (reload mode 0) or refilled (1).
  GXHANDLE ownLogo = gxDrwAddBlock(target, u"LOGO", 0, 0);
  EXPECT_EQ(gxDrwInsert(target, Path("part.vxl").c_str(), 0, nullptr), 1);
  EXPECT_EQ(CheckBlock(ownLogo, Report::kNo)->CountEntities(), 0);
  // Removes the line that the first insert brought, so the two inserts that follow add one line
  // each and the final count is 2.
  CheckDrawing(target, Report::kNo)->ModelSpace()->Clear();
  EXPECT_EQ(gxDrwInsert(target, Path("part.vxl").c_str(), 1, nullptr), 1);
  EXPECT_EQ(CheckBlock(ownLogo, Report::kNo)->CountEntities(), 1);
  EXPECT_EQ(gxDrwInsert(target, Path("part.vxl").c_str(), 1, nullptr), 1);
  EXPECT_EQ(CheckDrawing(target, Report::kNo)->ModelSpace()->CountEntities(), 2);
  // A failed insert sets code 5 like a failed load, but it leaves the target's contents in place
  // and shows no message box.
  EXPECT_EQ(gxDrwInsert(target, Path("none.vxl").c_str(), 1, nullptr), 0);
  EXPECT_EQ(gxGetErrorCode(), 5);
  EXPECT_EQ(CheckDrawing(target, Report::kNo)->ModelSpace()->CountEntities(), 2);  // unchanged
  EXPECT_TRUE(dialogs.boxes.empty());
  gxDeleteDrawing(target);
}

TEST_F(DrawingExportsTest, MemoryImagesAndCopies) {
  AddLine(0);
  ASSERT_NE(gxDrwAddLayer(d, u"Mark", nullptr, nullptr, 0), nullptr);
  // A null buffer asks for the size only; the caller allocates that many bytes and calls again.
  const long long size = gxDrwSaveMem(d, nullptr, 0);
  ASSERT_GT(size, 0);
  std::vector<std::uint8_t> image(static_cast<std::size_t>(size));
  EXPECT_EQ(gxDrwSaveMem(d, image.data(), static_cast<int>(size) - 1), 0);  // does not fit
  EXPECT_EQ(gxDrwSaveMem(d, image.data(), static_cast<int>(size)), size);

  GXHANDLE other = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoadMem(other, image.data(), size, nullptr), 1);
  EXPECT_NE(gxDrwGetObjectByName(other, 1, u"Mark"), nullptr);
  EXPECT_EQ(gxDrwLoadMem(other, image.data(), size / 2, nullptr), 0);  // cut short
  EXPECT_EQ(gxGetErrorCode(), 5);
  EXPECT_EQ(std::u16string(gxGetErrorStr()), u"Can't load from memory");
  EXPECT_EQ(gxDrwGetObjectByName(other, 1, u"Mark"), nullptr);  // reset to a new drawing
  EXPECT_EQ(gxDrwLoadMem(other, nullptr, 10, nullptr), 0);

  ASSERT_EQ(gxDrwCopy(other, d), 1);
  GxDrawing* copy = CheckDrawing(other, Report::kNo);
  EXPECT_NE(gxDrwGetObjectByName(other, 1, u"Mark"), nullptr);
  EXPECT_EQ(copy->ModelSpace()->CountEntities(), 1);
  // The copy takes over the contents but not the identity, so the two drawings can still be told
  // apart.
  EXPECT_NE(copy->Identity(), drawing->Identity());
  // Either handle that is not a drawing fails the copy; only the source's check sets
  // the code (1), the destination's is the 0 result alone.
  gxStrSet(u"NO_SUCH_KEY", u"");
  EXPECT_EQ(gxDrwCopy(nullptr, d), 0);
  EXPECT_EQ(gxGetErrorCode(), 0);
  EXPECT_EQ(gxDrwCopy(other, nullptr), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
  gxDeleteDrawing(other);
}

TEST_F(DrawingExportsTest, AWindowShowsWhatWasLoadedAndTakesPartInSaves) {
  FakeWindow window;
  // The window has to be registered for its handle to count; once it is unregistered further down,
  // the same handle value is treated as no window.
  RegisterObject(ObjectKind::kWindow, &window);
  void* windowHandle = HandleOf(&window);
  SetWindowLink(RecordingLink());
  // The log is global and no fixture code clears it, so each step empties it before the calls it
  // checks.
  g_windowCalls.clear();
  AddLine(0);
  const std::u16string file = Path("shown.vxl");
  ASSERT_EQ(gxDrwSave(d, file.c_str(), 0, windowHandle), 1);
  EXPECT_EQ(g_windowCalls, (std::vector<std::string>{"preview 300x225", "recent!", "focus"}));
  ASSERT_EQ(dialogs.progress.size(), 1u);
  EXPECT_EQ(dialogs.progress[0]->title, u"Saving the file...");
  EXPECT_TRUE(dialogs.progress[0]->closed);
  ASSERT_EQ(RecentFiles().Entries().size(), 1u);  // a save under a new name is remembered

  g_windowCalls.clear();
  // Stores a view for the file, so that a load which restored it would show up as "zoom" in the
  // log.
  ASSERT_EQ(gxMru_SetViewRect(file.c_str(), 0, 0, 5, 5), 1);
  dialogs.answers = {file};
  ASSERT_EQ(gxDrwLoad(d, u"<Recent>", windowHandle), 1);
  // A drawing keeps its thumbnail (always, through the interface): the remembered
  // view is not restored.
  EXPECT_EQ(g_windowCalls, (std::vector<std::string>{"recent", "detach", "show", "focus"}));
  EXPECT_EQ(g_shown, drawing->ModelSpace());
  EXPECT_EQ(dialogs.progress.size(), 2u);

  // Without progress boxes (library setting 33) none is opened.
  ASSERT_EQ(gxPropPutBool(nullptr, 33, 0), 1);
  g_windowCalls.clear();
  EXPECT_EQ(gxDrwLoad(d, Path("missing.vxl").c_str(), windowHandle), 0);
  // A load that fails goes through the same sequence, so the window ends up with a block again and
  // is not left detached.
  EXPECT_EQ(g_windowCalls, (std::vector<std::string>{"recent", "detach", "show", "focus"}));
  EXPECT_EQ(dialogs.progress.size(), 2u);
  // A window that is gone counts as none.
  UnregisterObject(ObjectKind::kWindow, &window);
  g_windowCalls.clear();
  EXPECT_EQ(gxDrwNew(d, nullptr, windowHandle), 1);
  EXPECT_TRUE(g_windowCalls.empty());
}

TEST_F(DrawingExportsTest, RecordsByKindIdAndName) {
  GXHANDLE layout = gxDrwAddBlockPaper(d, u"Sheet 2", 4, 1, 0, 0);
  ASSERT_NE(layout, nullptr);
  ASSERT_NE(gxDrwAddBlock(d, u"Logo", 1, 2), nullptr);
  // Model space and two layouts count as three; iterating kind 11 gives the layouts.
  EXPECT_EQ(gxDrwCountObjects(d, 11), 3);
  // Model space, the two layouts and Logo.
  EXPECT_EQ(gxDrwCountObjects(d, 10), 4);
  std::vector<GXHANDLE> layouts;
  // The kind is given to gxDrwGetFirstObject alone; gxDrwGetNextObject receives just the last
  // handle. Even so this walk ends after the layouts, while the one started with kind 10 visits
  // all four blocks.
  for (GXHANDLE b = gxDrwGetFirstObject(d, 11); b; b = gxDrwGetNextObject(d, b)) layouts.push_back(b);
  ASSERT_EQ(layouts.size(), 2u);
  EXPECT_EQ(layouts[1], layout);
  int blocks = 0;
  for (GXHANDLE b = gxDrwGetFirstObject(d, 10); b; b = gxDrwGetNextObject(d, b)) ++blocks;
  EXPECT_EQ(blocks, 4);
  EXPECT_EQ(gxDrwGetObjectByName(d, 11, u"Sheet 2"), layout);
  EXPECT_EQ(gxDrwGetObjectByName(d, 11, u"SHEET 2"), nullptr);  // layout names keep their case
  // Block names ignore case, in contrast to the layout names just above.
  EXPECT_NE(gxDrwGetObjectByName(d, 10, u"LOGO"), nullptr);
  EXPECT_EQ(gxDrwGetFirstObject(d, 7), nullptr);
  EXPECT_EQ(gxDrwCountObjects(d, 8), 0);

  GXHANDLE cut = gxDrwAddLayer(d, u"Cut", u"1", nullptr, 0);
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(gxDrwAddLayer(d, u"CUT", nullptr, nullptr, 0), nullptr);  // the name exists
  const auto id = static_cast<int>(CheckRecord(cut, kRecLayer, Report::kNo)->Id());
  EXPECT_EQ(gxDrwGetObjectByID(d, 1, id), cut);
  // An id is looked up within the given kind, so a layer's id finds nothing under kind 2.
  EXPECT_EQ(gxDrwGetObjectByID(d, 2, id), nullptr);
  EXPECT_EQ(gxDrwGetObjectByID(d, 1, 0), nullptr);
  // A 64-bit id needs at most 16 hex digits, so 20 characters also hold the terminator, which
  // std::copy does not write and the code adds itself.
  char16_t hex[20];
  const std::u16string idText = HandleToHexStr(id);
  std::copy(idText.begin(), idText.end(), hex);
  hex[idText.size()] = 0;
  EXPECT_EQ(gxDrwGetObjectByIDH(d, 1, hex), cut);
  EXPECT_EQ(gxDrwGetObjectByIDH(d, 1, u""), nullptr);
  EXPECT_EQ(gxDrwGetObjectByID(d, 1, 586217043), nullptr);  // the renumbering id
  EXPECT_EQ(gxDrwGetObjectByID(d, 1, id), cut);              // no record was marked

  GXHANDLE zero = gxDrwGetObjectByName(d, 1, u"0");
  EXPECT_EQ(gxDrwDeleteObject(d, zero), 0);  // built in
  EXPECT_EQ(gxDrwDeleteObject(d, cut), 1);
  EXPECT_EQ(gxDrwCountObjects(d, 1), 1);
  // A record of another drawing is not this drawing's to delete.
  GXHANDLE other = gxCreateDrawing();
  GXHANDLE foreign = gxDrwAddLayer(other, u"Theirs", nullptr, nullptr, 0);
  EXPECT_EQ(gxDrwDeleteObject(d, foreign), 0);
  // Continuing a walk from a record of another drawing ends it instead of crossing into that
  // drawing.
  EXPECT_EQ(gxDrwGetNextObject(d, foreign), nullptr);
  gxDeleteDrawing(other);
}

TEST_F(DrawingExportsTest, LinetypesComeFromALinetypeFile) {
  // The sample mixes in what a reader has to cope with: a comment line, CR LF line ends, and an
  // empty line between the DOT header and its pattern.
  std::ofstream(folder / "shapes.lin") << ";; comment\r\n*DASHED,Dashed __ __ __\r\nA,.5,-.25\r\n"
                                        << "*DOT,Dotted . . .\r\n\r\nA,0,-.25\r\n";
  const std::u16string lin = Path("shapes.lin");
  // The last argument selects the definition in the file, ignoring case, and the second is the
  // name the new linetype gets, so "dot" is stored as MyDot.
  GXHANDLE dot = gxDrwAddLinetypeF(d, u"MyDot", lin.c_str(), u"dot");
  ASSERT_NE(dot, nullptr);
  EXPECT_EQ(std::u16string(gxPropGetStr(dot, 4002)), u"MyDot");
  EXPECT_EQ(static_cast<GxDbLinetype*>(CheckRecord(dot, kRecLinetype, Report::kNo))->Description(), u"Dotted . . .");
  EXPECT_EQ(gxDrwAddLinetypeF(d, u"MYDOT", lin.c_str(), u"DASHED"), nullptr);  // the name exists
  EXPECT_EQ(gxDrwAddLinetypeF(d, u"Other", lin.c_str(), u"CENTER"), nullptr);  // not in the file
  EXPECT_EQ(gxDrwAddLinetypeF(d, u"Other", Path("none.lin").c_str(), u"DOT"), nullptr);
  EXPECT_NE(gxDrwAddLinetypeF(d, u"Dash", lin.c_str(), u"Dashed"), nullptr);
}

TEST_F(DrawingExportsTest, SortingOrdersRecordsByTheirOrderValue) {
  GXHANDLE a = gxDrwAddLayer(d, u"A", nullptr, nullptr, 0);
  GXHANDLE b = gxDrwAddLayer(d, u"B", nullptr, nullptr, 0);
  ASSERT_EQ(gxPropPutInt(a, 4012, 5), 1);
  ASSERT_EQ(gxPropPutInt(b, 4012, -1), 1);
  ASSERT_EQ(gxDrwSortObjects(d, 1), 1);
  std::vector<std::u16string> names;
  for (GXHANDLE r = gxDrwGetFirstObject(d, 1); r; r = gxDrwGetNextObject(d, r)) names.push_back(gxPropGetStr(r, 4002));
  // B has -1 and A has 5. Layer 0, whose value was not set here, lands between them, so the order
  // is by value and not by name or creation.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"B", u"0", u"A"}));
  EXPECT_EQ(gxDrwSortObjects(d, 7), 0);
}

// Stands in for the text subsystem's face meter while a test runs.
struct FixedWinFontMeter {
  // The meter is registered for the lifetime of the object, so a failed ASSERT that leaves the
  // test early still removes it through the destructor.
  FixedWinFontMeter() {
    RegisterWinFontMeter([](const GxDbTextStyle&, double& capital, double& average) {
      capital = 0.7;
      average = 0.45;
      return true;
    });
  }
  ~FixedWinFontMeter() { RegisterWinFontMeter(nullptr); }
};

TEST_F(DrawingExportsTest, TrueTypeStylesAreMeasuredWhenAddedAndWhenAsked) {
  // Must exist before the first style is added, because gxDrwAddTextStyle measures a TrueType
  // style at once.
  const FixedWinFontMeter meter;
  auto* added = static_cast<GxDbTextStyle*>(gx::ResolveAnyHandle(gxDrwAddTextStyle(d, u"Outline", u"Some Face", 1)));
  auto* strokes = static_cast<GxDbTextStyle*>(gx::ResolveAnyHandle(gxDrwAddTextStyle(d, u"Strokes", u"simplex", 0)));
  ASSERT_NE(added, nullptr);
  ASSERT_NE(strokes, nullptr);
  EXPECT_EQ(added->ttScale, 0.7);
  EXPECT_EQ(added->ttWidthRatio, 0.45);
  // The stroke font was added with flag 0, so it is not measured and keeps the neutral 1.0.
  EXPECT_EQ(strokes->ttScale, 1.0);
  EXPECT_EQ(strokes->ttWidthRatio, 1.0);

  // Styles that came without measuring (as from a file) are measured on request:
  // one by its handle, or all of them.
  GxDbTextStyle* one = drawing->TextStyles().Add(u"One", u"Some Face", true);
  // Adding straight to the table bypasses the export and its measuring, so both styles start at
  // 1.0.
  GxDbTextStyle* rest = drawing->TextStyles().Add(u"Rest", u"Some Face", true);
  EXPECT_EQ(gxDrwUpdateWinFonts(d, gxDrwGetObjectByName(d, 3, u"One")), 1);
  EXPECT_EQ(one->ttWidthRatio, 0.45);
  EXPECT_EQ(rest->ttWidthRatio, 1.0);
  // Model space is a real object but not a text style. The call returns 0 before it measures
  // anything, whereas a null handle means all styles.
  EXPECT_EQ(gxDrwUpdateWinFonts(d, drawing->ModelSpace()), 0);  // not a text style
  EXPECT_EQ(rest->ttWidthRatio, 1.0);
  EXPECT_EQ(gxDrwUpdateWinFonts(d, nullptr), 1);
  EXPECT_EQ(rest->ttScale, 0.7);
  EXPECT_EQ(rest->ttWidthRatio, 0.45);
  EXPECT_EQ(strokes->ttWidthRatio, 1.0);
}

TEST_F(DrawingExportsTest, LimitsFillingsMultilineStylesAndUndo) {
  // The corners come in the wrong order and are sorted per axis: x 10 and 0 become 0 to 10, y 10
  // and 5 become 5 to 10. Hence limits[0] is 0 and limits[3] is 10.
  EXPECT_EQ(gxDrwSetLimits(d, 10, 10, 0, 5), 1);
  EXPECT_EQ(drawing->limitsOn, 1);
  EXPECT_EQ(drawing->limits[0], 0);
  EXPECT_EQ(drawing->limits[3], 10);
  EXPECT_EQ(gxDrwSetLimits(d, 0, 0, 0, 5), 1);  // no width: cleared, still 1
  EXPECT_EQ(drawing->limitsOn, 0);

  GXHANDLE f1 = gxDrwAddFilling(d, u"F1");
  ASSERT_NE(f1, nullptr);
  EXPECT_EQ(gxFillSetLine(f1, 1, 2.5, 0.5, 0.1), 1);
  // Lines are numbered 0 and 1. The range check comes before the current line is stored, so a
  // refused call does not move it.
  EXPECT_EQ(gxFillSetLine(f1, 2, 1, 0, 0), 0);  // the current line stays 1
  double s = 0, a = 0, o = 0;
  EXPECT_EQ(gxFillGetLine(f1, 5, &s, &a, &o), 1);  // reads the current line
  EXPECT_EQ(s, 2.5);
  // Taken as unsigned, -1 is far above 1, so it too reads the current line.
  EXPECT_EQ(gxFillGetLine(f1, -1, &s, &a, &o), 1);
  EXPECT_EQ(a, 0.5);
  GXHANDLE f2 = gxDrwAddFilling(d, u"F2");
  ASSERT_EQ(gxFillGetLine(f2, 1, &s, &a, &o), 1);  // line 1 was set up
  EXPECT_EQ(s, 1.0);
  EXPECT_EQ(gxDrwAddFilling(d, u"f2"), nullptr);

  GXHANDLE style = gxDrwAddMlineStyle(d, u"Double");
  ASSERT_NE(style, nullptr);
  // Counts the lines accepted until the style is full; the offsets run 0, 0.1, 0.2 and so on up to
  // 1.3.
  int added = 0;
  while (gxMLStyleAddLine(style, 0.1 * added, u"red", nullptr) == 1) ++added;
  EXPECT_EQ(added, 14);  // two elements to begin with, sixteen at most
  EXPECT_EQ(gxMLStyleDelLine(style, -1), 0);
  EXPECT_EQ(gxMLStyleDelLine(style, 0), 1);

  // Operation 0 opens a group, 1 closes it and 2 clears the list. Groups do not nest, so a second
  // 0 is refused, and 2 is refused until the group is closed.
  EXPECT_EQ(gxDrwUndoRecord(d, 1), 0);  // no group open
  EXPECT_EQ(gxDrwUndoRecord(d, 0), 1);
  EXPECT_EQ(gxDrwUndoRecord(d, 0), 0);
  EXPECT_EQ(gxDrwUndo(d, 0), 0);  // not inside an open group
  EXPECT_EQ(gxDrwUndoRecord(d, 2), 0);
  EXPECT_EQ(gxDrwUndoRecord(d, 1), 1);
  EXPECT_EQ(gxDrwUndoRecord(d, 2), 1);
  EXPECT_EQ(gxDrwUndoRecord(d, 9), 0);
}

TEST_F(DrawingExportsTest, ExplodeKeepsWhatItsModeKeepsAndDropsErasedEntities) {
  RegisterPolylineEntity();
  drawing->explodeCurves = 1;  // circles explode into polylines
  AddLine(0);
  auto* circle = static_cast<GxDbCircle*>(drawing->ModelSpace()->NewEntity(kTypeCircle));
  ASSERT_NE(circle, nullptr);
  circle->SetRadius(2);
  GxDbEntity* gone = AddLine(3);
  // Erasing only marks the line. It stays in the model space list until an explode removes it.
  gone->SetErased(true);
  ASSERT_EQ(gxDrwExplode(d, 3), 1);  // mode 3 keeps lines and circles
  // Three entities less the erased line: the kept line and circle are not touched, yet the explode
  // still clears out what was erased earlier.
  EXPECT_EQ(drawing->ModelSpace()->CountEntities(), 2);
  ASSERT_EQ(gxDrwExplode(d, 1), 1);  // other modes explode circles
  int circles = 0;
  for (GxDbEntity* e = drawing->ModelSpace()->FirstEntity(); e; e = GxDbBlock::NextOf(e))
    circles += e->TypeCode() == kTypeCircle ? 1 : 0;
  // Only circles are counted, because the number of pieces is not fixed here: mode 1 keeps no
  // polylines either, and pieces appended during the walk are visited in turn.
  EXPECT_EQ(circles, 0);
}

TEST_F(DrawingExportsTest, EntitiesByIdAndKey) {
  GxDbEntity* line = AddLine(0);
  line->userKey = 77;
  // The key is narrowed because the export takes an int id.
  const auto id = static_cast<int>(line->key);
  EXPECT_EQ(gxDrwGetEntByID(d, id), gx::HandleOf(line));
  // Id 0 is refused before any search, since gxDrwExplode sets the key to 0 on entities it is
  // about to delete.
  EXPECT_EQ(gxDrwGetEntByID(d, 0), nullptr);
  EXPECT_EQ(gxDrwGetEntByKey(d, 77), gx::HandleOf(line));
  line->SetErased(true);
  EXPECT_EQ(gxDrwGetEntByID(d, id), gx::HandleOf(line));  // found also when erased
  // Unlike the search by id, the search by key skips erased entities.
  EXPECT_EQ(gxDrwGetEntByKey(d, 77), nullptr);
}

}  // namespace
}  // namespace gx
