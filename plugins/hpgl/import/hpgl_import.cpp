/*
 * Reads a plot byte by byte, cuts it into two-letter commands with their parameter text, and turns
 * the drawing commands into engine entities as they arrive. ReadCommand finds a mnemonic and
 * ReadParams collects the text after it; Dispatch then acts on the two. Coordinates decoded by
 * Numbers or Encoded move the pen and fill points_, the stroke buffer that the drawing methods
 * share. A pen-down stroke opens its polyline at the third point, while shorter strokes wait for a
 * pen-up to become a point or a line. Choosing a pen ends the stroke first, so each colour keeps
 * its own entities.
 */
#include "plugins/hpgl/import/hpgl_import.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "plugins/color_layers.h"
#include "plugins/import_file.h"
#include "shared/util/qv_str.h"
#include "platform/core/text.h"

namespace {

// Millimetres per plotter unit: PD4000,0 from the origin ends at x = 4000 * 0.025 = 100.
constexpr double kPlotterMm = 0.025;
constexpr size_t kCommandMax = 128000;
// AddStrokePoint starts a new polyline at this many buffered points; the slightly larger capacity
// below only limits what PA may append.
constexpr size_t kStrokeRestart = 64000;
constexpr size_t kStrokeCapacity = 64008;
constexpr size_t kRecentMax = 40;
constexpr size_t kParamItemMax = 500;

// Every HP-GL/2 mnemonic; only a few draw, the others just end the command before them.
constexpr const char* kHpglMnemonics[] = {
    "CO", "DF", "IN", "IP", "IR", "IW", "PG", "RO", "RP", "SC", "AA", "AR", "AT", "CI", "PA", "PD", "PE", "PR",
    "PU", "RT", "EA", "EP", "ER", "EW", "FP", "PM", "RA", "RR", "WG", "AC", "FT", "LA", "LT", "PW", "RF", "SM",
    "SP", "UL", "WU", "AD", "CF", "CP", "DI", "DR", "DT", "DV", "ES", "LB", "LO", "SA", "SD", "SI", "SL", "SR",
    "SS", "TD", "BP", "CT", "DL", "EC", "FR", "MC", "MG", "MT", "NR", "OE", "OH", "OI", "OP", "OS", "PS", "QL",
    "ST", "VS", "CR", "NP", "PC", "SV", "TR", "FI", "FN", "SB", "DC", "DP", "OD", "BR", "BZ", "PP", "LM"};

// Matches capitals only, so "pu0,0" is never taken for a command.
bool IsHpglMnemonic(char a, char b) {
  if (a < 'A' || a > 'Z' || b < 'A' || b > 'Z') return false;
  for (const char* m : kHpglMnemonics)
    if (m[0] == a && m[1] == b) return true;
  return false;
}

// Red sits in the lowest byte, as SelectPen unpacks it: 0xFF0000 for pen 2 gives red 0, green 0,
// blue 255.
constexpr std::array<int32_t, 9> kStartPens = {0x000000, 0xFF0000, 0x0000FF, 0x00FF00, 0xFF00FF,
                                               0x00FFFF, 0xFFFF00, 0x989898, 0x000000};

struct HpglPoint {
  double x, y;
};

// Serves one file: Run does not reset the pen, stroke or reading state, so another file needs
// another importer. The FILE is borrowed and must stay open until Run returns.
class HpglImporter {
 public:
  HpglImporter(std::FILE* file, GXHANDLE drawing) : file_(file), drawing_(drawing) {
    for (int i = 0; i < 256; ++i) pens_[i] = i < 9 ? kStartPens[i] : 0x808080;
    points_.reserve(1024);
  }

  void Run() {
    gxPropPutInt(drawing_, 3031, 0x323232);
    gxPropPutInt(drawing_, 3033, 0xFFFFFF);
    gxPropPutInt(drawing_, 3035, 0x96DCDC);
    gxPropPutInt(drawing_, 3063, 1);
    gxPropPutInt(drawing_, 3065, -3);
    gxPropPutInt(drawing_, 3066, 350);
    block_ = gxPropGetHandle(drawing_, 3151);
    if (block_ == nullptr) block_ = gxDrwGetFirstObject(drawing_, 10);
    layers_.Reset(drawing_);
    std::string mnemonic, params;
    while (ReadCommand(mnemonic, params)) {
      Dispatch(mnemonic, params);
      // The letters of a finished command must not pair up with the next byte, nor stand in front
      // of a bare coordinate pair.
      recent_.clear();
    }
    // Draws a stroke still buffered when reading stops, whether at the end of the file or at an
    // oversized command.
    FinishStroke();
  }

 private:
  // ---- Reading ---------------------------------------------------------------------

  int Get() { return std::getc(file_); }

  // ESC % ... : the universal exit enters the job header; 0A/1A and 0B/1B switch PCL.
  void ReadEscape() {
    const int c = Get();
    if (c != '%') return;
    std::string text;
    // The sequence ends at its first letter, so "%-12345X" leaves "-12345X" in text; the 16-byte
    // limit stops a sequence that has no letter.
    for (int d = Get(); d != EOF && text.size() < 16; d = Get()) {
      text.push_back(static_cast<char>(d));
      if ((d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z')) break;
    }
    if (text == "-12345X")
      jobHeader_ = true;
    else if (text == "0A" || text == "1A")
      pcl_ = true;
    else if (text == "0B" || text == "1B")
      pcl_ = false;
  }

  // Skips job-header lines up to "@PJL ENTER LANGUAGE=HPGL2"; false at the end of
  // the file.
  bool SkipJobHeader() {
    while (jobHeader_) {
      std::string line;
      int c;
      while ((c = Get()) != EOF && c != '\n')
        if (line.size() < 1028) line.push_back(static_cast<char>(c));
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("@PJL", 0) == 0 && line.substr(4) == " ENTER LANGUAGE=HPGL2") jobHeader_ = false;
      // A last line without a newline may still be the ENTER line, so the end of the file counts
      // as failure only while the header is open.
      if (c == EOF && jobHeader_) return false;
    }
    return true;
  }

  bool OnlyPdParameters(const std::string& text) const {
    for (char ch : text)
      if (!((ch >= '0' && ch <= '9') || ch == '+' || ch == '-' || ch == ',' || ch == ' ')) return false;
    return true;
  }

  bool ReadCommand(std::string& mnemonic, std::string& params) {
    params.clear();
    // ReadParams has already consumed both letters of this command while looking for the end of
    // the one before, so only its parameters are left to read.
    if (!pending_.empty()) {
      mnemonic = pending_;
      pending_.clear();
      return ReadParams(mnemonic, params);
    }
    for (;;) {
      if (jobHeader_ && !SkipJobHeader()) return false;
      const int c = Get();
      if (c == EOF) return false;
      if (c == 27) {
        ReadEscape();
        continue;
      }
      if (c < 32) continue;
      if (pcl_) continue;
      recent_.push_back(static_cast<char>(c));
      if (recent_.size() > kRecentMax) recent_.erase(0, 1);
      if (recent_.size() >= 2 && IsHpglMnemonic(recent_[recent_.size() - 2], static_cast<char>(c))) {
        mnemonic.assign(recent_, recent_.size() - 2, 2);
        return ReadParams(mnemonic, params);
      }
      if (c == ';') {
        const std::string bare = recent_.substr(0, recent_.size() - 1);
        // With the pen down, a bare pair continues the stroke: in "PD100,100;200,200;" the second
        // pair is handed on as another PD.
        if (penDown_ && OnlyPdParameters(bare)) {
          mnemonic = "PD";
          params = bare;
          return true;
        }
        recent_.clear();
      }
    }
  }

  // Ends a command at ';', at an escape or at the next mnemonic. False drops the command and stops
  // the import, so "PD40" cut off by the end of the file draws nothing.
  bool ReadParams(const std::string& mnemonic, std::string& params) {
    const bool encoded = mnemonic == "PE";
    for (;;) {
      const int c = Get();
      if (c == EOF) return false;
      if (c == ';') return true;
      if (c == 27) {
        // The escape still decides what follows (PCL, or back to HP-GL/2).
        std::ungetc(c, file_);
        pcl_ = true;
        return true;
      }
      if (c < 32) continue;
      // Commands may follow each other without ';'. In "PU0,0PD40,0" the D completes "PD", so the
      // P is taken back out of the parameters and the pair waits in pending_. PE data is exempt
      // because its encoded numbers contain letters.
      if (!encoded && !params.empty() && IsHpglMnemonic(params.back(), static_cast<char>(c))) {
        pending_ = {params.back(), static_cast<char>(c)};
        params.pop_back();
        return true;
      }
      params.push_back(static_cast<char>(c));
      if (params.size() + 2 >= kCommandMax) return false;
    }
  }

  // Numbers separated by spaces or commas; an empty item between commas reads 0.
  static std::vector<double> Numbers(const std::string& text, bool& cut) {
    std::vector<double> out;
    cut = false;
    size_t i = 0;
    while (i < text.size()) {
      while (i < text.size() && text[i] == ' ') ++i;
      if (i >= text.size()) break;
      size_t j = i;
      while (j < text.size() && text[j] != ',' && text[j] != ' ') ++j;
      if (j - i > kParamItemMax) {
        cut = true;
        break;
      }
      const std::string item = text.substr(i, j - i);
      // For "1,,2" this yields 1, 0, 2; a comma at the very end adds no item.
      out.push_back(item.empty() ? 0.0 : platform::StrtodC(item.c_str(), nullptr));
      while (j < text.size() && text[j] == ' ') ++j;
      if (j < text.size() && text[j] == ',') ++j;
      i = j;
    }
    return out;
  }

  // ---- Drawing ---------------------------------------------------------------------

  void Place(GXHANDLE e) const { layers_.Place(e); }

  // Strokes of one or two points become entities only here. With three or more, pline_ normally
  // holds them already and just needs closing; the third branch builds the polyline whole when
  // points added by PA kept AddStrokePoint from opening one.
  void FinishStroke() {
    if (points_.size() == 1) {
      Place(gxBlockAddPoint(block_, points_[0].x, points_[0].y));
    } else if (points_.size() == 2) {
      Place(gxBlockAddLine(block_, points_[0].x, points_[0].y, points_[1].x, points_[1].y));
    } else if (points_.size() >= 3 && pline_ == nullptr) {
      GXHANDLE p = gxBlockAddPolyline(block_, 0, 0, 0);
      for (const HpglPoint& q : points_) gxPlineAddVer(p, nullptr, q.x, q.y);
      gxPlineEnd(p);
      Place(p);
    }
    points_.clear();
    EndPolyline();
    penDown_ = false;
  }

  void EndPolyline() {
    if (pline_) gxPlineEnd(pline_);
    pline_ = nullptr;
  }

  // Adds the pen position to the stroke; false when the stroke was restarted because
  // its buffer is full (the caller then stops reading its pairs).
  bool AddStrokePoint() {
    if (points_.size() >= kStrokeRestart) {
      EndPolyline();
      // Repeating the last point joins the two polylines without a gap. The buffer then holds two
      // points, so the next one opens the new polyline.
      const HpglPoint last = points_.back();
      points_ = {last, {penX_, penY_}};
      return false;
    }
    // The start is added only if the pen really moved: from 0,0, "PD0,0,40,0" buffers 0,0 once and
    // ends as a line, not as a three-point polyline.
    if (points_.empty() && (penX_ != startX_ || penY_ != startY_)) points_.push_back({startX_, startY_});
    points_.push_back({penX_, penY_});
    if (points_.size() == 3 && pline_ == nullptr) {
      pline_ = gxBlockAddPolyline(block_, 0, 0, 0);
      for (const HpglPoint& q : points_) gxPlineAddVer(pline_, nullptr, q.x, q.y);
      Place(pline_);
    } else if (points_.size() > 3 && pline_) {
      gxPlineAddVer(pline_, nullptr, penX_, penY_);
    }
    return true;
  }

  void SelectPen(int n) {
    // Must come before the layer changes, or the buffered points would land on the new pen's
    // layer. It also happens for a pen number out of range, which then keeps the current layer.
    if (!points_.empty()) FinishStroke();
    if (n < 1 || n > 256) return;
    const int32_t c = pens_[static_cast<size_t>(n - 1)];
    layers_.Select(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  }

  void Dispatch(const std::string& m, const std::string& params) {
    bool cut = false;
    if (m == "PU") {
      const std::vector<double> v = Numbers(params, cut);
      if (v.size() >= 2) {
        penX_ = v[0] * kPlotterMm;
        penY_ = v[1] * kPlotterMm;
      }
      FinishStroke();
    } else if (m == "PA") {
      const std::vector<double> v = Numbers(params, cut);
      if (v.size() >= 2) {
        penX_ = v[0] * kPlotterMm;
        penY_ = v[1] * kPlotterMm;
        if (points_.size() < kStrokeCapacity) points_.push_back({penX_, penY_});
      }
    } else if (m == "PD") {
      const std::vector<double> v = Numbers(params, cut);
      // A stroke in progress keeps its start; only an empty buffer takes the pen position before
      // this command moves it.
      if (points_.empty()) {
        startX_ = penX_;
        startY_ = penY_;
      }
      for (size_t i = 0; i < v.size(); ++i) {
        if (i % 2 == 0) {
          penX_ = v[i] * kPlotterMm;
        } else {
          penY_ = v[i] * kPlotterMm;
          if (!AddStrokePoint()) break;
        }
      }
      penDown_ = true;
    } else if (m == "CI") {
      const std::vector<double> v = Numbers(params, cut);
      EndPolyline();
      if (!v.empty()) Place(gxBlockAddCircle(block_, penX_, penY_, v[0] * kPlotterMm, 0));
      points_.clear();
      penDown_ = false;
    } else if (m == "SP") {
      const std::vector<double> v = Numbers(params, cut);
      SelectPen(v.empty() ? 0 : std::atoi(params.c_str()));
    } else if (m == "PC") {
      PenColor(params);
    } else if (m == "PE") {
      Encoded(params);
    }
  }

  // Pen alone restores the start colour, for pens 1 to 8; pen with three components from 0 to 255
  // sets a new one. The table alone changes, so a pen in use shows its new colour only after the
  // next SP.
  void PenColor(const std::string& params) {
    std::vector<int> v;
    for (size_t i = 0; i <= params.size();) {
      size_t j = params.find_first_of(", ", i);
      if (j == std::string::npos) j = params.size();
      if (j > i) v.push_back(std::atoi(params.substr(i, j - i).c_str()));
      i = j + 1;
    }
    if (v.empty() || v[0] < 1 || v[0] > 256) return;
    const size_t pen = static_cast<size_t>(v[0] - 1);
    if (v.size() == 1) {
      if (pen < 8) pens_[pen] = kStartPens[pen];
      return;
    }
    if (v.size() < 4) return;
    for (int k = 1; k <= 3; ++k)
      if (v[k] < 0 || v[k] > 255) return;
    pens_[pen] = v[1] | (v[2] << 8) | (v[3] << 16);
  }

  void EncodedPair(double x, double y, bool absolute, bool penUp) {
    // Recorded before the move, because AddStrokePoint compares the new position with it and may
    // put it in front.
    if (points_.empty()) {
      startX_ = penX_;
      startY_ = penY_;
    }
    if (absolute) {
      penX_ = x;
      penY_ = y;
    } else {
      penX_ += x;
      penY_ += y;
    }
    if (!penUp) {
      AddStrokePoint();
      return;
    }
    if (points_.size() == 1)
      Place(gxBlockAddPoint(block_, points_[0].x, points_[0].y));
    else if (points_.size() == 2)
      Place(gxBlockAddLine(block_, points_[0].x, points_[0].y, points_[1].x, points_[1].y));
    points_.clear();
    EndPolyline();
  }

  // Digits are least significant first, and a byte from finalFrom up ends the number. In "7=GeGe",
  // G is 71 - 63 = 8 and e is 101 - 95 = 6, so the value is 8 + 6 * 32 = 200; halved it is 100
  // units, or 2.5 mm, for x and again for y.
  void Encoded(const std::string& params) {
    EndPolyline();
    points_.clear();
    size_t i = 0;
    const bool sevenBit = !params.empty() && params[0] == '7';
    if (sevenBit) i = 1;
    const long base = sevenBit ? 32 : 64;
    const int finalFrom = sevenBit ? 95 : 191;
    long value = 0, weight = 1;
    int digits = 0;
    bool penNext = false, upNext = false, absNext = false, haveX = false;
    double x = 0;
    for (; i < params.size(); ++i) {
      const int c = static_cast<unsigned char>(params[i]);
      if (c < 63) {
        if (c == ':') penNext = true;
        if (c == '<') upNext = true;
        if (c == '=') absNext = true;
        continue;
      }
      const bool final = c >= finalFrom;
      const long digit = final ? c - finalFrom : c - 63;
      // Caps the value at five digits; further ones are consumed without effect, so the number
      // still ends at its final byte.
      if (digits < 5) {
        value += digit * weight;
        weight *= base;
      }
      ++digits;
      if (!final) continue;
      // The lowest bit is the sign and the rest the magnitude: 200 gives 100, 201 gives -100.
      const long n = (value & 1) ? -(value >> 1) : (value >> 1);
      value = 0;
      weight = 1;
      digits = 0;
      if (penNext) {
        penNext = false;
        SelectPen(static_cast<int>(n < 0 ? -n : n));
        continue;
      }
      if (!haveX) {
        x = static_cast<double>(n) * kPlotterMm;
        haveX = true;
        continue;
      }
      haveX = false;
      EncodedPair(x, static_cast<double>(n) * kPlotterMm, absNext, upNext);
      // Both flags hold for one pair only; the next is relative and pen-down unless marked again.
      absNext = upNext = false;
    }
  }

  std::FILE* file_;
  GXHANDLE drawing_;
  GXHANDLE block_ = nullptr;
  ImportColorLayers layers_;
  std::array<int32_t, 256> pens_{};
  std::vector<HpglPoint> points_;
  GXHANDLE pline_ = nullptr;
  double penX_ = 0, penY_ = 0, startX_ = 0, startY_ = 0;
  bool penDown_ = false;
  bool pcl_ = false;
  bool jobHeader_ = false;
  std::string recent_;
  std::string pending_;
};

}  // namespace

// True means that the file was opened and the drawing emptied, even if Run stopped early at a
// truncated or oversized command. The importer is a temporary, gone before the file closes.
bool HpglImportFile(const char16_t* path, GXHANDLE drawing, std::string* error) {
  ImportFilePtr file = OpenImportFile(path, drawing, error);
  if (!file) return false;
  HpglImporter(file.get(), drawing).Run();
  return true;
}
