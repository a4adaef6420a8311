#include "plugins/ai/import/ai_import.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugins/color_layers.h"
#include "plugins/import_file.h"
#include "shared/util/qv_str.h"
#include "platform/core/text.h"

namespace {

constexpr double kPointMm = 0.352777778;
constexpr size_t kAiLineMax = 2048;
constexpr size_t kAiWordMax = 512;

// The text of a pattern name: ANSI bytes of the code page CP936, as Illustrator writes
// them on a Chinese system. A newer tool may write UTF-8; bytes that are UTF-8 and
// cannot be GBK are taken as UTF-8, any others as GBK (a bad sequence as U+FFFD).
std::u16string AiNameText(const std::string& bytes) {
  if (std::optional<std::u16string> gbk = platform::CodePageToUtf16(bytes, "CP936")) return *gbk;
  if (std::optional<std::u16string> utf8 = platform::Utf8ToUtf16(bytes)) return *utf8;
  return platform::CodePageToUtf16Lossy(bytes, "CP936");
}

struct AiPoint {
  double x, y;
};

class AiImporter {
 public:
  AiImporter(std::FILE* file, GXHANDLE drawing) : file_(file), drawing_(drawing) {}

  void Run() {
    model_ = gxDrwGetFirstObject(drawing_, 10);
    target_ = model_;
    layers_.Reset(drawing_);
    std::string line;
    while (ReadLine(line)) {
      const std::vector<std::string> words = Split(line);
      if (words.empty()) continue;
      const std::string& op = words.back();
      if (op.size() == 1)
        Operator(op[0], words);
      else if (op.size() == 2 && (op[0] == 'X' || op[0] == 'x') && (op[1] == 'A' || op[1] == 'a'))
        ColorRgb(words);
    }
  }

 private:
  // The next data line; comments are acted on here. False at the end of the file or
  // at a line too long to be one.
  bool ReadLine(std::string& out) {
    for (;;) {
      std::string raw;
      int c;
      bool ended = false;
      while ((c = std::getc(file_)) != EOF) {
        if (c == '\r' || c == '\n') {
          ended = true;
          break;
        }
        raw.push_back(static_cast<char>(c));
        if (raw.size() >= kAiLineMax) return false;
      }
      if (!ended && raw.empty()) return false;
      const size_t start = raw.find_first_not_of(' ');
      const std::string line = start == std::string::npos ? std::string() : raw.substr(start);
      if (line.rfind("%AI5_Begin_NonPrinting", 0) == 0) {
        nonPrinting_ = true;
        continue;
      }
      if (line.rfind("%AI5_End_NonPrinting", 0) == 0) {
        nonPrinting_ = false;
        continue;
      }
      if (nonPrinting_) continue;
      if (!line.empty() && line[0] == '%') {
        Comment(line);
        continue;
      }
      out = line;
      return true;
    }
  }

  void Comment(const std::string& line) {
    if (line.rfind("%AI5_BeginLayer", 0) == 0 || line.rfind("%AI3_EndPattern", 0) == 0) {
      target_ = model_;
    } else if (line.compare(0, 17, "%AI3_BeginPattern") == 0 && line.size() > 18) {
      const std::string rest = line.substr(18);
      const size_t open = rest.find('(');
      const size_t close = open == std::string::npos ? open : rest.find(')', open + 1);
      if (close == std::string::npos) return;
      std::string name;
      for (size_t i = open + 1; i < close; ++i)
        if (rest[i] != '(') name.push_back(rest[i]);
      // The limit counts the characters of the name as text, not its bytes.
      const std::u16string text = AiNameText(name);
      if (text.size() > 253) return;
      if (GXHANDLE block = gxDrwAddBlock(drawing_, text.c_str(), 0, 0)) target_ = block;
    }
  }

  static std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (char ch : line) {
      if (static_cast<unsigned char>(ch) <= 32) {
        if (!word.empty()) words.push_back(word);
        word.clear();
      } else if (word.size() < kAiWordMax) {
        word.push_back(ch);
      }
    }
    if (!word.empty()) words.push_back(word);
    return words;
  }

  // The n operands before the operator, in order; false when one is missing or no number.
  static bool Operands(const std::vector<std::string>& words, size_t n, std::vector<double>& out) {
    out.assign(n, 0.0);
    if (words.size() < n + 1) return false;
    for (size_t i = 0; i < n; ++i)
      if (!AiParseNumber(words[words.size() - 1 - n + i].substr(0, 124), out[i])) return false;
    return true;
  }

  void Operator(char op, const std::vector<std::string>& words) {
    std::vector<double> v;
    auto pt = [&](size_t i) { return AiPoint{v[i] * kPointMm, v[i + 1] * kPointMm}; };
    switch (op) {
      case 'm':
        if (!Operands(words, 2, v)) return Lost();
        path_ = {pt(0)};
        closed_ = false;
        state_ = 0;
        cur_ = pt(0);
        start_ = pt(0);
        break;
      case 'l':
      case 'L': {
        if (!Operands(words, 2, v)) return Lost();
        const AiPoint p = pt(0);
        if (std::fabs(p.x - cur_.x) <= 0.001 && std::fabs(p.y - cur_.y) <= 0.001) return;
        if (state_ == 2) Paint();
        state_ = 1;
        path_.push_back(p);
        cur_ = p;
        break;
      }
      case 'c':
      case 'C':
        if (!Operands(words, 6, v)) return Lost();
        Curve(pt(0), pt(2), pt(4));
        break;
      case 'v':
      case 'V':
        if (!Operands(words, 4, v)) return Lost();
        Curve(cur_, pt(0), pt(2));
        break;
      case 'y':
      case 'Y':
        if (!Operands(words, 4, v)) return Lost();
        Curve(pt(0), pt(2), pt(2));
        break;
      case 'b':
      case 'f':
      case 'n':
      case 's':
        ClosePath();
        Paint();
        break;
      case 'B':
      case 'F':
      case 'N':
      case 'S': Paint(); break;
      case 'K': {
        if (!Operands(words, 4, v)) return;
        auto part = [&](double a) {
          return static_cast<int>(255.0 * (1.0 - std::min(1.0, ColorUnit(a) + ColorUnit(v[3]))));
        };
        layers_.Select(part(v[0]), part(v[1]), part(v[2]));
        break;
      }
      default: break;
    }
  }

  void ColorRgb(const std::vector<std::string>& words) {
    std::vector<double> v;
    if (!Operands(words, 3, v)) return;
    layers_.Select(static_cast<int>(255.0 * ColorUnit(v[0])), static_cast<int>(255.0 * ColorUnit(v[1])),
                   static_cast<int>(255.0 * ColorUnit(v[2])));
  }

  // A colour operand within 0..1, as the format defines it; a value outside (or no
  // number) is taken as the nearest end, so it cannot overflow the scaled channel.
  static double ColorUnit(double a) { return a > 0.0 ? (a < 1.0 ? a : 1.0) : 0.0; }

  void Lost() { cur_ = {0, 0}; }

  void Curve(const AiPoint& a, const AiPoint& b, const AiPoint& e) {
    if (state_ == 1) Paint();
    state_ = 2;
    path_.push_back(a);
    path_.push_back(b);
    path_.push_back(e);
    cur_ = e;
  }

  // The lower-case paint operators close the path first: back to where it was
  // begun, with a straight segment when it ends elsewhere.
  void ClosePath() {
    if (state_ == 0 || path_.empty()) return;
    const AiPoint last = path_.back();
    if (std::fabs(last.x - start_.x) <= 1e-7 && std::fabs(last.y - start_.y) <= 1e-7) return;
    if (state_ == 2) {
      // A Bezier span with its control points on its ends is the straight segment.
      path_.push_back(last);
      path_.push_back(start_);
      path_.push_back(start_);
      cur_ = start_;
      return;
    }
    const AiPoint first = path_.front();
    if (std::fabs(first.x - start_.x) <= 1e-7 && std::fabs(first.y - start_.y) <= 1e-7) {
      closed_ = true;
    } else {
      path_.push_back(start_);
      cur_ = start_;
    }
  }

  void Paint() {
    if (path_.size() >= 2 && state_ != 0) {
      int fit = 7;
      if (state_ == 1) {
        fit = 0;
        if (!closed_ && std::fabs(path_.front().x - path_.back().x) <= 1e-7 &&
            std::fabs(path_.front().y - path_.back().y) <= 1e-7) {
          path_.pop_back();
          closed_ = true;
        }
      }
      GXHANDLE p = gxBlockAddPolyline(target_, fit, state_ == 1 && closed_ ? 1 : 0, 0);
      if (p) {
        for (const AiPoint& q : path_) gxPlineAddVer(p, nullptr, q.x, q.y);
        gxPlineEnd(p);
        layers_.Place(p);
      }
    }
    path_ = {cur_};
    closed_ = false;
    state_ = 0;
  }

  std::FILE* file_;
  GXHANDLE drawing_;
  GXHANDLE model_ = nullptr;
  GXHANDLE target_ = nullptr;
  ImportColorLayers layers_;
  std::vector<AiPoint> path_;
  bool closed_ = false;
  int state_ = 0;
  AiPoint cur_{0, 0};
  AiPoint start_{0, 0};  // where the current path was begun
  bool nonPrinting_ = false;
};

}  // namespace

bool AiParseNumber(const std::string& word, double& value) {
  value = 0.0;
  std::string text;
  bool point = false;
  const size_t n = std::min<size_t>(word.size(), 32);
  for (size_t i = 0; i < n; ++i) {
    const char c = word[i];
    if (text.size() >= 30) return false;
    if (c == '-') {
      if (!text.empty()) return false;
      text.push_back('-');
    } else if (c == '+') {
      if (!text.empty()) return false;
    } else if (c == ',' || c == '.') {
      if (point) return false;
      point = true;
      text.push_back('.');
    } else if (c >= '0' && c <= '9') {
      text.push_back(c);
    }
  }
  if (text.empty()) return false;
  value = platform::StrtodC(text.c_str(), nullptr);
  return true;
}

bool AiImportFile(const char16_t* path, GXHANDLE drawing, std::string* error) {
  ImportFilePtr file = OpenImportFile(path, drawing, error);
  if (!file) return false;
  AiImporter(file.get(), drawing).Run();
  return true;
}
