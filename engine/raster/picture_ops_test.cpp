/*
 * Checks that bitmaps held by image records survive being written into a drawing and read back.
 * Pixels go into a record from memory, the drawing is saved to a byte buffer and loaded into
 * another one, and the reloaded rows are compared byte for byte. One test damages the embedded
 * bytes on purpose, to show that the drawing still loads and passes them on. The picture functions
 * have to be installed before a record is made, so the fixture and the plain tests do that first.
 */
#include "engine/raster/picture_ops.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/database/drawing.h"
#include "engine/database/image_filling.h"
#include "engine/raster/dib.h"

namespace {

// The text in what appears in failure messages, so a broken depth can be told from the others.
struct PictureOpsCase {
  const char* what;
  int width, height, bits;
};

// A picture of the given depth with a pattern that tells rows and columns apart.
std::vector<std::uint8_t> PatternRows(int width, int height, int bits) {
  // The buffer includes the row padding: 33 one-bit pixels need 5 bytes but take 8.
  std::vector<std::uint8_t> rows(std::size_t(CQvDib::StrideFor(width, bits)) * height);
  // The i / 7 term keeps the steps uneven. The sum is cut to a byte, so i = 7 gives 259 + 1 = 260,
  // stored as 4.
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = std::uint8_t(i * 37 + i / 7);
  return rows;
}

// Asks for the size, saves into a buffer of that size and loads it into the second drawing. The
// bytes are returned so that a test can alter them. EXPECT is used because ASSERT cannot leave a
// function that returns a value.
std::vector<std::uint8_t> SaveAndReload(GxDrawing& from, GxDrawing& to) {
  const std::int64_t size = from.SaveToMem(nullptr, 0);
  std::vector<std::uint8_t> image(std::size_t(size > 0 ? size : 0));
  EXPECT_GT(size, 0);
  EXPECT_EQ(from.SaveToMem(image.data(), size), size);
  std::u16string message;
  EXPECT_TRUE(to.LoadFromMem(image.data(), image.size(), &message));
  return image;
}

class PictureOpsDrawing : public ::testing::TestWithParam<PictureOpsCase> {
 protected:
  void SetUp() override { gx::raster::InstallPictureOps(); }
};

TEST_P(PictureOpsDrawing, PixelsMadeInMemoryComeBackFromTheDrawingFile) {
  const PictureOpsCase c = GetParam();
  const std::vector<std::uint8_t> rows = PatternRows(c.width, c.height, c.bits);
  GxDrawing drawing;
  drawing.InitNew();
  GxDbImage* made = drawing.Images().AddFromPixels(u"made", c.width, c.height, c.bits, rows.data(), rows.size());
  ASSERT_NE(made, nullptr);
  auto* dib = static_cast<CQvDib*>(made->picture);
  // Changes one palette colour, so the comparison below would notice a table that was rebuilt
  // instead of saved.
  if (c.bits == 8) dib->SetPaletteEntry(3, 10, 20, 30);

  GxDrawing reloaded;
  SaveAndReload(drawing, reloaded);
  auto* back = static_cast<GxDbImage*>(reloaded.Images().FindByName(u"made"));
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->picture, nullptr) << c.what << ": no pixels after reloading";
  const auto* got = static_cast<const CQvDib*>(back->picture);
  EXPECT_EQ(got->Width(), c.width);
  EXPECT_EQ(int(got->RowCount()), c.height);
  EXPECT_EQ(got->BitsPerPixel(), c.bits);
  // Must hold before the rows are compared, since the comparison copies ImageSize bytes from the
  // reloaded picture.
  ASSERT_EQ(got->ImageSize(), rows.size());
  EXPECT_EQ(std::vector<std::uint8_t>(got->Bits(), got->Bits() + got->ImageSize()), rows) << c.what;
  EXPECT_EQ(got->GetPaletteColour(3), dib->GetPaletteColour(3)) << c.what;
  EXPECT_TRUE(back->LoadPixels()) << "kept pixels need no file";

  // A second round from the reloaded drawing writes the same pixels again.
  GxDrawing again;
  // Saves from the reloaded record rather than the one made in memory, so a loss that builds up
  // over repeated saves would show.
  SaveAndReload(reloaded, again);
  const auto* third = static_cast<const CQvDib*>(static_cast<GxDbImage*>(again.Images().FindByName(u"made"))->picture);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(std::vector<std::uint8_t>(third->Bits(), third->Bits() + third->ImageSize()), rows);
}

// The first three widths leave padding at the end of a row: 5 bytes become 8, 5 become 8 and 9
// become 12. The 32-bit row fills its 16 bytes exactly.
INSTANTIATE_TEST_SUITE_P(Depths, PictureOpsDrawing,
                         ::testing::Values(PictureOpsCase{"1-bit", 33, 3, 1}, PictureOpsCase{"8-bit", 5, 4, 8},
                                           PictureOpsCase{"24-bit", 3, 2, 24}, PictureOpsCase{"32-bit", 4, 3, 32}));

TEST(PictureOpsRecord, PixelsSetOnAFileRecordAreSavedWithTheDrawing) {
  gx::raster::InstallPictureOps();
  GxDrawing drawing;
  drawing.InitNew();
  // A file that does not exist: the record holds no pixels until some are set.
  GxDbImage* record = drawing.Images().AddFromFile(u"quad", u"/nonexistent/quad.bmp");
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->picture, nullptr);
  const std::vector<std::uint8_t> rows = PatternRows(2, 2, 24);
  CQvDib result;
  ASSERT_TRUE(result.Create(2, 2, 24, nullptr, rows.data()));
  // The record's path still leads nowhere, so the pixels found after reloading can only have come
  // from the saved bytes.
  ASSERT_TRUE(record->SetImageData(&result));

  GxDrawing reloaded;
  SaveAndReload(drawing, reloaded);
  const auto* back = static_cast<GxDbImage*>(reloaded.Images().FindByName(u"quad"));
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->picture, nullptr);
  const auto* got = static_cast<const CQvDib*>(back->picture);
  EXPECT_EQ(std::vector<std::uint8_t>(got->Bits(), got->Bits() + got->ImageSize()), rows);
}

TEST(PictureOpsRecord, EmbeddedBytesThatMakeNoPictureAreKeptAsRead) {
  gx::raster::InstallPictureOps();
  GxDrawing drawing;
  drawing.InitNew();
  // Two 24-bit pixels take 6 bytes, padded to 8, so two rows make the 16 bytes passed.
  GxDbImage* made = drawing.Images().AddFromPixels(u"bad", 2, 2, 24, PatternRows(2, 2, 24).data(), 16);
  ASSERT_NE(made, nullptr);
  GxDrawing reloaded;
  std::vector<std::uint8_t> image = SaveAndReload(drawing, reloaded);
  // Break the embedded picture's signature: the drawing still loads, the record
  // has no picture, and its bytes survive another save untouched.
  bool broken = false;
  // Stops at the first match past the opening four bytes, so just one signature is changed.
  for (std::size_t i = 0; i + 1 < image.size() && !broken; ++i)
    if (image[i] == 'B' && image[i + 1] == 'M' && i >= 4) {
      image[i] = 'X';
      broken = true;
    }
  ASSERT_TRUE(broken);
  GxDrawing damaged;
  ASSERT_TRUE(damaged.LoadFromMem(image.data(), image.size()));
  auto* record = static_cast<GxDbImage*>(damaged.Images().FindByName(u"bad"));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->picture, nullptr);
  ASSERT_FALSE(record->embedded.empty());
  EXPECT_EQ(record->embedded[0], 'X');
  GxDrawing again;
  SaveAndReload(damaged, again);
  EXPECT_EQ(static_cast<GxDbImage*>(again.Images().FindByName(u"bad"))->embedded, record->embedded);
}

}  // namespace
