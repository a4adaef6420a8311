// The linear symbologies: Code 39, Code 93, Code 128, EAN-13, EAN-8 and
// Interleaved 2 of 5, drawn as clockwise bar rectangles in the local 1D frame.
#include <algorithm>
#include <cstring>

#include "engine/barcode/barcode.h"

namespace {
// Code 39: nine elements (bar first), a 1 marks a wide one. Values 0..42 and the
// start/stop character last.
const char kCode39Chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
const char* const kCode39Patterns[44] = {
    "000110100", "100100001", "001100001", "101100000", "000110001", "100110000", "001110000", "000100101",
    "100100100", "001100100", "100001001", "001001001", "101001000", "000011001", "100011000", "001011000",
    "000001101", "100001100", "001001100", "000011100", "100000011", "001000011", "101000010", "000010011",
    "100010010", "001010010", "000000111", "100000110", "001000110", "000010110", "110000001", "011000001",
    "111000000", "010010001", "110010000", "011010000", "010000101", "110000100", "011000100", "010101000",
    "010100010", "010001010", "000101010", "010010100"};

// Code 93: six element widths per value; 47 is the start/stop character.
const char* const kCode93Patterns[48] = {
    "131112", "111213", "111312", "111411", "121113", "121212", "121311", "111114", "131211", "141111",
    "211113", "211212", "211311", "221112", "221211", "231111", "112113", "112212", "112311", "122112",
    "132111", "111123", "111222", "111321", "121122", "131121", "212112", "212211", "211122", "211221",
    "221121", "222111", "112122", "112221", "122121", "123111", "121131", "311112", "311211", "321111",
    "112131", "113121", "211131", "121221", "312111", "311121", "122211", "111141"};

// Code 128: six element widths per value 0..105, then the stop pattern.
const char* const kCode128Patterns[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

// EAN digit codes as seven modules, 1 dark: L (left, odd parity), G (left, even
// parity) and R (right).
const char* const kEanL[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                               "0110001", "0101111", "0111011", "0110111", "0001011"};
const char* const kEanG[10] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                               "0111001", "0000101", "0010001", "0001001", "0010111"};
const char* const kEanR[10] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                               "1001110", "1010000", "1000100", "1001000", "1110100"};
// Parity of digits 2..7 of EAN-13 by the first digit, 1 for G.
const char* const kEanParity[10] = {"000000", "001011", "001101", "001110", "010011",
                                    "011001", "011100", "010101", "010110", "011010"};

// Interleaved 2 of 5: five elements per digit, 1 wide.
const char* const kItfPatterns[10] = {"00110", "10001", "01001", "11000", "00101",
                                      "10100", "01100", "00011", "10010", "01010"};

void AddPattern(std::vector<double>& widths, const char* digits) {
  for (const char* p = digits; *p; ++p) widths.push_back(*p - '0');
}

bool IsLinearDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Full-ASCII form of a character as Code 93 values; false above 127.
bool Code93Values(char16_t c, std::vector<int>& out) {
  constexpr int kDollar = 43, kPercent = 44, kSlash = 45, kPlus = 46;
  auto letter = [](int shift, char l) { return std::pair<int, int>{shift, 10 + (l - 'A')}; };
  const char* direct = std::strchr(kCode39Chars, static_cast<char>(c));
  if (c > 127) return false;
  if (c != 0 && direct) {
    out.push_back(static_cast<int>(direct - kCode39Chars));
    return true;
  }
  std::pair<int, int> v;
  if (c == 0) {
    v = letter(kPercent, 'U');
  } else if (c <= 26) {
    v = letter(kDollar, static_cast<char>('A' + c - 1));
  } else if (c <= 31) {
    v = letter(kPercent, static_cast<char>('A' + c - 27));
  } else if (c <= 58) {
    v = letter(kSlash, static_cast<char>('A' + c - 33));  // ! to , and : (Z)
  } else if (c <= 63) {
    v = letter(kPercent, static_cast<char>('F' + c - 59));
  } else if (c == 64) {
    v = letter(kPercent, 'V');
  } else if (c <= 95) {
    v = letter(kPercent, static_cast<char>('K' + c - 91));
  } else if (c == 96) {
    v = letter(kPercent, 'W');
  } else if (c <= 122) {
    v = letter(kPlus, static_cast<char>('A' + c - 97));
  } else {
    v = letter(kPercent, static_cast<char>('P' + c - 123));
  }
  out.push_back(v.first);
  out.push_back(v.second);
  return true;
}
}  // namespace

void CGeBarcode::AddBar(double left, double right, double bottom, double top) {
  fresh_.push_back({{left, top}, {right, top}, {right, bottom}, {left, bottom}});
  ++columns;
}

double CGeBarcode::DrawElements(const std::vector<double>& widths, double x, double bottom) {
  for (std::size_t i = 0; i < widths.size(); ++i) {
    const double w = widths[i] * moduleSize;
    if (i % 2 == 0) AddBar(x, x + w, bottom, height);
    x += w;
  }
  return x;
}

void CGeBarcode::InvertBars() {
  // Each bar becomes the space to its left; one more piece reaches to the box's
  // right edge, so the quiet zones print too.
  if (fresh_.empty()) return;
  double previousRight = 0.0;
  for (BarcodeOutline& bar : fresh_) {
    const double left = bar[0].x, right = bar[1].x;
    bar[0].x = bar[3].x = previousRight;
    bar[1].x = bar[2].x = left;
    previousRight = right;
  }
  const BarcodeOutline& last = fresh_.back();
  const double top = last[0].y, bottom = last[3].y;
  fresh_.push_back({{previousRight, top}, {width, top}, {width, bottom}, {previousRight, bottom}});
}

bool CGeBarcode::EncodeCode39() {
  std::vector<int> values;
  auto valueOf = [](char16_t c) -> int {
    if (c == 0 || c > 127) return -1;
    const char* p = std::strchr(kCode39Chars, static_cast<char>(c));
    return p ? static_cast<int>(p - kCode39Chars) : -1;
  };
  checkCharacter = 0;
  int check = -1;
  if (addChecksum) {
    int sum = 0;
    for (char16_t c : text) {
      const int v = valueOf(c);
      if (v < 0) return false;
      sum += v;
    }
    check = sum % 43;
    checkCharacter = static_cast<char16_t>(kCode39Chars[check]);
  }
  const std::size_t n = text.size() + (check >= 0 ? 1 : 0);
  const double units = (3 * ratio + 6) * static_cast<double>(n + 2) + 1.1 * static_cast<double>(n + 1);
  moduleSize = (width - 2 * quietZone) / units;
  double x = quietZone;
  auto draw = [&](int value) {
    std::vector<double> widths;
    for (const char* p = kCode39Patterns[value]; *p; ++p) widths.push_back(*p == '1' ? ratio : 1.0);
    x = DrawElements(widths, x, 0.0) + 1.1 * moduleSize;
  };
  draw(43);
  for (char16_t c : text) {
    const int v = valueOf(c);
    if (v < 0) return false;
    draw(v);
  }
  if (check >= 0) draw(check);
  draw(43);
  if (invert) InvertBars();
  return true;
}

bool CGeBarcode::EncodeCode93() {
  std::vector<int> values;
  for (char16_t c : text) {
    if (c > 127) return false;
  }
  for (char16_t c : text) {
    if (values.size() >= 100) break;
    Code93Values(c, values);
  }
  auto weighted = [](const std::vector<int>& v, int limit) {
    int sum = 0, weight = 1;
    for (auto it = v.rbegin(); it != v.rend(); ++it) {
      sum += *it * weight;
      weight = weight == limit ? 1 : weight + 1;
    }
    return sum % 47;
  };
  values.push_back(weighted(values, 20));
  values.push_back(weighted(values, 15));
  std::vector<double> widths;
  AddPattern(widths, kCode93Patterns[47]);
  for (int v : values) AddPattern(widths, kCode93Patterns[v]);
  AddPattern(widths, kCode93Patterns[47]);
  widths.push_back(1);  // termination bar
  double total = 0;
  for (double w : widths) total += w;
  moduleSize = (width - 2 * quietZone) / total;
  DrawElements(widths, quietZone, 0.0);
  if (invert) InvertBars();
  return true;
}

bool CGeBarcode::EncodeCode128() {
  const bool allDigits = std::all_of(text.begin(), text.end(), IsLinearDigit);
  std::vector<int> values;
  constexpr std::size_t kMaxSymbols = 166;
  if (allDigits) {
    values.push_back(105);
    std::size_t i = 0;
    for (; i + 1 < text.size() && values.size() <= kMaxSymbols; i += 2)
      values.push_back((text[i] - u'0') * 10 + (text[i + 1] - u'0'));
    if (i < text.size() && values.size() + 1 <= kMaxSymbols) {
      values.push_back(101);  // Code A for the odd last digit
      values.push_back(text[i] - 32);
    }
  } else {
    for (char16_t c : text) {
      if (c < 32 || c > 127) return false;
    }
    values.push_back(104);
    for (std::size_t i = 0; i < text.size() && values.size() <= kMaxSymbols; ++i) values.push_back(text[i] - 32);
  }
  int sum = values[0];
  for (std::size_t i = 1; i < values.size(); ++i) sum += static_cast<int>(i) * values[i];
  values.push_back(sum % 103);
  std::vector<double> widths;
  for (int v : values) AddPattern(widths, kCode128Patterns[v]);
  AddPattern(widths, kCode128Patterns[106]);
  double total = 0;
  for (double w : widths) total += w;
  moduleSize = (width - 2 * quietZone) / total;
  DrawElements(widths, quietZone, 0.0);
  if (invert) InvertBars();
  return true;
}

bool CGeBarcode::EncodeEan(bool ean13) {
  const std::size_t dataDigits = ean13 ? 12 : 7;
  for (std::size_t i = 0; i < std::min(text.size(), dataDigits); ++i) {
    if (!IsLinearDigit(text[i])) return false;
  }
  std::u16string digits = text.substr(0, std::min(text.size(), dataDigits));
  digits.resize(dataDigits, u'0');
  int sum = 0;
  for (std::size_t i = 0; i < dataDigits; ++i) {
    // EAN-13 weights 1, 3 from the first digit; EAN-8 weights 3, 1.
    const bool three = ean13 ? (i % 2 == 1) : (i % 2 == 0);
    sum += (digits[i] - u'0') * (three ? 3 : 1);
  }
  digits.push_back(static_cast<char16_t>(u'0' + (10 - sum % 10) % 10));
  text = digits;
  textLength = text.size();

  // The symbol as a module string, with the guard modules marked.
  std::string modules, guard;
  auto add = [&](const char* m, bool isGuard) {
    modules += m;
    guard.append(std::strlen(m), isGuard ? 'g' : '.');
  };
  add("101", true);
  const std::size_t half = ean13 ? 6 : 4;
  const std::size_t first = ean13 ? 1 : 0;
  for (std::size_t i = 0; i < half; ++i) {
    const int d = digits[first + i] - u'0';
    const bool g = ean13 && kEanParity[digits[0] - u'0'][i] == '1';
    add(g ? kEanG[d] : kEanL[d], false);
  }
  add("01010", true);
  for (std::size_t i = 0; i < half; ++i) add(kEanR[digits[first + half + i] - u'0'], false);
  add("101", true);

  moduleSize = (width - 2 * quietZone) / static_cast<double>(modules.size());
  const double guardBottom = (invert || guardExtension <= 0.0) ? 0.0 : -guardExtension;
  std::vector<double> guardEdges;  // left and right edge of each guard bar
  for (std::size_t i = 0; i < modules.size();) {
    if (modules[i] != '1') {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < modules.size() && modules[j] == '1') ++j;
    const double left = quietZone + static_cast<double>(i) * moduleSize;
    const double right = quietZone + static_cast<double>(j) * moduleSize;
    const bool isGuard = guard[i] == 'g';
    AddBar(left, right, isGuard ? guardBottom : 0.0, height);
    if (isGuard) {
      guardEdges.push_back(left);
      guardEdges.push_back(right);
    }
    i = j;
  }
  // Guard bars in order: start (2), centre (2), end (2).
  double* slots = ean13 ? ean13Slots : ean8Slots;
  if (guardEdges.size() == 12) {
    slots[0] = guardEdges[3];
    slots[1] = guardEdges[4];
    slots[2] = guardEdges[7];
    slots[3] = guardEdges[8];
  }
  return true;
}

bool CGeBarcode::EncodeItf() {
  if (text.size() < 2 || text.size() > 29) return false;
  std::u16string digits = text;
  if (digits.size() % 2 == 1) digits.insert(digits.begin(), u'0');
  int sum = 0;
  for (std::size_t i = 0; i + 1 < digits.size(); ++i) {
    if (!IsLinearDigit(digits[i])) return false;
    sum += (digits[i] - u'0') * (i % 2 == 0 ? 3 : 1);
  }
  digits.back() = static_cast<char16_t>(u'0' + (10 - sum % 10) % 10);
  text = digits;
  textLength = text.size();

  std::vector<double> widths = {1, 1, 1, 1};
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const char* bars = kItfPatterns[digits[i] - u'0'];
    const char* spaces = kItfPatterns[digits[i + 1] - u'0'];
    for (int k = 0; k < 5; ++k) {
      widths.push_back(bars[k] == '1' ? ratio : 1.0);
      widths.push_back(spaces[k] == '1' ? ratio : 1.0);
    }
  }
  widths.push_back(ratio);
  widths.push_back(1);
  widths.push_back(1);
  double total = 0;
  for (double w : widths) total += w;
  moduleSize = (width - 2 * quietZone) / total;
  DrawElements(widths, quietZone, 0.0);
  return true;
}
