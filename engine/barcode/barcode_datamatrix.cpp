// Data Matrix (ECC 200), square and rectangular sizes: one encodation for the
// whole text (the shortest of ASCII, C40, TEXT and EDIFACT, or Base256 for text
// beyond ASCII), Reed-Solomon blocks, the standard module placement and the
// finder and clock tracks of each data region.
#include <algorithm>
#include <optional>

#include "engine/barcode/barcode.h"
#include "engine/barcode/reed_solomon.h"
#include "platform/core/text.h"

namespace {
// In each row, rows equals regionsV * (regionRows + 2), and columns follow the same rule; the 2 is
// the finder and clock border of a region, as in 32 = 2 * (14 + 2). Codeword counts are totals for
// the symbol, and both divide evenly by blocks, which the interleaving in EncodeDataMatrix relies
// on.
struct DmSize {
  int rows, cols;  // symbol
  int regionRows, regionCols;  // one data region
  int regionsV, regionsH;
  int dataCodewords, ecCodewords, blocks;
};

// Rows must stay in ascending order of dataCodewords, because FirstHolding takes the first one
// that fits. The index plus one is the version number, so inserting a row renumbers the sizes
// after it.
const DmSize kSquare[] = {
    {10, 10, 8, 8, 1, 1, 3, 5, 1},          {12, 12, 10, 10, 1, 1, 5, 7, 1},
    {14, 14, 12, 12, 1, 1, 8, 10, 1},       {16, 16, 14, 14, 1, 1, 12, 12, 1},
    {18, 18, 16, 16, 1, 1, 18, 14, 1},      {20, 20, 18, 18, 1, 1, 22, 18, 1},
    {22, 22, 20, 20, 1, 1, 30, 20, 1},      {24, 24, 22, 22, 1, 1, 36, 24, 1},
    {26, 26, 24, 24, 1, 1, 44, 28, 1},      {32, 32, 14, 14, 2, 2, 62, 36, 1},
    {36, 36, 16, 16, 2, 2, 86, 42, 1},      {40, 40, 18, 18, 2, 2, 114, 48, 1},
    {44, 44, 20, 20, 2, 2, 144, 56, 1},     {48, 48, 22, 22, 2, 2, 174, 68, 1},
    {52, 52, 24, 24, 2, 2, 204, 84, 2},     {64, 64, 14, 14, 4, 4, 280, 112, 2},
    {72, 72, 16, 16, 4, 4, 368, 144, 4},    {80, 80, 18, 18, 4, 4, 456, 192, 4},
    {88, 88, 20, 20, 4, 4, 576, 224, 4},    {96, 96, 22, 22, 4, 4, 696, 272, 4},
    {104, 104, 24, 24, 4, 4, 816, 336, 6},  {120, 120, 18, 18, 6, 6, 1050, 408, 6},
    {132, 132, 20, 20, 6, 6, 1304, 496, 8},
};
const DmSize kRect[] = {
    {8, 18, 6, 16, 1, 1, 5, 7, 1},    {8, 32, 6, 14, 1, 2, 10, 11, 1},  {12, 26, 10, 24, 1, 1, 16, 14, 1},
    {12, 36, 10, 16, 1, 2, 22, 18, 1}, {16, 36, 14, 16, 1, 2, 32, 24, 1}, {16, 48, 14, 22, 1, 2, 49, 28, 1},
};

struct SizeTable {
  const DmSize* rows;
  int count;
  // Index of the first size holding n data codewords, -1 when none does.
  int FirstHolding(std::size_t n) const {
    for (int i = 0; i < count; ++i) {
      if (static_cast<std::size_t>(rows[i].dataCodewords) >= n) return i;
    }
    return -1;
  }
  // Capacity of the first size holding n codewords, 0 when none does.
  std::size_t CapacityFor(std::size_t n) const {
    // The 0 for "nothing fits" makes a test such as CapacityFor(n) > n false, so callers that must
    // tell this case apart also ask FirstHolding.
    const int i = FirstHolding(n);
    return i < 0 ? 0 : static_cast<std::size_t>(rows[i].dataCodewords);
  }
};

SizeTable TableOf(bool rectangular) {
  return rectangular ? SizeTable{kRect, static_cast<int>(std::size(kRect))}
                     : SizeTable{kSquare, static_cast<int>(std::size(kSquare))};
}

constexpr std::uint8_t kUnlatch = 254;
bool IsDmDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// Valid for characters below 128 only, which EncodeDataMatrix makes sure of first; 'A' (65)
// becomes 66.
std::uint8_t AsciiCodeword(char16_t c) { return static_cast<std::uint8_t>(c + 1); }

std::vector<std::uint8_t> EncodeAscii(const std::u16string& text) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Two digits share one codeword, taken greedily from the left: "123" gives 142 for the pair
    // 12, then 52 for the single 3.
    if (IsDmDigit(text[i]) && i + 1 < text.size() && IsDmDigit(text[i + 1])) {
      out.push_back(static_cast<std::uint8_t>(130 + (text[i] - u'0') * 10 + (text[i + 1] - u'0')));
      ++i;
    } else {
      out.push_back(AsciiCodeword(text[i]));
    }
  }
  return out;
}

// C40 (textMode false) or TEXT values of a character; false when the tables do
// not hold it.
bool TripletValues(char16_t c, bool textMode, std::vector<int>& out) {
  if (c == u' ') {
    out.push_back(3);
  } else if (IsDmDigit(c)) {
    out.push_back(c - u'0' + 4);
  } else if (!textMode && c >= u'A' && c <= u'Z') {
    out.push_back(c - u'A' + 14);
  } else if (textMode && c >= u'a' && c <= u'z') {
    out.push_back(c - u'a' + 14);
  } else if (c >= 33 && c <= 47) {
    // Characters outside the basic set take two values, a shift and then an index. Shift 1 covers
    // punctuation in three joined ranges: '!' gives 1, 0, then ':' gives 1, 15 and '[' gives 1,
    // 22.
    out.insert(out.end(), {1, c - 33});
  } else if (c >= 58 && c <= 64) {
    out.insert(out.end(), {1, c - 58 + 15});
  } else if (c >= 91 && c <= 95) {
    out.insert(out.end(), {1, c - 91 + 22});
  } else if (c == 96 || (c >= 123 && c <= 126)) {
    out.insert(out.end(), {2, c - 96});
  } else if (textMode && c >= u'A' && c <= u'Z') {
    // Letters of the other case cost two values, which is why C40 suits capitals and TEXT suits
    // small letters: in TEXT 'A' gives 2, 1.
    out.insert(out.end(), {2, c - 64});
  } else if (!textMode && c >= u'a' && c <= u'z') {
    out.insert(out.end(), {2, c - 96});
  } else {
    return false;
  }
  return true;
}

// Packs three values of 0 to 39 into 16 bits. "AIM" in C40 is 14, 22, 26, so v = 23307 and the
// bytes are 91 and 11. The largest v is 64000, whose first byte is 250, so a triple can never
// start with the unlatch codeword 254.
void PutTriple(std::vector<std::uint8_t>& out, int a, int b, int c) {
  const int v = 1600 * a + 40 * b + c + 1;
  out.push_back(static_cast<std::uint8_t>(v / 256));
  out.push_back(static_cast<std::uint8_t>(v % 256));
}

// C40 or TEXT; nothing when a character is outside the tables.
std::optional<std::vector<std::uint8_t>> EncodeTriplets(const std::u16string& text, bool textMode,
                                                        const SizeTable& sizes) {
  std::vector<std::vector<int>> perChar(text.size());
  // prefix[i] is the number of values in the first i characters, so the cut below can fall only
  // between characters and never between a shift and its index.
  std::vector<std::size_t> prefix(text.size() + 1, 0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!TripletValues(text[i], textMode, perChar[i])) return std::nullopt;
    prefix[i + 1] = prefix[i] + perChar[i].size();
  }
  // The longest run of whole characters whose values fill whole triples; what
  // follows is the end of data.
  std::size_t k = text.size();
  while (prefix[k] % 3 != 0) --k;
  // The first codeword switches the reader from ASCII, its starting mode, to TEXT or C40.
  std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(textMode ? 239 : 230)};
  std::vector<int> values;
  for (std::size_t i = 0; i < k; ++i) values.insert(values.end(), perChar[i].begin(), perChar[i].end());
  for (std::size_t i = 0; i < values.size(); i += 3) PutTriple(out, values[i], values[i + 1], values[i + 2]);

  // The tail can hold more than two values: two small letters in C40 make four, and no cut after
  // the start gives a multiple of three.
  const std::size_t tailChars = text.size() - k;
  const std::size_t tailValues = prefix[text.size()] - prefix[k];
  // Codewords so far, always odd: one latch plus two for each triple.
  const std::size_t u = out.size();
  auto asciiTail = [&](bool unlatch) {
    if (unlatch) out.push_back(kUnlatch);
    for (std::size_t i = k; i < text.size(); ++i) out.push_back(AsciiCodeword(text[i]));
  };
  if (tailValues == 0) {
    // The unlatch goes in when the size that holds one codeword more leaves room
    // for it: without it a reader takes two or more codewords left in the symbol
    // as another triple; one left it reads as ASCII.
    const std::size_t cap = sizes.CapacityFor(u + 1);
    if (cap >= u + 2) out.push_back(kUnlatch);
  } else if (tailValues == 1) {
    // The last character goes out as ASCII. Ten capitals give u = 7, and the eighth codeword
    // exactly fills the 14 x 14 symbol, so the unlatch is left out; in a larger symbol it is
    // needed.
    asciiTail(sizes.CapacityFor(u + 1) > u + 1);
  } else if (tailValues == 2 && tailChars == 2) {
    // CapacityFor gives 0 when no size fits, so the second test keeps that case out of the branch
    // meant for an exact fit.
    if (sizes.CapacityFor(u + 2) > u + 2 || sizes.FirstHolding(u + 2) < 0) {
      asciiTail(true);
    } else {
      // Exactly two codewords are left, so the two values are completed with a 0 and no unlatch
      // follows. 71 capitals do this in the 16 x 48 rectangle: 1 + 46 + 2 = 49.
      PutTriple(out, perChar[k][0], perChar[k + 1][0], 0);
    }
  } else {
    asciiTail(true);
  }
  return out;
}

// EDIFACT; nothing when a character is outside 32 to 94.
std::optional<std::vector<std::uint8_t>> EncodeEdifact(const std::u16string& text, const SizeTable& sizes) {
  for (char16_t c : text) {
    // Keeping the low 6 bits is unambiguous in this range. The next character, 95, would become
    // 31, the value that ends EDIFACT.
    if (c < 32 || c > 94) return std::nullopt;
  }
  std::vector<std::uint8_t> out = {240};
  auto putValues = [&out](const std::vector<int>& v) {
    // Values of 6 bits, the last byte completed with zeros.
    std::uint32_t acc = 0;
    int bits = 0;
    for (int x : v) {
      // Four values fill three bytes: "ABCD" is 1, 2, 3, 4 and comes out as 4, 32, 196.
      acc = (acc << 6) | static_cast<std::uint32_t>(x & 0x3F);
      bits += 6;
      while (bits >= 8) {
        out.push_back(static_cast<std::uint8_t>(acc >> (bits - 8)));
        bits -= 8;
        acc &= (1u << bits) - 1;
      }
    }
    if (bits > 0) out.push_back(static_cast<std::uint8_t>(acc << (8 - bits)));
  };
  // Whole groups of four characters end on a byte boundary, so the tail can start afresh as ASCII
  // or as a new group.
  const std::size_t full = text.size() / 4 * 4;
  std::vector<int> groups;
  for (std::size_t i = 0; i < full; ++i) groups.push_back(text[i] & 0x3F);
  putValues(groups);
  const std::size_t f = out.size();
  const std::size_t k = text.size() - full;
  std::vector<int> tail;
  for (std::size_t i = full; i < text.size(); ++i) tail.push_back(text[i] & 0x3F);
  // A reader leaves EDIFACT by itself when no more than two codewords remain after
  // a whole group; then a short tail can follow as ASCII.
  const bool readerLeaves = sizes.FirstHolding(f + k) >= 0 && sizes.CapacityFor(f + k) <= f + 2;
  // With "ABCD" f is 4 and the smallest square that holds it has 5 codewords. Only one is left
  // over, so the reader leaves by itself and no end value is written.
  if (k == 0) {
    if (!readerLeaves) putValues({31});
  } else if (k <= 2 && readerLeaves) {
    for (std::size_t i = full; i < text.size(); ++i) out.push_back(AsciiCodeword(text[i]));
  } else {
    // The end value 31 travels in the same group as the tail: one character takes two bytes, and
    // two or three characters take three.
    tail.push_back(31);
    putValues(tail);
  }
  return out;
}

std::vector<std::uint8_t> EncodeBase256(const std::u16string& text) {
  const std::string utf8 = platform::Utf16ToUtf8(text).value_or(std::string());
  const std::size_t n = utf8.size();
  // An empty result is the failure signal; EncodeDataMatrix refuses the text when it gets one.
  if (n == 0 || n > 1555) return {};
  std::vector<std::uint8_t> out = {231};
  // The length counts UTF-8 bytes, not characters. From 250 up it takes two codewords: 300 gives
  // 250 and 50.
  if (n < 250) {
    out.push_back(static_cast<std::uint8_t>(n));
  } else {
    out.push_back(static_cast<std::uint8_t>(n / 250 + 249));
    out.push_back(static_cast<std::uint8_t>(n % 250));
  }
  out.insert(out.end(), utf8.begin(), utf8.end());
  // The length codewords are scrambled along with the bytes; only the latch at index 0 stays
  // plain.
  for (std::size_t i = 1; i < out.size(); ++i) {
    // Positions count from 1 over the whole symbol, which holds here because the latch is the
    // symbol's first codeword. At position 2 the offset is 298 % 255 + 1 = 44, so a length of 5 is
    // stored as 49.
    const int p = static_cast<int>(i) + 1;
    int v = out[i] + (149 * p % 255) + 1;
    if (v > 255) v -= 256;
    out[i] = static_cast<std::uint8_t>(v);
  }
  return out;
}

// ---- Module placement -----------------------------------------------------------------------
struct Placement {
  int nrow, ncol;
  // Per module: codeword index * 8 + bit (0 the most significant), -1 unset,
  // -2 fixed dark, -3 fixed light.
  std::vector<int> cell;
  Placement(int r, int c) : nrow(r), ncol(c), cell(static_cast<std::size_t>(r) * static_cast<std::size_t>(c), -1) {}
  int& At(int r, int c) { return cell[static_cast<std::size_t>(r) * static_cast<std::size_t>(ncol) + c]; }

  void Module(int r, int c, int cw, int bit) {
    // A module above the top edge wraps to the bottom with a sideways shift that depends on the
    // height: none for 8 rows, two to the left for 10. The row is wrapped first because this shift
    // can push the column below 0, which the next test then handles.
    if (r < 0) {
      r += nrow;
      c += 4 - ((nrow + 4) % 8);
    }
    if (c < 0) {
      c += ncol;
      r += 4 - ((ncol + 4) % 8);
    }
    At(r, c) = cw * 8 + bit;
  }
  // Places one codeword in its usual shape; (r, c) is the lower right module and takes the least
  // significant bit.
  void Utah(int r, int c, int cw) {
    Module(r - 2, c - 2, cw, 0);
    Module(r - 2, c - 1, cw, 1);
    Module(r - 1, c - 2, cw, 2);
    Module(r - 1, c - 1, cw, 3);
    Module(r - 1, c, cw, 4);
    Module(r, c - 2, cw, 5);
    Module(r, c - 1, cw, 6);
    Module(r, c, cw, 7);
  }
  // Negative spots count from the far edge, so {-1, 0} is the last row and first column. There is
  // no sideways shift here, unlike in Module.
  void Corner(const int (&spots)[8][2], int cw) {
    for (int i = 0; i < 8; ++i) {
      int r = spots[i][0], c = spots[i][1];
      if (r < 0) r += nrow;
      if (c < 0) c += ncol;
      At(r, c) = cw * 8 + i;
    }
  }
  // Sweeps the grid in diagonals, up to the right and then down to the left, and gives codewords
  // out in that order. The order of the tests and steps decides which codeword lands where, so any
  // change makes the symbol unreadable.
  void Run() {
    const int c1[8][2] = {{-1, 0}, {-1, 1}, {-1, 2}, {0, -2}, {0, -1}, {1, -1}, {2, -1}, {3, -1}};
    const int c2[8][2] = {{-3, 0}, {-2, 0}, {-1, 0}, {0, -4}, {0, -3}, {0, -2}, {0, -1}, {1, -1}};
    const int c3[8][2] = {{-3, 0}, {-2, 0}, {-1, 0}, {0, -2}, {0, -1}, {1, -1}, {2, -1}, {3, -1}};
    const int c4[8][2] = {{-1, 0}, {-1, -1}, {0, -3}, {0, -2}, {0, -1}, {1, -3}, {1, -2}, {1, -1}};
    int cw = 0, r = 4, c = 0;
    do {
      // The corner shapes must be set before the diagonal that starts here, so that the sweep
      // finds their modules taken and passes over them.
      if (r == nrow && c == 0) Corner(c1, cw++);
      if (r == nrow - 2 && c == 0 && ncol % 4) Corner(c2, cw++);
      if (r == nrow - 2 && c == 0 && ncol % 8 == 4) Corner(c3, cw++);
      if (r == nrow + 4 && c == 2 && !(ncol % 8)) Corner(c4, cw++);
      do {
        // A position already covered by an earlier shape is skipped and uses up no codeword.
        if (r < nrow && c >= 0 && At(r, c) == -1) Utah(r, c, cw++);
        r -= 2;
        c += 2;
      } while (r >= 0 && c < ncol);
      r += 1;
      c += 3;
      do {
        if (r >= 0 && c < ncol && At(r, c) == -1) Utah(r, c, cw++);
        r += 2;
        c -= 2;
      } while (r < nrow && c >= 0);
      r += 3;
      c += 1;
    } while (r < nrow || c < ncol);
    // Some grids have four modules more than the codewords fill: 10 x 10 has 100 modules, but 12
    // codewords need 96. The lower right 2 x 2 square then gets a fixed pattern.
    if (At(nrow - 1, ncol - 1) == -1) {
      At(nrow - 1, ncol - 1) = At(nrow - 2, ncol - 2) = -2;
      At(nrow - 1, ncol - 2) = At(nrow - 2, ncol - 1) = -3;
    }
  }
};
}  // namespace

bool DataMatrixSymbolSize(bool rectangular, std::uint64_t version, int& rows, int& columns) {
  const SizeTable t = TableOf(rectangular);
  // Versions count from 1 within the chosen table, as EncodeDataMatrix sets them; rows and columns
  // stay untouched on a refusal.
  if (version == 0 || version > static_cast<std::uint64_t>(t.count)) return false;
  rows = t.rows[version - 1].rows;
  columns = t.rows[version - 1].cols;
  return true;
}

// Works on the member text and leaves the chosen size, module size and padding figures in members.
// When the text is too long it returns before version, rows and columns are touched.
bool CGeBarcode::EncodeDataMatrix(bool rectangular, bool measureOnly) {
  const SizeTable sizes = TableOf(rectangular);
  std::vector<std::uint8_t> data;
  const bool wide = std::any_of(text.begin(), text.end(), [](char16_t c) { return c >= 128; });
  if (wide) {
    data = EncodeBase256(text);
    dataType = 1;
    if (data.empty()) {
      status = gx::kBarcodeTooLong;
      return false;
    }
  } else {
    // The shortest encodation wins, the earlier one on a tie.
    data = EncodeAscii(text);
    dataType = 2;
    const std::optional<std::vector<std::uint8_t>> others[3] = {
        EncodeTriplets(text, false, sizes), EncodeTriplets(text, true, sizes), EncodeEdifact(text, sizes)};
    for (int i = 0; i < 3; ++i) {
      if (others[i] && others[i]->size() < data.size()) {
        data = *others[i];
        // 3 stands for C40, 4 for TEXT and 5 for EDIFACT, following the order of the array; 1 is
        // Base256 and 2 is ASCII.
        dataType = static_cast<std::uint64_t>(3 + i);
      }
    }
  }
  const int row = sizes.FirstHolding(data.size());
  if (row < 0) {
    status = gx::kBarcodeTooLong;
    return false;
  }
  const DmSize& s = sizes.rows[row];
  version = static_cast<std::uint64_t>(row + 1);
  const std::size_t capacity = static_cast<std::size_t>(s.dataCodewords);
  // Must be taken before the pads are appended, since data then grows to the full capacity.
  padCodewords = capacity - data.size();
  unusedBits = 8 * padCodewords;
  columns = s.cols;
  rows = s.rows;
  moduleSize = (width - 2 * quietZone) / s.cols;
  if (rectangular) {
    // Modules are square, so the height follows from the width: width 52 with a quiet zone of 2
    // and 48 columns gives modules of 1, and 16 rows give a height of 20.
    height = s.rows * moduleSize + 2 * quietZone;
    if (measureOnly) return false;
  } else {
    height = width;
  }

  // Pads: 129, then 129 randomised by position.
  if (data.size() < capacity) data.push_back(129);
  while (data.size() < capacity) {
    // For the single codeword 66 in the smallest square, the plain 129 comes second; at position 3
    // v is 129 + 194 + 1 = 324, reduced to 70.
    const int p = static_cast<int>(data.size()) + 1;
    int v = 129 + (149 * p % 253) + 1;
    if (v > 254) v -= 254;
    data.push_back(static_cast<std::uint8_t>(v));
  }
  // Interleaved Reed-Solomon blocks.
  const int blocks = s.blocks;
  const int ecPerBlock = s.ecCodewords / blocks;
  std::vector<std::uint8_t> codewords(capacity + static_cast<std::size_t>(s.ecCodewords));
  std::copy(data.begin(), data.end(), codewords.begin());
  // Block b takes every codeword whose index leaves b when divided by blocks, and its check
  // codewords are spread the same way behind the data. The 52 x 52 size has two blocks of 102 data
  // and 42 check codewords.
  for (int b = 0; b < blocks; ++b) {
    std::vector<std::uint8_t> blockData;
    for (std::size_t k = static_cast<std::size_t>(b); k < capacity; k += static_cast<std::size_t>(blocks))
      blockData.push_back(data[k]);
    const std::vector<std::uint8_t> ec = gx::RsEncode(blockData.data(), blockData.size(), ecPerBlock, 301, 1);
    for (int k = 0; k < ecPerBlock; ++k)
      codewords[capacity + static_cast<std::size_t>(k * blocks + b)] = ec[static_cast<std::size_t>(k)];
  }

  // The placement runs over one grid made of all regions joined together, without their borders;
  // the borders are put back when modules are copied.
  const int mapRows = s.regionRows * s.regionsV, mapCols = s.regionCols * s.regionsH;
  Placement place(mapRows, mapCols);
  place.Run();
  std::vector<std::uint8_t> matrix(static_cast<std::size_t>(s.rows) * static_cast<std::size_t>(s.cols), 0);
  auto set = [&](int r, int c, bool dark) {
    matrix[static_cast<std::size_t>(r) * static_cast<std::size_t>(s.cols) + c] = dark ? 1 : 0;
  };
  for (int rv = 0; rv < s.regionsV; ++rv) {
    for (int rh = 0; rh < s.regionsH; ++rh) {
      const int top = rv * (s.regionRows + 2), left = rh * (s.regionCols + 2);
      const int h = s.regionRows + 2, w = s.regionCols + 2;
      // Region sizes are all even, so both clock tracks agree where they meet: the top right
      // corner is light and the lower right one dark.
      for (int c = 0; c < w; ++c) {
        set(top, left + c, c % 2 == 0);  // clock track on top
        set(top + h - 1, left + c, true);  // finder at the bottom
      }
      for (int r = 0; r < h; ++r) {
        set(top + r, left, true);  // finder on the left
        set(top + r, left + w - 1, (h - 1 - r) % 2 == 0);  // clock track on the right
      }
    }
  }
  for (int r = 0; r < mapRows; ++r) {
    for (int c = 0; c < mapCols; ++c) {
      const int v = place.At(r, c);
      bool dark = false;
      if (v >= 0) {
        // Undoes the packing of Placement: v = 13 is codeword 1, bit 5, hence a shift of 2.
        dark = (codewords[static_cast<std::size_t>(v / 8)] >> (7 - v % 8)) & 1;
      } else {
        dark = v == -2;
      }
      // Skips the borders between regions. With regions of 14 rows, grid row 13 goes to symbol row
      // 14 and grid row 14 to row 17; rows 15 and 16 are the finder and the clock track between
      // them.
      const int sr = r / s.regionRows * (s.regionRows + 2) + 1 + r % s.regionRows;
      const int sc = c / s.regionCols * (s.regionCols + 2) + 1 + c % s.regionCols;
      set(sr, sc, dark);
    }
  }
  return AddMatrixOutlines(matrix, s.cols, s.rows, 2);
}
