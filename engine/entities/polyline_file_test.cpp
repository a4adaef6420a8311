// Polylines through the native file: a drawing larger than the stream's file block
// written, read and written again, and the vertex handles of what was read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/core/object_registry.h"
#include "engine/database/block.h"
#include "engine/entities/polyline_test_support.h"
#include "platform/core/text.h"

namespace {

namespace fs = std::filesystem;

std::vector<char> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

class PolylineFileTest : public PolylineTest {
 protected:
  void TearDown() override {
    std::error_code ec;
    for (const fs::path& p : m_files) fs::remove(p, ec);
  }
  fs::path Temp(const char* name) {
    m_files.push_back(fs::temp_directory_path() / (std::to_string(::getpid()) + "_" + name));
    return m_files.back();
  }
  static std::u16string Wide(const fs::path& p) { return platform::Utf8ToUtf16Lossy(p.string()); }

  std::vector<fs::path> m_files;
};

TEST_F(PolylineFileTest, ThousandsOfPolylinesRoundTripByteIdenticallyWithTheirVertices) {
  // Bulged, widened, open and closed contours: some 1.5 MB, several file blocks.
  for (int i = 0; i < 4000; ++i) {
    GxDbPolyline* p = NewPline();
    const double x = (i % 50) * 3.0, y = (i / 50) * 3.0;
    const double w = i % 5 == 0 ? 0.1 * (i % 3) : 0.0;
    for (int k = 0; k < 8 + i % 9; ++k)
      p->AddVertex({x + 0.2 * k, y + (k % 2) * 0.7}, k % 3 == 0 ? 0.4 - 0.05 * (i % 7) : 0.0, w, w * 2);
    p->SetClosed(i % 2 == 0);
    p->UpdateExtents();
  }
  const fs::path first = Temp("first.vxl");
  const fs::path second = Temp("second.vxl");
  ASSERT_TRUE(d.SaveFile(Wide(first), nullptr, 0));
  GxDrawing loaded;
  loaded.InitNew();
  std::u16string message;
  ASSERT_TRUE(loaded.LoadFile(Wide(first), &message)) << platform::Utf16ToUtf8Lossy(message);
  ASSERT_TRUE(loaded.SaveFile(Wide(second), nullptr, 0));
  const std::vector<char> bytes = ReadAll(first);
  EXPECT_GT(bytes.size(), 1000000u);
  EXPECT_EQ(ReadAll(second), bytes);

  int polylines = 0;
  const GxDbEntity* e = loaded.ModelSpace()->FirstEntity();
  for (const GxDbEntity* o = model->FirstEntity(); o; o = GxDbBlock::NextOf(o), e = GxDbBlock::NextOf(e)) {
    ASSERT_NE(e, nullptr);
    const auto* a = static_cast<const GxDbPolyline*>(o);
    const auto* b = static_cast<const GxDbPolyline*>(e);
    ASSERT_EQ(a->Count(), b->Count());
    EXPECT_EQ(a->extents.xMin, b->extents.xMin);
    EXPECT_EQ(a->extents.yMax, b->extents.yMax);
    const GxVertex* v = a->First();
    for (const GxVertex* u = b->First(); u; u = u->NextVertex(), v = v->NextVertex()) {
      ASSERT_EQ(u->Point(), v->Point());
      ASSERT_EQ(u->value, v->value);
      ASSERT_EQ(u->endWidth, v->endWidth);
      ASSERT_TRUE(gx::IsValidHandle(gx::ObjectKind::kVertex, u));
    }
    ++polylines;
  }
  EXPECT_EQ(polylines, 4000);
}

TEST_F(PolylineFileTest, VerticesOfADeletedPolylineAreRefusedAsHandles) {
  GxDbPolyline* p = NewPline();
  std::vector<const void*> handles;
  for (int k = 0; k < 5; ++k) handles.push_back(p->AddVertex({1.0 * k, 0}));
  const std::size_t live = gx::LiveCount(gx::ObjectKind::kVertex);
  for (const void* h : handles) EXPECT_TRUE(gx::IsValidHandle(gx::ObjectKind::kVertex, h));
  EXPECT_FALSE(gx::IsValidHandle(gx::ObjectKind::kEntity, handles[0]));
  p->DeleteVertex(p->Last());
  EXPECT_FALSE(gx::IsLive(gx::ObjectKind::kVertex, handles[4]));
  p->Clear();
  for (const void* h : handles) EXPECT_FALSE(gx::IsLive(gx::ObjectKind::kVertex, h));
  EXPECT_EQ(gx::LiveCount(gx::ObjectKind::kVertex), live - 5);
}

}  // namespace
