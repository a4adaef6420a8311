/*
 * Fills, reads, saves and reduces a picture cut into square tiles. Level 0 is the source: the
 * caller of Create fills it, CreateFromTin samples it from a surface, and BuildLevels then shrinks
 * its tiles and packs them into the two coarser levels. Read takes all three levels from the file
 * instead, parsing into a separate image and handing the result over once the whole file has been
 * accepted. A null tile stands for an empty one throughout, in memory as a missing pointer and in
 * the file as a zero length.
 */
#include "engine/raster/bri_image.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "engine/tin/tin_model.h"
#include "platform/core/text.h"
#include "shared/util/file_replacer.h"

namespace {

struct BriFileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using BriFile = std::unique_ptr<std::FILE, BriFileCloser>;

// A path that does not convert to UTF-8 and a file that does not open both give null, so callers
// need one test.
BriFile OpenBriFile(std::u16string_view path, const char* mode) {
  const std::optional<std::string> utf8 = platform::Utf16ToUtf8(path);
  return BriFile(utf8 ? std::fopen(utf8->c_str(), mode) : nullptr);
}

std::uint32_t BriLoadU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
double BriLoadF64(const std::uint8_t* p) {
  double v;
  std::memcpy(&v, p, 8);  // the file is little-endian, as this machine
  return v;
}
// Keeps the low 32 bits of `v`; the 64-bit sizes and counts passed in must stay below 2^32 to
// survive a save.
void BriStoreU32(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

bool ReadBriBytes(std::FILE* f, void* out, std::size_t n) { return std::fread(out, 1, n, f) == n; }
bool WriteBriBytes(std::FILE* f, const void* data, std::size_t n) { return std::fwrite(data, 1, n, f) == n; }

// Rounds up, so a partly filled last tile still counts: 2701 pixels over 1350 give 3. `b` must not
// be zero.
std::uint64_t BriCeilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// Works from cols and rows rather than from the tile vectors, so Read can use it before any tile
// is allocated.
std::uint64_t BriTileCount(const CBriImage& image) {
  std::uint64_t n = 0;
  for (const auto& level : image.levels) n += level.cols * level.rows;
  return n;
}

// Reads one tile's length fields and pixels; null tile for a stored empty one.
bool ReadBriTile(std::FILE* f, bool compressed, std::uint64_t& remaining, std::vector<std::uint8_t>& pack,
              std::unique_ptr<CQvDib>& tile) {
  std::uint8_t word[4];
  // `remaining` is the number of file bytes not yet consumed; each length is compared with it
  // before the read, and it is lowered after each successful one.
  if (remaining < 4 || !ReadBriBytes(f, word, 4)) return false;
  remaining -= 4;
  const std::uint32_t raw = BriLoadU32(word);
  // An empty tile is just this zero word: no packed length follows it, even in a compressed file.
  if (raw == 0) {
    tile.reset();
    return true;
  }
  // The pixels go straight into a tile buffer of kTileBytes, so a longer length would write past
  // its end.
  if (raw > CBriImage::kTileBytes) return false;
  tile = CBriImage::NewTile(0, 0xFFFFFF);
  if (!tile) return false;
  if (!compressed) {
    // A length shorter than a full tile is accepted here; the rest of the tile keeps the zeros it
    // was created with.
    if (remaining < raw || !ReadBriBytes(f, tile->Bits(), raw)) return false;
    remaining -= raw;
    return true;
  }
  if (remaining < 4 || !ReadBriBytes(f, word, 4)) return false;
  remaining -= 4;
  const std::uint32_t packed = BriLoadU32(word);
  // The packed bytes land in `pack`, which holds kPackBuffer bytes, so their count is bounded by
  // that buffer as well as by the file.
  if (packed >= CBriImage::kPackBuffer || packed > remaining || !ReadBriBytes(f, pack.data(), packed)) return false;
  remaining -= packed;
  // zlib takes the room available in `out` and returns the length written there.
  uLongf out = CBriImage::kTileBytes;
  // A tile must unpack to exactly the length its header gives.
  return uncompress(tile->Bits(), &out, pack.data(), packed) == Z_OK && out == raw;
}

// Copies a block of `size` pixels square into the tile at (column, row) block offsets.
void PlaceBriBlock(CQvDib& tile, const CQvDib& block, int size, int n, int m) {
  // Copies row by row because the strides differ: a 450-pixel block in a 1350-pixel tile with n =
  // 2 starts at column 900, byte 2700 of each row.
  for (int y = 0; y < size; ++y)
    std::memcpy(tile.Bits() + std::size_t(size * m + y) * tile.Stride() + std::size_t(size * n) * 3,
                block.Bits() + std::size_t(y) * block.Stride(), std::size_t(size) * 3);
}

}  // namespace

// Create zeroes the pixels, so a new tile is black. A row is 1350 * 3 = 4050 bytes padded to 4052,
// which is where kTileBytes comes from.
std::unique_ptr<CQvDib> CBriImage::NewTile(std::uint32_t drawMode, std::uint32_t transparentColour) {
  auto tile = std::make_unique<CQvDib>();
  if (!tile->Create(kTilePixels, kTilePixels, 24)) return nullptr;
  tile->drawMode = drawMode;
  tile->transparentColour = transparentColour;
  return tile;
}

// CreateFromTin relies on the transparent setting surviving this call, because it clears first and
// makes its tiles with that setting afterwards. Assigning a fresh Level also frees the tiles.
void CBriImage::Clear() {
  fileName.clear();
  title.clear();
  originX = originY = pixelSize = fillParameter = 0;
  widthPx = heightPx = 0;
  for (Level& level : levels) level = Level{};
  loaded = false;
}

bool CBriImage::Create(double x, double y, double size, std::uint64_t width, std::uint64_t height) {
  // Tested before Clear, so a refused call leaves the current picture alone. Writing !(size > 0)
  // turns away NaN as well as zero and negative sizes.
  if (width < 8 || height < 8 || !(size > 0)) return false;
  Clear();
  originX = x;
  originY = y;
  pixelSize = size;
  widthPx = width;
  heightPx = height;
  Level& l0 = levels[0];
  l0.cols = BriCeilDiv(width, kTilePixels);
  l0.rows = BriCeilDiv(height, kTilePixels);
  // This makes null pointers only; pixel memory is taken when a tile is filled.
  l0.tiles.resize(l0.cols * l0.rows);
  return true;
}

bool CBriImage::CreateFromTin(const gx::tin::CTinModel& model, double x0, double y0, double x1, double y1, double p,
                              Progress progress, void* user) {
  // Unlike Create, this clears before checking its arguments, so a refused call also drops the
  // previous picture.
  Clear();
  originX = x0;
  originY = y0;
  pixelSize = p;
  if (!(p > 0)) return false;
  // Adding 0.5 makes the later truncation round to the nearest pixel: 27 / 0.02 gives 1350.5 and
  // so 1350. The negated comparisons below also refuse NaN.
  const double wd = (x1 - x0) / p + 0.5, hd = (y1 - y0) / p + 0.5;
  // Sizes beyond what the tile counts can hold are refused like tiny ones.
  if (!(wd >= 8) || !(hd >= 8) || wd > 1e9 || hd > 1e9) return false;
  const auto width = std::uint64_t(wd), height = std::uint64_t(hd);
  Level& l0 = levels[0];
  l0.cols = BriCeilDiv(width, kTilePixels);
  l0.rows = BriCeilDiv(height, kTilePixels);
  l0.tiles.resize(l0.cols * l0.rows);
  if (progress) progress(200, l0.cols * l0.rows, user);
  // The width of one tile in drawing units, for example 1350 * 0.02 = 27.
  const double side = kTilePixels * p;
  bool metTriangle = false;
  std::uint64_t done = 0;
  for (std::uint64_t r = 0; r < l0.rows; ++r) {
    for (std::uint64_t c = 0; c < l0.cols; ++c) {
      const double tx = x0 + double(c) * side, ty = y0 + double(r) * side;
      const double rect[4] = {tx, ty, tx + side, ty + side};
      // The test by rectangle comes first so that a tile away from the surface costs neither its
      // buffer of over 5 MB nor 1350 * 1350 colour lookups.
      if (model.AnyTriangleInRect(rect)) {
        metTriangle = true;
        std::unique_ptr<CQvDib> tile = NewTile(transparent ? 1 : 0, transparentColour);
        if (!tile) {
          Clear();
          if (progress) progress(202, 0, user);
          return false;
        }
        bool coloured = false;
        for (int k = 0; k < kTilePixels; ++k) {
          // Sampled at pixel centres: with p = 0.02 the first row of a tile lies 0.01 above its
          // lower edge.
          const double y = ty + (k + 0.5) * p;
          for (int i = 0; i < kTilePixels; ++i) {
            std::uint8_t red, green, blue;
            if (!model.FillColorAt(tx + (i + 0.5) * p, y, red, green, blue)) continue;
            tile->SetPixel24(i, k, red, green, blue);
            coloured = true;
          }
        }
        // A tile whose rectangle met a triangle but got no colour is dropped here, yet metTriangle
        // stays set and the build can still succeed.
        if (coloured) l0.tiles[std::size_t(r * l0.cols + c)] = std::move(tile);
      }
      // Counts skipped tiles too, so the value ends at the total announced with code 200.
      if (progress) progress(201, ++done, user);
    }
  }
  BuildLevels();
  if (progress) progress(202, 0, user);
  if (!metTriangle) {
    Clear();
    return false;
  }
  // Set once success is certain; BuildLevels above needs the tile counts, not these sizes.
  widthPx = width;
  heightPx = height;
  return true;
}

bool CBriImage::Read(std::u16string_view path, Progress progress, void* user) {
  auto report = [&](int code, std::uint64_t value) {
    if (progress) progress(code, value, user);
  };
  // The count is that of the picture held before the read, since the file has not been opened yet.
  report(200, BriTileCount(*this));
  // Reset on its own, ahead of the other fields: after a file that cannot be opened or has a bad
  // tag it stays 0, and after an unsupported version it holds the number found.
  version = 0;
  BriFile f = OpenBriFile(path, "rb");
  if (!f) {
    report(202, 0);
    return false;
  }
  char tag[10];
  // The tag is five fixed characters, four digits and a tenth byte that is read but not compared.
  if (!ReadBriBytes(f.get(), tag, sizeof tag) || std::memcmp(tag, ">>BRI", 5) != 0 ||
      !std::all_of(tag + 5, tag + 9, [](char c) { return c >= '0' && c <= '9'; })) {
    report(202, 0);
    return false;
  }
  version = std::uint32_t(std::atoi(std::string(tag + 5, 4).c_str()));
  if (version != kFileVersion) {
    report(202, 0);
    return false;
  }
  std::fseek(f.get(), 0, SEEK_END);
  const long end = std::ftell(f.get());
  std::fseek(f.get(), 10, SEEK_SET);
  // The bytes after the tag are the budget for all later lengths. A failed ftell gives -1 and so a
  // budget of 0, which the first read refuses.
  std::uint64_t remaining = end > 10 ? std::uint64_t(end - 10) : 0;

  // Once the tag is accepted the previous picture is gone: a damaged file leaves
  // the image empty rather than showing what an earlier file held.
  CBriImage read;
  read.version = version;
  // A lambda, so that a failure at any point returns to one place, where the picture is cleared
  // and code 202 is sent.
  auto readAll = [&]() {
    std::uint8_t word[4];
    if (remaining < 4 || !ReadBriBytes(f.get(), word, 4)) return false;
    remaining -= 4;
    const std::uint64_t units = BriLoadU32(word);
    // `units` is 64 bits wide, so doubling a 32-bit count cannot wrap, and the test comes before
    // the buffer is allocated.
    if (units * 2 > remaining) return false;
    std::vector<std::uint8_t> text(units * 2);
    if (!ReadBriBytes(f.get(), text.data(), text.size())) return false;
    remaining -= text.size();
    for (std::uint64_t i = 0; i < units; ++i) read.title.push_back(char16_t(text[2 * i] | (text[2 * i + 1] << 8)));
    // Record layout: four doubles at 0 to 31, the pixel size at 32 and 36, three column and row
    // pairs from 40 to 63, the transparent flag at 64, its colour at 65 to 67 and the compressed
    // flag at 68.
    std::uint8_t rec[kRecordBytes];
    if (remaining < kRecordBytes || !ReadBriBytes(f.get(), rec, kRecordBytes)) return false;
    remaining -= kRecordBytes;
    read.originX = BriLoadF64(rec);
    read.originY = BriLoadF64(rec + 8);
    read.pixelSize = BriLoadF64(rec + 16);
    read.fillParameter = BriLoadF64(rec + 24);
    read.widthPx = BriLoadU32(rec + 32);
    read.heightPx = BriLoadU32(rec + 36);
    for (int l = 0; l < 3; ++l) {
      read.levels[l].cols = BriLoadU32(rec + 40 + 8 * l);
      read.levels[l].rows = BriLoadU32(rec + 44 + 8 * l);
    }
    read.transparent = rec[64] != 0;
    read.transparentColour = std::uint32_t(rec[65]) | (std::uint32_t(rec[66]) << 8) | (std::uint32_t(rec[67]) << 16);
    const bool compressed = rec[68] != 0;
    // Every tile costs at least its 4-byte length: counts the file cannot hold are
    // refused before anything is allocated.
    const std::uint64_t tiles = BriTileCount(read);
    if (tiles > remaining / 4) return false;
    std::vector<std::uint8_t> pack(compressed ? kPackBuffer : 0);
    std::uint64_t done = 0;
    for (Level& level : read.levels) {
      level.tiles.resize(level.cols * level.rows);
      for (auto& tile : level.tiles) {
        if (!ReadBriTile(f.get(), compressed, remaining, pack, tile)) return false;
        report(201, ++done);
      }
    }
    return true;
  };
  const bool ok = readAll();
  if (ok) {
    fileName = std::u16string(path);
    // Moved field by field because the class deletes its copy operations and so has no assignment.
    title = std::move(read.title);
    originX = read.originX;
    originY = read.originY;
    pixelSize = read.pixelSize;
    fillParameter = read.fillParameter;
    widthPx = read.widthPx;
    heightPx = read.heightPx;
    for (int l = 0; l < 3; ++l) levels[l] = std::move(read.levels[l]);
    transparent = read.transparent;
    transparentColour = read.transparentColour;
    loaded = true;
  } else {
    // `transparent` and its colour keep the values from before the read, as the file's were parsed
    // into `read`.
    Clear();
  }
  report(202, 0);
  return ok;
}

bool CBriImage::SaveFile(std::u16string_view path) const {
  // Written beside the target and renamed over it once whole: a failed write keeps
  // the old image and leaves no half file (a return below drops the temporary one).
  const std::optional<std::string> utf8 = platform::Utf16ToUtf8(path);
  if (!utf8 || utf8->empty()) return false;
  FileReplacer file(*utf8);
  if (!file.Begin()) return false;
  BriFile f(std::fopen(file.TemporaryPath().c_str(), "wb"));
  if (!f) return false;
  char tag[16];
  // Nine characters and the terminating zero make the ten bytes written next.
  std::snprintf(tag, sizeof tag, ">>BRI%04u", kFileVersion);
  if (!WriteBriBytes(f.get(), tag, 10)) return false;
  std::vector<std::uint8_t> head(4 + 2 * title.size());
  BriStoreU32(head.data(), title.size());
  for (std::size_t i = 0; i < title.size(); ++i) {
    head[4 + 2 * i] = std::uint8_t(title[i]);
    head[5 + 2 * i] = std::uint8_t(title[i] >> 8);
  }
  std::uint8_t rec[kRecordBytes] = {};
  std::memcpy(rec, &originX, 8);
  std::memcpy(rec + 8, &originY, 8);
  std::memcpy(rec + 16, &pixelSize, 8);
  std::memcpy(rec + 24, &fillParameter, 8);
  BriStoreU32(rec + 32, widthPx);
  BriStoreU32(rec + 36, heightPx);
  for (int l = 0; l < 3; ++l) {
    BriStoreU32(rec + 40 + 8 * l, levels[l].cols);
    BriStoreU32(rec + 44 + 8 * l, levels[l].rows);
  }
  rec[64] = transparent ? 1 : 0;
  rec[65] = std::uint8_t(transparentColour);
  rec[66] = std::uint8_t(transparentColour >> 8);
  rec[67] = std::uint8_t(transparentColour >> 16);
  rec[68] = 1;
  if (!WriteBriBytes(f.get(), head.data(), head.size()) || !WriteBriBytes(f.get(), rec, kRecordBytes)) return false;
  std::vector<std::uint8_t> pack(kPackBuffer);
  for (const Level& level : levels) {
    for (const auto& tile : level.tiles) {
      std::uint8_t word[4];
      // A tile object without pixels is saved like a null one, as a zero length.
      const std::uint32_t raw = tile && tile->Bits() ? tile->ImageSize() : 0;
      BriStoreU32(word, raw);
      if (!WriteBriBytes(f.get(), word, 4)) return false;
      if (raw == 0) continue;
      uLongf packed = kPackBuffer;
      if (compress2(pack.data(), &packed, tile->Bits(), raw, 9) != Z_OK) return false;
      BriStoreU32(word, packed);
      if (!WriteBriBytes(f.get(), word, 4) || !WriteBriBytes(f.get(), pack.data(), packed)) return false;
    }
  }
  // Closing flushes the last buffered bytes and can fail, so its result is checked before Commit.
  // release() keeps the deleter from closing the file a second time.
  return std::fclose(f.release()) == 0 && file.Commit();
}

void CBriImage::BuildLevels() {
  levels[1] = Level{};
  levels[2] = Level{};
  const Level& l0 = levels[0];
  // One slot per level-0 tile, with the same index; a slot stays null where the tile is empty or
  // could not be resized.
  std::vector<std::unique_ptr<CQvDib>> third(l0.tiles.size()), ninth(l0.tiles.size());
  for (std::size_t i = 0; i < l0.tiles.size(); ++i) {
    if (!l0.tiles[i] || !l0.tiles[i]->IsValid()) continue;
    auto a = std::make_unique<CQvDib>();
    if (!a->Copy(*l0.tiles[i]) || !a->Resize(450, 450, 3) || a->Width() != 450) continue;
    auto b = std::make_unique<CQvDib>();
    // The ninth is made from the third, 1350 to 450 to 150, which resamples far fewer pixels than
    // starting again from the full tile. It must be copied before `a` is moved away below.
    if (b->Copy(*a) && b->Resize(150, 150, 3) && b->Width() == 150) ninth[i] = std::move(b);
    third[i] = std::move(a);
  }
  const std::uint32_t mode = transparent ? 1 : 0;
  // per * size is 1350 in both calls, so per x per blocks fill one tile exactly.
  auto build = [&](Level& level, const std::vector<std::unique_ptr<CQvDib>>& blocks, int per, int size) {
    level.cols = BriCeilDiv(l0.cols, per);
    level.rows = BriCeilDiv(l0.rows, per);
    level.tiles.resize(level.cols * level.rows);
    for (std::uint64_t j = 0; j < level.rows; ++j) {
      for (std::uint64_t k = 0; k < level.cols; ++k) {
        std::unique_ptr<CQvDib> tile;
        for (int m = 0; m < per; ++m) {
          for (int n = 0; n < per; ++n) {
            const std::uint64_t c = per * k + n, r = per * j + m;
            // At the right and upper edges a tile covers fewer blocks: with 4 level-0 columns and
            // per = 3, the second tile has only column 3.
            if (c >= l0.cols || r >= l0.rows) continue;
            const auto& block = blocks[r * l0.cols + c];
            if (!block) continue;
            // Made at the first block found, so a group of empty tiles stays a null tile.
            if (!tile && !(tile = NewTile(mode, transparentColour))) return false;
            PlaceBriBlock(*tile, *block, size, n, m);
          }
        }
        level.tiles[j * level.cols + k] = std::move(tile);
      }
    }
    return true;
  };
  // Out of memory drops both reduced levels; level 0 is untouched.
  if (!build(levels[1], third, 3, 450) || !build(levels[2], ninth, 9, 150)) {
    levels[1] = Level{};
    levels[2] = Level{};
  }
}

void CBriImage::GetExtents(double& x0, double& y0, double& x1, double& y1) const {
  const double xa = originX, ya = originY;
  const double xb = originX + double(widthPx) * pixelSize, yb = originY + double(heightPx) * pixelSize;
  // Ordered by min and max so that a negative pixel size, which a file may carry, still gives a
  // proper rectangle.
  x0 = std::min(xa, xb);
  x1 = std::max(xa, xb);
  y0 = std::min(ya, yb);
  y1 = std::max(ya, yb);
}

int CBriImage::LevelForArea(double area) const {
  const double tile = kTilePixels * pixelSize;
  const double ratio = area / (tile * tile);
  // With pixelSize 0 the ratio is not a finite number below 8 or 80, so both comparisons fail and
  // the answer is 2.
  return ratio < 8 ? 0 : ratio < 80 ? 1 : 2;
}
