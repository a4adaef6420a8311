/*
 * Turns the text of a scan program into block records, and the drawing records into blocks and
 * contours. ScanProgramReader takes one line at a time and fills two records side by side, one for
 * drawing and one for processing, until a Finish line stores both. ScanJobBuilder then walks the
 * drawing records in order, as a small interpreter whose current point and current contour outlive
 * a record. The records must therefore be handed over in file order.
 */
#include "app/shell/core/scan_program.h"

#include <filesystem>

#include "app/shell/core/logger.h"
#include "app/shell/core/program_paths.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace {

bool Has(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The text from the seventh character on: the line's word and one separator skipped.
std::string_view AfterKeyword(std::string_view line) { return line.size() > 6 ? line.substr(6) : std::string_view(); }

// Four comma-separated numbers (x, y, width, height); false with fewer.
bool ParseFourNumbers(std::string_view text, double (&values)[4]) {
  // Empty pieces are dropped before counting, so "1,,2,3,4" still gives four numbers, while "50,0"
  // gives two and fails.
  const std::vector<std::string> parts = SplitAnyOf(text, ",");
  if (parts.size() < 4) return false;
  for (int i = 0; i < 4; ++i) values[i] = platform::ParseRealPrefix(parts[size_t(i)]);
  return true;
}

class ScanProgramReader {
 public:
  explicit ScanProgramReader(bool useOnTheFly) : fly_(useOnTheFly) {}

  void Line(std::string_view line) {
    if (Has(line, "Block")) BlockLine(line);
    else if (Has(line, "opengmbuf")) OpenBufferLine(line);
    else if (Has(line, "MTBUF")) ControllerLine(line);
    else if (Has(line, "$")) MotionLine(line);
    else if (Has(line, "Finish")) FinishLine();
  }

  // Holds only the blocks closed by a Finish line; lines after the last one are not in the result.
  TScanProgram Take() { return std::move(program_); }

 private:
  void BlockLine(std::string_view line) {
    const std::string_view rest = AfterKeyword(line);
    const size_t bar = rest.find('|');
    double v[4];
    // When this fails, current_ keeps the centre of the block before and the 40 x 40 size from
    // Reset.
    if (ParseFourNumbers(rest.substr(0, bar), v)) {
      current_.fCenterX = v[0];
      current_.fCenterY = v[1];
      current_.fWidth = v[2];
      current_.fHeight = v[3];
    } else {
      CLogger::GetInstance()->WriteLine(CLogger::WARNING, "Scan program: block line without four numbers: %.*s",
                                        int(line.size()), line.data());
    }
    if (fly_ && bar != std::string_view::npos) {
      for (std::string& field : SplitAnyOf(rest.substr(bar + 1), "|")) current_.flyFields.push_back(std::move(field));
    }
    // The processing record starts as a copy of the drawing record, so controller items collected
    // since the last Finish are replaced here.
    processing_ = current_;
  }

  void OpenBufferLine(std::string_view line) {
    const int number = platform::ParseIntPrefix(line);
    if (number < 0 || number >= TScanProgBlock::kBuffers) {
      CLogger::GetInstance()->WriteLine(CLogger::WARNING, "Scan program: no buffer %d (0 to 12); line skipped",
                                        number);
      return;
    }
    // The open buffer stays selected across Finish and after a skipped number, so motion lines go
    // on filling it until another valid line selects a new one. Opening a buffer again empties it.
    open_ = number;
    current_.buffers[size_t(open_)].clear();
  }

  void ControllerLine(std::string_view line) {
    // "MTBUF FG1|G95|M42=1||" gives FG1 to fgCommands and G85D1, G86 and M42=1 to
    // controllerCommands.
    for (std::string& piece : SplitAnyOf(AfterKeyword(line), "|")) {
      if (Has(piece, "FG")) {
        processing_.fgCommands.push_back(std::move(piece));
      } else if (Has(piece, "G95")) {
        // The board takes the feed mode as these two commands.
        processing_.controllerCommands.push_back("G85D1");
        processing_.controllerCommands.push_back("G86");
      } else {
        processing_.controllerCommands.push_back(std::move(piece));
      }
    }
  }

  void MotionLine(std::string_view line) {
    // The processing record takes the whole line, always in buffer 0; only the drawing record is
    // sorted by the open buffer.
    processing_.buffers[0].emplace_back(line);
    static constexpr std::string_view kMotion[] = {"M1D", "M2D", "G01", "G02", "G03", "G81", "M3D", "M4D"};
    for (std::string& piece : SplitAnyOf(line, "|")) {
      bool motion = false;
      for (std::string_view m : kMotion) motion = motion || Has(piece, m);
      // Pieces without one of these codes, such as a lone "$" or "G00X9", are left out of the
      // drawing.
      if (!motion) continue;
      // A drill cycle is shown as a jump: the builder draws no line to it.
      current_.buffers[size_t(open_)].push_back(Has(piece, "G81") ? std::string("M2D") : std::move(piece));
    }
  }

  void FinishLine() {
    program_.drawing.push_back(current_);
    program_.processing.push_back(processing_);
    current_.Reset();
    processing_.Reset();
  }

  bool fly_;
  TScanProgram program_;
  TScanProgBlock current_;
  TScanProgBlock processing_;
  int open_ = 0;
};

// The number after the first `letter` of a motion item; nullopt-like flag when absent.
bool ItemNumber(std::string_view item, char letter, double& value) {
  // When the letter is absent, value is left untouched and the caller's starting value stands.
  const size_t at = item.find(letter);
  if (at == std::string_view::npos) return false;
  value = platform::ParseRealPrefix(item.substr(at + 1));
  return true;
}

// Replays the motion items as a pen would move. Neither point_ nor current_ is reset between
// buffers or records, so a buffer without its own M1 or M3 continues the contour begun earlier.
class ScanJobBuilder {
 public:
  explicit ScanJobBuilder(bool useOnTheFly) : fly_(useOnTheFly) {}

  void Record(const TScanProgBlock& record) {
    if (fly_) {
      for (const std::string& field : record.flyFields) {
        double v[4];
        if (ParseFourNumbers(field, v)) {
          AddBlock(v[0], v[1], v[2], v[3]);
        } else {
          CLogger::GetInstance()->WriteLine(CLogger::WARNING, "Scan program: fly field without four numbers: %s",
                                            field.c_str());
        }
      }
    } else {
      AddBlock(record.fCenterX, record.fCenterY, record.fWidth, record.fHeight);
    }
    // The block has to exist before its items are replayed, since new contours are assigned to the
    // last block. A pending jump does not pass from one buffer to the next.
    for (int i = 0; i < TScanProgBlock::kBuffers; ++i) {
      bool jump = false;
      for (const std::string& item : record.buffers[size_t(i)]) Item(record, kFirstProcessLayerId + i, item, jump);
    }
  }

  TScanProgJob Take() { return std::move(job_); }

 private:
  void AddBlock(double x, double y, double width, double height) {
    const int index = int(job_.blocks.size());
    job_.blocks.push_back({x, y, width, height, index + 1});
    // Centre (10, 20) with size 40 x 40 gives x from -10 to 30 and y from 0 to 40; the first
    // corner is repeated to close the border.
    const double left = x - width / 2, right = x + width / 2, bottom = y - height / 2, top = y + height / 2;
    TScanProgJob::Contour border{kBlockBorderLayerId, TScanProgJob::kFreeLayer, -1, true, {}};
    for (const TPoint2d& p : {TPoint2d{left, top}, TPoint2d{right, top}, TPoint2d{right, bottom},
                              TPoint2d{left, bottom}, TPoint2d{left, top}})
      border.vertices.push_back({p, {}});
    job_.contours.push_back(std::move(border));
  }

  TPoint2d EndPoint(const TScanProgBlock& record, std::string_view item) const {
    TPoint2d end;
    ItemNumber(item, 'X', end.x);
    ItemNumber(item, 'Y', end.y);
    // With block centre (100, 0), "G01X-5Y0" ends at (95, 0).
    if (!fly_) {
      end.x += record.fCenterX;
      end.y += record.fCenterY;
    }
    return end;
  }

  void AddVertex(const TPoint2d& pt, const TArcData& arc) {
    // An index is kept instead of a pointer because contours grows and may move its elements.
    // Vertices before the first M1 or M3 are dropped.
    if (current_ >= 0) job_.contours[size_t(current_)].vertices.push_back({pt, arc});
  }

  void Item(const TScanProgBlock& record, int layerId, std::string_view item, bool& jump) {
    if (Has(item, "M2") || Has(item, "M4")) {
      jump = true;
    } else if (Has(item, "G01")) {
      const TPoint2d end = EndPoint(record, item);
      // The first G01 after a jump only moves the current point; the contour then starts there at
      // the next M1 or M3.
      if (jump) jump = false;
      else AddVertex(end, {});
      point_ = end;
    } else if (Has(item, "G02") || Has(item, "G03")) {
      const TPoint2d end = EndPoint(record, item);
      TArcData arc;
      arc.nSense = Has(item, "G02") ? SENSE_CW : SENSE_CCW;
      double i = 0, j = 0;
      if (ItemNumber(item, 'I', i)) ItemNumber(item, 'J', j);
      arc.fCx = point_.x + i;
      arc.fCy = point_.y + j;
      AddVertex(end, arc);
      point_ = end;
    } else if (Has(item, "M1") || Has(item, "M3")) {
      // The contour opens with the current point as its first vertex, so the following G01 or arc
      // needs to supply only its end.
      TScanProgJob::Contour contour{layerId, TScanProgJob::kFreeLayer, -1, false, {{point_, {}}}};
      if (!fly_ && !job_.blocks.empty()) {
        contour.nOwner = TScanProgJob::kInBlock;
        contour.nBlock = int(job_.blocks.size()) - 1;
      }
      job_.contours.push_back(std::move(contour));
      current_ = int(job_.contours.size()) - 1;
    }
  }

  bool fly_;
  TScanProgJob job_;
  TPoint2d point_;    // carries over from record to record
  int current_ = -1;  // contour that takes the next vertices; none at the start
};

}  // namespace

void TScanProgBlock::Reset() {
  fWidth = 40;
  fHeight = 40;
  for (auto& buffer : buffers) buffer.clear();
  fgCommands.clear();
  controllerCommands.clear();
  // Each "Block" line brings its own fly fields; kept ones would be cut again with
  // every later block.
  flyFields.clear();
}

std::vector<std::string> SplitAnyOf(std::string_view text, std::string_view delimiters) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of(delimiters, start);
    const size_t stop = end == std::string_view::npos ? text.size() : end;
    if (stop > start) pieces.emplace_back(text.substr(start, stop - start));
    // After the last piece this is one past the end of the text, which ends the loop.
    start = stop + 1;
  }
  return pieces;
}

TScanProgram ParseScanProgram(std::string_view bytes, bool useOnTheFly) {
  const size_t zero = bytes.find('\0');
  if (zero != std::string_view::npos) bytes = bytes.substr(0, zero);
  ScanProgramReader reader(useOnTheFly);
  for (const std::string& line : SplitAnyOf(bytes, "\r\n")) reader.Line(line);
  return reader.Take();
}

bool LoadScanProgram(const std::string& path, bool useOnTheFly, TScanProgram& out) {
  out = {};
  std::string bytes;
  if (!ReadFileBytes(platform::MapPath(path), bytes)) return false;
  out = ParseScanProgram(bytes, useOnTheFly);
  return true;
}

TScanProgJob BuildScanProgramJob(const std::vector<TScanProgBlock>& drawing, bool useOnTheFly) {
  ScanJobBuilder builder(useOnTheFly);
  for (const TScanProgBlock& record : drawing) builder.Record(record);
  return builder.Take();
}
