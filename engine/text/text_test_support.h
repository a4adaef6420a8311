/*
 * Turns short descriptions of fonts into VXFONT bytes and gives tests a fresh drawing to use them
 * in. A test fills a VxFontDesc with characters, BuildVxFont lays it out as an image, and
 * WriteBytes can put that image into a TempFolder for code that opens fonts by file name. TextTest
 * resets the engine's shared state before each test, so a derived fixture has to call its SetUp
 * before touching the model.
 */
#pragma once
// Test helper (header only): VXFONT images built in the test, byte by byte, and
// a drawing with the text services registered.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/entities/entity_common.h"
#include "engine/text/font_registry.h"
#include "engine/text/style_font.h"
#include "engine/text/text_services.h"
#include "platform/core/text.h"
#include "shared/geometry/ge_context.h"

struct VxPoint {
  std::int16_t x, y;
  std::uint8_t onCurve = 1;
};

// Version "01" records have no place for advance and name, so values set here are dropped for such
// a font. The number of polylines, the points in each and the name length take one byte apiece and
// must not exceed 255.
struct VxChar {
  std::uint16_t code = 0;
  std::int16_t width = 0;
  std::int16_t advance = 0;
  std::vector<std::vector<VxPoint>> polylines;
  std::string name;
};

struct VxFontDesc {
  // Needs at least two characters, since BuildVxFont copies the first two into the header; exactly
  // "01" selects the shorter record layout.
  std::string version = "02";
  std::string name = "test";
  std::uint16_t divisor = 10000;
  bool pointFlags = false;
  std::uint8_t flagByte = 0;
  std::vector<VxChar> chars;
};

namespace vx_detail {
inline void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void Add16(std::vector<std::uint8_t>& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
}  // namespace vx_detail

/// A VXFONT image: 100-byte header, character table, records.
inline std::vector<std::uint8_t> BuildVxFont(const VxFontDesc& font) {
  using namespace vx_detail;
  const bool v1 = font.version == "01";
  std::vector<std::vector<std::uint8_t>> records;
  for (const VxChar& c : font.chars) {
    std::vector<std::uint8_t> r;
    Add16(r, static_cast<std::uint16_t>(c.width));
    if (!v1) Add16(r, static_cast<std::uint16_t>(c.advance));
    Add16(r, 10000);  // glyph top, not read
    r.push_back(static_cast<std::uint8_t>(c.polylines.size()));
    if (!v1) {
      r.push_back(static_cast<std::uint8_t>(c.name.size()));
      r.insert(r.end(), c.name.begin(), c.name.end());
    }
    // The point counts of all polylines come before the first point, so a reader can tell where
    // each polyline ends. A SquareChar in a "02" font without point flags takes 8 + 1 + 5 * 4 = 29
    // bytes.
    for (const auto& p : c.polylines) r.push_back(static_cast<std::uint8_t>(p.size()));
    for (const auto& p : c.polylines)
      for (const VxPoint& pt : p) {
        Add16(r, static_cast<std::uint16_t>(pt.x));
        Add16(r, static_cast<std::uint16_t>(pt.y));
        if (font.pointFlags) r.push_back(pt.onCurve);
      }
    records.push_back(std::move(r));
  }
  const std::size_t n = font.chars.size();
  std::vector<std::uint8_t> img(100 + 6 * n, 0);
  std::memcpy(img.data(), "VXFONT", 6);
  img[6] = static_cast<std::uint8_t>(font.version[0]);
  img[7] = static_cast<std::uint8_t>(font.version[1]);
  // At most 47 bytes of the name are copied, which leaves byte 55 zero as a terminator ahead of
  // the count at 56.
  std::memcpy(img.data() + 8, font.name.data(), std::min<std::size_t>(font.name.size(), 47));
  Put16(img, 56, static_cast<std::uint16_t>(n));
  Put16(img, 58, font.divisor);
  img[60] = font.flagByte;
  Put32(img, 64, static_cast<std::uint32_t>(100 + 6 * n));
  img[68] = font.pointFlags ? 0 : 1;
  // Offsets count from the start of the records, whose position the header holds at 64. With two
  // SquareChar entries of 29 bytes the records begin at 112 and the offsets are 0 and 29.
  std::uint32_t offset = 0;
  for (std::size_t i = 0; i < n; ++i) {
    Put16(img, 100 + 6 * i, font.chars[i].code);
    Put32(img, 100 + 6 * i + 2, offset);
    offset += static_cast<std::uint32_t>(records[i].size());
  }
  for (const auto& r : records) img.insert(img.end(), r.begin(), r.end());
  return img;
}

/// A square stroke character of the code: width 0.5, advance 0.6 (divisor 10000).
inline VxChar SquareChar(std::uint16_t code) {
  VxChar c;
  c.code = code;
  c.width = 5000;
  c.advance = 6000;
  c.polylines = {{{0, 0}, {0, 10000}, {5000, 10000}, {5000, 0}, {0, 0}}};
  return c;
}

inline void WriteBytes(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

/// The path as the engine takes file names.
inline std::u16string U16(const std::filesystem::path& p) { return platform::Utf8ToUtf16Lossy(p.string()); }

/// A scratch folder removed at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    // The object's address in the name keeps apart the folders of objects alive at the same time
    // in one process.
    path_ = std::filesystem::temp_directory_path() /
            ("cv_text_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// A new drawing with the entity kinds and the built-in fonts registered.
class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Contexts, registered fonts and cached style fonts outlive a single test, so they are reset
    // before the built-in fonts are added and the drawing is set up.
    ResetEngineContext();
    ResetGeContext();
    RegisterCoreEntities();
    gx::text::RegisterTextEntities();
    GxFontReg::Get().Clear();
    gx::text::ForgetStyleFonts();
    gx::text::AddBuiltInFonts();
    d.InitNew();
    model = d.ModelSpace();
  }
  void TearDown() override {
    gx::text::ForgetStyleFonts();
    GxFontReg::Get().Clear();
  }

  GxDrawing d;
  GxDbBlock* model = nullptr;
};
