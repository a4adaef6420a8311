// A host's whole cycle, built only against vextral64.h and libVextral64.so:
// initialise, create a drawing and its entities, save it, load it into a second
// drawing, read the entities back, shut down.
// Further families add their steps to the cycle here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "vextral64.h"

namespace {

std::u16string S(const char16_t* text) { return text ? std::u16string(text) : std::u16string(u"<null>"); }

// The engine's error text for a failure message (ASCII is enough here).
std::string ErrorText() {
  std::string out;
  for (const char16_t* p = gxGetErrorStr(); p && *p; ++p) out.push_back(*p < 128 ? static_cast<char>(*p) : '?');
  return out;
}

class HostCycle : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("vextral-host-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Config");
    // The host keeps the engine's configuration files out of the library's folder.
    ASSERT_EQ(gxPropPutStr(nullptr, 17, (folder / "Config").u16string().c_str()), 1);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::u16string Path(const char* name) const { return (folder / name).u16string(); }
  std::filesystem::path folder;
};

TEST_F(HostCycle, InitialiseCreateSaveLoadShutDown) {
  ASSERT_EQ(gxInitialize(), 1);
  EXPECT_EQ(S(gxStrGet(u"UNDO_EMPTY")), u"Undo buffer is empty");

  GXHANDLE first = gxCreateDrawing();
  ASSERT_NE(first, nullptr);
  GXHANDLE layer = gxDrwAddLayer(first, u"Cut", u"red", nullptr, 25);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(S(gxPropGetStr(layer, 4002)), u"Cut");
  ASSERT_NE(gxDrwAddBlock(first, u"Mark", 1.0, 2.0), nullptr);

  const std::u16string file = Path("cycle.vxl");
  ASSERT_EQ(gxDrwSave(first, file.c_str(), 0, nullptr), 1) << ErrorText();
  EXPECT_EQ(gxGetErrorCode(), 0);

  GXHANDLE second = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoad(second, file.c_str(), nullptr), 1) << ErrorText();
  EXPECT_EQ(gxDrwCountObjects(second, 1), gxDrwCountObjects(first, 1));
  GXHANDLE loaded = gxDrwGetObjectByName(second, 1, u"CUT");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(S(gxPropGetStr(loaded, 4002)), u"Cut");
  EXPECT_NE(gxDrwGetObjectByName(second, 10, u"Mark"), nullptr);

  // A drawing image in memory gives the same drawing again.
  const long long size = gxDrwSaveMem(second, nullptr, 0);
  ASSERT_GT(size, 0);
  std::string image(static_cast<std::size_t>(size), '\0');
  ASSERT_EQ(gxDrwSaveMem(second, image.data(), static_cast<int>(size)), size);
  GXHANDLE third = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoadMem(third, image.data(), size, nullptr), 1);
  EXPECT_NE(gxDrwGetObjectByName(third, 1, u"Cut"), nullptr);

  EXPECT_EQ(gxDeleteDrawing(third), 1);
  EXPECT_EQ(gxDeleteDrawing(second), 1);
  EXPECT_EQ(gxDeleteDrawing(first), 1);
  EXPECT_EQ(gxUninitialize(1), 1);
  // The last shutdown wrote the settings, the plug-in list and the recent files.
  EXPECT_TRUE(std::filesystem::exists(folder / "Config" / "Vextral.cfg"));
  EXPECT_TRUE(std::filesystem::exists(folder / "Config" / "Vextral.plc"));
  EXPECT_TRUE(std::filesystem::exists(folder / "Config" / "Vextral.mru"));
}

TEST_F(HostCycle, ALoadThatFailsLeavesAnEmptyDrawingAndTheCode) {
  ASSERT_EQ(gxInitialize(), 1);
  GXHANDLE d = gxCreateDrawing();
  ASSERT_NE(gxDrwAddLayer(d, u"Kept?", nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(gxDrwLoad(d, Path("missing.vxl").c_str(), nullptr), 0);
  EXPECT_EQ(gxGetErrorCode(), 5);
  EXPECT_EQ(gxDrwCountObjects(d, 1), 1);  // only layer "0"
  EXPECT_EQ(gxDrwSave(d, u"", 0, nullptr), 0);
  EXPECT_EQ(gxGetErrorCode(), 4);
  EXPECT_EQ(gxDrwSave(d, u"<Dialog>", 0, nullptr), 0);  // no dialogs in a headless host
  EXPECT_EQ(gxGetErrorCode(), 3);
  EXPECT_EQ(gxDeleteDrawing(d), 1);
  EXPECT_EQ(gxUninitialize(0), 1);
}

// What a host reads of an entity to recognise it after a round trip.
struct EntitySeen {
  int type = 0;
  std::u16string layer;
  std::u16string link;
  std::vector<double> outline;  // the exported vertices, x and y in turn
};

EntitySeen Read(GXHANDLE entity) {
  EntitySeen seen;
  seen.type = gxPropGetInt(entity, 5030);
  seen.layer = S(gxPropGetStr(gxPropGetHandle(entity, 5020), 4002));
  seen.link = S(gxPropGetStr(entity, 5045));
  EXPECT_EQ(gxExpEntity(entity, 1), 1) << seen.type;
  for (int n = gxExpGetPline(0); n > 0; --n) {
    double x = 0, y = 0;
    EXPECT_EQ(gxExpGetVertex(&x, &y), 1);
    seen.outline.push_back(x);
    seen.outline.push_back(y);
  }
  return seen;
}

std::vector<EntitySeen> ReadModelSpace(GXHANDLE drawing) {
  GXHANDLE model = gxDrwGetFirstObject(drawing, 10);  // the block table starts with model space
  EXPECT_NE(model, nullptr);
  std::vector<EntitySeen> all;
  for (GXHANDLE e = gxBlockGetFirstEnt(model); e; e = gxBlockGetNextEnt(model, e)) all.push_back(Read(e));
  return all;
}

TEST_F(HostCycle, EntitiesWithLayerAndLinkTravelThroughAFile) {
  ASSERT_EQ(gxInitialize(), 1);
  GXHANDLE first = gxCreateDrawing();
  GXHANDLE layer = gxDrwAddLayer(first, u"Cut", u"red", nullptr, 25);
  GXHANDLE model = gxDrwGetFirstObject(first, 10);
  ASSERT_NE(model, nullptr);

  GXHANDLE line = gxBlockAddLine(model, 0, 0, 30, 40);
  GXHANDLE circle = gxBlockAddCircle(model, 10, 10, 5, 0);
  GXHANDLE contour = gxBlockAddPolyline(model, 0, 1, 0);
  const double corners[][2] = {{0, 0}, {20, 0}, {20, 10}, {0, 10}};
  for (const auto& at : corners) ASSERT_NE(gxPlineAddVer(contour, nullptr, at[0], at[1]), nullptr);
  ASSERT_EQ(gxPlineEnd(contour), 1);
  const char16_t* links[] = {u"line-1", u"circle-2", u"contour-3"};
  int i = 0;
  for (GXHANDLE e : {line, circle, contour}) {
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(gxPropPutHandle(e, 5020, layer), 1);
    ASSERT_EQ(gxPropPutStr(e, 5045, links[i++]), 1);
  }
  // The contour's vertices answer through their own properties.
  EXPECT_EQ(gxPropGetFloat(gxPlineGetVer(contour, 2), 10002), 10.0);

  const std::vector<EntitySeen> before = ReadModelSpace(first);
  ASSERT_EQ(before.size(), 3u);
  const std::u16string file = Path("entities.vxl");
  ASSERT_EQ(gxDrwSave(first, file.c_str(), 0, nullptr), 1) << ErrorText();
  GXHANDLE second = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoad(second, file.c_str(), nullptr), 1) << ErrorText();
  const std::vector<EntitySeen> after = ReadModelSpace(second);
  ASSERT_EQ(after.size(), before.size());
  const int types[] = {101, 103, 102};
  for (std::size_t k = 0; k < after.size(); ++k) {
    EXPECT_EQ(after[k].type, types[k]);
    EXPECT_EQ(after[k].type, before[k].type);
    EXPECT_EQ(after[k].layer, u"Cut") << k;
    EXPECT_EQ(after[k].link, std::u16string(links[k])) << k;
    EXPECT_EQ(after[k].outline, before[k].outline) << k;
  }
  // Exported as plain point lists: the line's two ends, the closed contour's four
  // corners with the first repeated, the circle as a closed ring.
  EXPECT_EQ(after[0].outline, (std::vector<double>{0, 0, 30, 40}));
  EXPECT_EQ(after[2].outline, (std::vector<double>{0, 0, 20, 0, 20, 10, 0, 10, 0, 0}));
  ASSERT_GT(after[1].outline.size(), 16u);
  EXPECT_EQ(after[1].outline.front(), after[1].outline[after[1].outline.size() - 2]);

  EXPECT_EQ(gxDeleteDrawing(second), 1);
  EXPECT_EQ(gxDeleteDrawing(first), 1);
  EXPECT_EQ(gxUninitialize(0), 1);
}

}  // namespace
