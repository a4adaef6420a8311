// QR code (model 2, versions 1 to 40) and Micro QR code (M1 to M4): one segment
// of numeric, alphanumeric or byte data, the smallest version that holds it, and
// the mask chosen by penalty (QR) or by the edge score (Micro QR).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/barcode/barcode.h"
#include "engine/barcode/reed_solomon.h"
#include "platform/core/text.h"

namespace {
// Error correction codewords per block and number of blocks, by level L, M, Q, H
// and version 1..40 (index 0 unused).
const int kQrEcPerBlock[4][41] = {
    {0, 7, 10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {0, 10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    {0, 13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {0, 17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
};
const int kQrBlocks[4][41] = {
    {0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 4, 4, 4, 6, 6, 6, 6, 7, 8,
     8, 9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {0, 1, 1, 1, 2, 2, 4, 4, 4, 5, 5, 5, 8, 9, 9, 10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    {0, 1, 1, 2, 2, 4, 4, 6, 6, 8, 8, 8, 10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    {0, 1, 1, 2, 4, 4, 4, 5, 6, 8, 8, 11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81},
};
// Format information level indicators of L, M, Q, H.
const int kQrLevelBits[4] = {1, 0, 3, 2};

const char kAlnum[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";

constexpr std::uint8_t kDark = 1;
constexpr std::uint8_t kFunction = 0x80;

// Modules of a symbol that are not data: finder, timing, alignment, format and
// version areas.
int QrRawModules(int v) {
  int r = (16 * v + 128) * v + 64;
  if (v >= 2) {
    const int align = v / 7 + 2;
    r -= (25 * align - 10) * align - 55;
    if (v >= 7) r -= 36;
  }
  return r;
}

int QrTotalCodewords(int v) { return QrRawModules(v) / 8; }
int QrDataCodewords(int v, int level) {
  return QrTotalCodewords(v) - kQrEcPerBlock[level][v] * kQrBlocks[level][v];
}

std::vector<int> QrAlignmentCentres(int v) {
  if (v == 1) return {};
  const int n = v / 7 + 2;
  const int size = 4 * v + 17;
  const int step = v == 32 ? 26 : (v * 4 + n * 2 + 1) / (n * 2 - 2) * 2;
  std::vector<int> out(static_cast<std::size_t>(n));
  out[0] = 6;
  int pos = size - 7;
  for (int i = n - 1; i >= 1; --i, pos -= step) out[static_cast<std::size_t>(i)] = pos;
  return out;
}

// Bits of a data stream, one per entry.
struct BitStream {
  std::vector<std::uint8_t> bits;
  void Put(std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) bits.push_back(static_cast<std::uint8_t>((value >> i) & 1));
  }
};

// One segment of the text: data type, count and the bytes or characters it holds.
struct QrSegment {
  int type = 4;  // 1 numeric, 2 alphanumeric, 4 byte
  std::vector<std::uint8_t> bytes;  // byte data
  std::u16string chars;  // numeric and alphanumeric data
  int Count() const { return type == 4 ? static_cast<int>(bytes.size()) : static_cast<int>(chars.size()); }
};

QrSegment MakeSegment(const std::u16string& text) {
  QrSegment s;
  s.chars = text;
  const bool numeric = std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
  const bool alnum = std::all_of(text.begin(), text.end(), [](char16_t c) {
    return c != 0 && c < 128 && std::strchr(kAlnum, static_cast<char>(c)) != nullptr;
  });
  if (numeric) {
    s.type = 1;
  } else if (alnum) {
    s.type = 2;
  } else {
    s.type = 4;
    const bool wide = std::any_of(text.begin(), text.end(), [](char16_t c) { return c >= 128; });
    if (wide) {
      const std::string utf8 = platform::Utf16ToUtf8(text).value_or(std::string());
      s.bytes.assign(utf8.begin(), utf8.end());
    } else {
      for (char16_t c : text) s.bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    }
  }
  return s;
}

// Bits the data of a segment takes, without mode and count.
int DataBits(int type, int count) {
  switch (type) {
    case 1: return count / 3 * 10 + (count % 3 == 2 ? 7 : count % 3 == 1 ? 4 : 0);
    case 2: return count / 2 * 11 + (count % 2) * 6;
    default: return count * 8;
  }
}

void PutData(BitStream& b, const QrSegment& s) {
  if (s.type == 1) {
    for (std::size_t i = 0; i < s.chars.size(); i += 3) {
      const std::size_t n = std::min<std::size_t>(3, s.chars.size() - i);
      int v = 0;
      for (std::size_t k = 0; k < n; ++k) v = v * 10 + (s.chars[i + k] - u'0');
      b.Put(static_cast<std::uint32_t>(v), n == 3 ? 10 : n == 2 ? 7 : 4);
    }
  } else if (s.type == 2) {
    auto value = [](char16_t c) { return static_cast<int>(std::strchr(kAlnum, static_cast<char>(c)) - kAlnum); };
    for (std::size_t i = 0; i < s.chars.size(); i += 2) {
      if (i + 1 < s.chars.size()) {
        b.Put(static_cast<std::uint32_t>(45 * value(s.chars[i]) + value(s.chars[i + 1])), 11);
      } else {
        b.Put(static_cast<std::uint32_t>(value(s.chars[i])), 6);
      }
    }
  } else {
    for (std::uint8_t byte : s.bytes) b.Put(byte, 8);
  }
}

// Packs bits into codewords, the last one completed with zeros.
std::vector<std::uint8_t> PackBits(const std::vector<std::uint8_t>& bits) {
  std::vector<std::uint8_t> out((bits.size() + 7) / 8, 0);
  for (std::size_t i = 0; i < bits.size(); ++i) {
    if (bits[i]) out[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
  }
  return out;
}

// A square module grid with function marks.
struct Grid {
  int n;
  std::vector<std::uint8_t> m;
  explicit Grid(int size) : n(size), m(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0) {}
  std::uint8_t& At(int row, int col) { return m[static_cast<std::size_t>(row) * static_cast<std::size_t>(n) + col]; }
  bool Dark(int row, int col) const { return m[static_cast<std::size_t>(row) * static_cast<std::size_t>(n) + col] & kDark; }
  void SetFunction(int row, int col, bool dark) { At(row, col) = static_cast<std::uint8_t>(kFunction | (dark ? kDark : 0)); }
  bool IsFunction(int row, int col) const {
    return m[static_cast<std::size_t>(row) * static_cast<std::size_t>(n) + col] & kFunction;
  }
};

void DrawFinder(Grid& g, int row, int col) {
  // The 7x7 finder with its light separator, clipped to the symbol.
  for (int dr = -4; dr <= 4; ++dr) {
    for (int dc = -4; dc <= 4; ++dc) {
      const int r = row + dr, c = col + dc;
      if (r < 0 || c < 0 || r >= g.n || c >= g.n) continue;
      const int d = std::max(std::abs(dr), std::abs(dc));
      g.SetFunction(r, c, d != 2 && d != 4);
    }
  }
}

void DrawAlignment(Grid& g, int row, int col) {
  for (int dr = -2; dr <= 2; ++dr) {
    for (int dc = -2; dc <= 2; ++dc) g.SetFunction(row + dr, col + dc, std::max(std::abs(dr), std::abs(dc)) != 1);
  }
}

// 15-bit format word: 5 data bits, 10 BCH bits, masked.
int FormatWord(int data, int xorMask) {
  int rem = data;
  for (int i = 0; i < 10; ++i) rem = (rem << 1) ^ ((rem >> 9) * 0x537);
  return ((data << 10) | rem) ^ xorMask;
}

void DrawQrFormat(Grid& g, int level, int mask) {
  const int bits = FormatWord(kQrLevelBits[level] << 3 | mask, 0x5412);
  auto bit = [bits](int i) { return ((bits >> i) & 1) != 0; };
  const int n = g.n;
  for (int i = 0; i <= 5; ++i) g.SetFunction(i, 8, bit(i));
  g.SetFunction(7, 8, bit(6));
  g.SetFunction(8, 8, bit(7));
  g.SetFunction(8, 7, bit(8));
  for (int i = 9; i < 15; ++i) g.SetFunction(8, 14 - i, bit(i));
  for (int i = 0; i < 8; ++i) g.SetFunction(8, n - 1 - i, bit(i));
  for (int i = 8; i < 15; ++i) g.SetFunction(n - 15 + i, 8, bit(i));
  g.SetFunction(n - 8, 8, true);  // the dark module
}

void DrawQrVersion(Grid& g, int version) {
  if (version < 7) return;
  int rem = version;
  for (int i = 0; i < 12; ++i) rem = (rem << 1) ^ ((rem >> 11) * 0x1F25);
  const long bits = static_cast<long>(version) << 12 | rem;
  for (int i = 0; i < 18; ++i) {
    const bool dark = ((bits >> i) & 1) != 0;
    const int a = g.n - 11 + i % 3, b = i / 3;
    g.SetFunction(b, a, dark);
    g.SetFunction(a, b, dark);
  }
}

// Places codeword bits in the two-column zigzag from the bottom-right corner.
// `lastBits` is the length of the final data codeword's bit run (Micro QR M1 and
// M3 end their data with a 4-bit codeword at `shortIndex`).
void PlaceCodewords(Grid& g, const std::vector<std::uint8_t>& codewords, int leftmost, int skipColumn,
                    std::size_t shortIndex) {
  std::vector<std::uint8_t> bits;
  for (std::size_t k = 0; k < codewords.size(); ++k) {
    const int count = k == shortIndex ? 4 : 8;
    for (int i = 0; i < count; ++i) bits.push_back(static_cast<std::uint8_t>((codewords[k] >> (7 - i)) & 1));
  }
  std::size_t at = 0;
  const int n = g.n;
  bool upward = true;
  for (int right = n - 1; right >= leftmost; right -= 2) {
    if (right == skipColumn) --right;
    for (int vert = 0; vert < n; ++vert) {
      const int row = upward ? n - 1 - vert : vert;
      for (int j = 0; j < 2; ++j) {
        const int col = right - j;
        if (col < 0 || g.IsFunction(row, col)) continue;
        if (at < bits.size() && bits[at]) g.At(row, col) |= kDark;
        ++at;
      }
    }
    upward = !upward;
  }
}

bool QrMaskHolds(int mask, int i, int j) {
  switch (mask) {
    case 0: return (i + j) % 2 == 0;
    case 1: return i % 2 == 0;
    case 2: return j % 3 == 0;
    case 3: return (i + j) % 3 == 0;
    case 4: return (i / 2 + j / 3) % 2 == 0;
    case 5: return (i * j) % 2 + (i * j) % 3 == 0;
    case 6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    default: return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
  }
}

void ApplyMask(Grid& g, int qrMask) {
  for (int i = 0; i < g.n; ++i) {
    for (int j = 0; j < g.n; ++j) {
      if (!g.IsFunction(i, j) && QrMaskHolds(qrMask, i, j)) g.At(i, j) ^= kDark;
    }
  }
}

long QrPenalty(const Grid& g) {
  const int n = g.n;
  long score = 0;
  auto line = [&](bool rowsFirst, int a, int b) { return rowsFirst ? g.Dark(a, b) : g.Dark(b, a); };
  for (int dir = 0; dir < 2; ++dir) {
    const bool byRow = dir == 0;
    for (int a = 0; a < n; ++a) {
      int run = 1;
      for (int b = 1; b <= n; ++b) {
        if (b < n && line(byRow, a, b) == line(byRow, a, b - 1)) {
          ++run;
        } else {
          if (run >= 5) score += run - 2;
          run = 1;
        }
      }
      static const bool kFinder[7] = {true, false, true, true, true, false, true};
      for (int s = 0; s + 7 <= n;) {
        bool match = true;
        for (int k = 0; k < 7 && match; ++k) match = line(byRow, a, s + k) == kFinder[k];
        if (match) {
          bool lightBefore = s >= 4;
          for (int k = 1; k <= 4 && lightBefore; ++k) lightBefore = !line(byRow, a, s - k);
          bool lightAfter = false;
          if (!lightBefore && s + 11 < n) {
            lightAfter = true;
            for (int k = 7; k < 11 && lightAfter; ++k) lightAfter = !line(byRow, a, s + k);
          }
          if (lightBefore || lightAfter) {
            score += 40;
            s += 8;
            continue;
          }
        }
        ++s;
      }
    }
  }
  int dark = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      if (g.Dark(i, j)) ++dark;
      if (i + 1 < n && j + 1 < n) {
        const bool c = g.Dark(i, j);
        if (g.Dark(i + 1, j) == c && g.Dark(i, j + 1) == c && g.Dark(i + 1, j + 1) == c) score += 3;
      }
    }
  }
  const double percent = 100.0 * dark / (static_cast<double>(n) * n);
  score += 10 * static_cast<long>(std::fabs(percent - 50.0) / 5.0);
  return score;
}

std::vector<std::uint8_t> ToMatrix(const Grid& g) {
  std::vector<std::uint8_t> out(g.m.size());
  for (std::size_t i = 0; i < g.m.size(); ++i) out[i] = g.m[i] & kDark;
  return out;
}

// ---- Micro QR tables ------------------------------------------------------------------------
// Data bits by version M1..M4 and level L, M, Q (0: not defined).
const int kMicroDataBits[4][3] = {{20, 0, 0}, {40, 32, 0}, {84, 68, 0}, {128, 112, 80}};
const int kMicroTotalCodewords[4] = {5, 10, 17, 24};
// Symbol numbers of the format information by version and level.
const int kMicroSymbolNumber[4][3] = {{0, -1, -1}, {1, 2, -1}, {3, 4, -1}, {5, 6, 7}};

int MicroCountBits(int version, int type) {
  switch (type) {
    case 1: return version + 2;
    case 2: return version >= 2 ? version + 1 : 0;
    default: return version >= 3 ? version + 1 : 0;
  }
}

int MicroCapacity(int version, int level, int type) {
  const int bits = kMicroDataBits[version - 1][level];
  const int countBits = MicroCountBits(version, type);
  if (bits == 0 || countBits == 0) return 0;
  const int room = bits - (version - 1) - countBits;
  int n = 0;
  while (DataBits(type, n + 1) <= room && n + 1 < (1 << countBits)) ++n;
  return n;
}

int QrCountBits(int version, int type) {
  const int band = version <= 9 ? 0 : version <= 26 ? 1 : 2;
  if (type == 1) return 10 + 2 * band;
  if (type == 2) return 9 + 2 * band;
  return band == 0 ? 8 : 16;
}

int QrCapacityOf(int version, int level, int type) {
  const int room = QrDataCodewords(version, level) * 8 - 4 - QrCountBits(version, type);
  if (type == 1) return room / 10 * 3 + (room % 10 >= 7 ? 2 : room % 10 >= 4 ? 1 : 0);
  if (type == 2) return room / 11 * 2 + (room % 11 >= 6 ? 1 : 0);
  return room / 8;
}
}  // namespace

bool CGeBarcode::EncodeQr() {
  if (correctionLevel > 3) correctionLevel = 0;
  const int level = static_cast<int>(correctionLevel);
  const QrSegment seg = MakeSegment(text);
  dataType = static_cast<std::uint64_t>(seg.type);
  int v = 1;
  while (v <= 40 && QrCapacityOf(v, level, seg.type) < seg.Count()) ++v;
  if (v > 40) {
    status = gx::kBarcodeTooLong;
    return false;
  }
  version = static_cast<std::uint64_t>(v);
  const int n = 4 * v + 17;
  columns = rows = n;

  const int dataCodewords = QrDataCodewords(v, level);
  const int capacityBits = dataCodewords * 8;
  BitStream b;
  b.Put(static_cast<std::uint32_t>(seg.type), 4);
  b.Put(static_cast<std::uint32_t>(seg.Count()), QrCountBits(v, seg.type));
  PutData(b, seg);
  const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(capacityBits), b.bits.size() + 4);
  b.bits.resize(length, 0);
  unusedBits = static_cast<std::uint64_t>(capacityBits) - length;
  std::vector<std::uint8_t> data = PackBits(b.bits);
  padCodewords = static_cast<std::uint64_t>(dataCodewords) - data.size();
  for (std::uint8_t pad = 236; data.size() < static_cast<std::size_t>(dataCodewords); pad ^= 236 ^ 17) data.push_back(pad);

  // Blocks: the short ones first, the long ones hold one more data codeword.
  const int blocks = kQrBlocks[level][v];
  const int ec = kQrEcPerBlock[level][v];
  const int total = QrTotalCodewords(v);
  const int longBlocks = total % blocks;
  const int shortData = total / blocks - ec;
  std::vector<std::vector<std::uint8_t>> dataBlocks, ecBlocks;
  std::size_t at = 0;
  for (int i = 0; i < blocks; ++i) {
    const std::size_t len = static_cast<std::size_t>(shortData + (i >= blocks - longBlocks ? 1 : 0));
    dataBlocks.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(at),
                            data.begin() + static_cast<std::ptrdiff_t>(at + len));
    ecBlocks.push_back(gx::RsEncode(data.data() + at, len, ec, 285, 0));
    at += len;
  }
  std::vector<std::uint8_t> codewords;
  for (int k = 0; k <= shortData; ++k) {
    for (const auto& blk : dataBlocks) {
      if (static_cast<std::size_t>(k) < blk.size()) codewords.push_back(blk[static_cast<std::size_t>(k)]);
    }
  }
  for (int k = 0; k < ec; ++k) {
    for (const auto& blk : ecBlocks) codewords.push_back(blk[static_cast<std::size_t>(k)]);
  }

  Grid g(n);
  DrawFinder(g, 3, 3);
  DrawFinder(g, 3, n - 4);
  DrawFinder(g, n - 4, 3);
  // Alignment patterns go in before the timing lines: those that sit on a timing
  // line agree with it module for module, and only the finder corners skip one.
  const std::vector<int> centres = QrAlignmentCentres(v);
  for (int r : centres) {
    for (int c : centres) {
      if (!g.IsFunction(r, c)) DrawAlignment(g, r, c);
    }
  }
  for (int i = 8; i < n - 8; ++i) {
    g.SetFunction(6, i, i % 2 == 0);
    g.SetFunction(i, 6, i % 2 == 0);
  }
  DrawQrVersion(g, v);
  DrawQrFormat(g, level, 0);  // reserves the format areas
  PlaceCodewords(g, codewords, 1, 6, static_cast<std::size_t>(-1));

  int chosen = 0;
  if (forcedMask >= 0 && forcedMask <= 7) {
    chosen = static_cast<int>(forcedMask);
  } else {
    long best = -1;
    for (int m = 0; m < 8; ++m) {
      Grid trial = g;
      DrawQrFormat(trial, level, m);
      ApplyMask(trial, m);
      const long p = QrPenalty(trial);
      if (best < 0 || p < best) {
        best = p;
        chosen = m;
      }
    }
  }
  mask = static_cast<std::uint64_t>(chosen);
  DrawQrFormat(g, level, chosen);
  ApplyMask(g, chosen);
  moduleSize = (width - 2 * quietZone) / n;
  height = width;
  return AddMatrixOutlines(ToMatrix(g), n, n, 8);
}

bool CGeBarcode::EncodeMicroQr() {
  if (correctionLevel == 3) correctionLevel = 2;
  if (correctionLevel > 3) correctionLevel = 0;
  const QrSegment seg = MakeSegment(text);
  dataType = static_cast<std::uint64_t>(seg.type);
  int v = 0;
  for (;;) {
    const int level = static_cast<int>(correctionLevel);
    for (int m = 1; m <= 4 && v == 0; ++m) {
      const int cap = MicroCapacity(m, level, seg.type);
      if (cap > 0 && cap >= seg.Count()) v = m;
    }
    if (v != 0) break;
    if (correctionLevel == 0) {
      status = gx::kBarcodeTooLong;
      return false;
    }
    --correctionLevel;
  }
  const int level = static_cast<int>(correctionLevel);
  version = static_cast<std::uint64_t>(v);
  const int n = 2 * v + 9;
  columns = rows = n;

  const int capacityBits = kMicroDataBits[v - 1][level];
  BitStream b;
  const int modeValue = seg.type == 1 ? 0 : seg.type == 2 ? 1 : 2;
  b.Put(static_cast<std::uint32_t>(modeValue), v - 1);
  b.Put(static_cast<std::uint32_t>(seg.Count()), MicroCountBits(v, seg.type));
  PutData(b, seg);
  const std::size_t length =
      std::min<std::size_t>(static_cast<std::size_t>(capacityBits), b.bits.size() + static_cast<std::size_t>(2 * v + 1));
  b.bits.resize(length, 0);
  unusedBits = static_cast<std::uint64_t>(capacityBits) - length;
  // Whole codewords up to the capacity; M1 and M3 end with a 4-bit codeword.
  const bool shortLast = capacityBits % 8 == 4;
  const std::size_t dataCodewords = static_cast<std::size_t>((capacityBits + 7) / 8);
  std::size_t padded = std::min<std::size_t>((length + 7) / 8 * 8, static_cast<std::size_t>(capacityBits));
  b.bits.resize(padded, 0);
  std::vector<std::uint8_t> data = PackBits(b.bits);
  padCodewords = dataCodewords - data.size();
  for (std::uint8_t pad = 236; data.size() < dataCodewords; pad ^= 236 ^ 17) {
    const bool last4 = shortLast && data.size() + 1 == dataCodewords;
    data.push_back(last4 ? 0 : pad);
  }
  if (shortLast) data.back() &= 0xF0;
  const int ec = kMicroTotalCodewords[v - 1] - static_cast<int>(dataCodewords);
  std::vector<std::uint8_t> codewords = data;
  const std::vector<std::uint8_t> check = gx::RsEncode(data.data(), data.size(), ec, 285, 0);
  codewords.insert(codewords.end(), check.begin(), check.end());

  Grid g(n);
  DrawFinder(g, 3, 3);
  for (int i = 8; i < n; ++i) {
    g.SetFunction(0, i, i % 2 == 0);
    g.SetFunction(i, 0, i % 2 == 0);
  }
  const int symbol = kMicroSymbolNumber[v - 1][level];
  auto drawFormat = [&](Grid& target, int m) {
    const int bits = FormatWord(symbol << 2 | m, 0x4445);
    for (int i = 0; i < 8; ++i) target.SetFunction(8, 1 + i, ((bits >> (14 - i)) & 1) != 0);
    for (int i = 0; i < 7; ++i) target.SetFunction(7 - i, 8, ((bits >> (6 - i)) & 1) != 0);
  };
  drawFormat(g, 0);
  PlaceCodewords(g, codewords, 1, -1, shortLast ? dataCodewords - 1 : static_cast<std::size_t>(-1));

  static const int kMicroMasks[4] = {1, 4, 6, 7};
  int chosen = 0;
  long best = -1;
  for (int m = 0; m < 4; ++m) {
    Grid trial = g;
    drawFormat(trial, m);
    ApplyMask(trial, kMicroMasks[m]);
    long sum1 = 0, sum2 = 0;
    for (int i = 1; i < n; ++i) {
      sum1 += trial.Dark(i, n - 1);
      sum2 += trial.Dark(n - 1, i);
    }
    const long score = sum1 <= sum2 ? 16 * sum1 + sum2 : 16 * sum2 + sum1;
    if (score > best) {
      best = score;
      chosen = m;
    }
  }
  mask = static_cast<std::uint64_t>(chosen);
  drawFormat(g, chosen);
  ApplyMask(g, kMicroMasks[chosen]);
  moduleSize = (width - 2 * quietZone) / n;
  height = width;
  return AddMatrixOutlines(ToMatrix(g), n, n, 2);
}

int QrCharacterCapacity(int version, int level, int dataType) {
  if (version < 1 || version > 40 || level < 0 || level > 3) return 0;
  return QrCapacityOf(version, level, dataType);
}
