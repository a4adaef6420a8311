#pragma once
// The reel line's file queue without a window: the rows the operator lists in the reel
// dialog and the reel manager works through, and their file CapAutoProcessFile.dat.
// One line per row, "FileName=%s,CountAll=%s,Pluse=%s,WHSize=%s,Area=%s,\n", 8-bit text
// in the program's code page; rows hold UTF-8 in memory.

#include <filesystem>
#include <set>
#include <string>
#include <vector>

/// One queue row: the list columns 1 to 5 as text and the area of one piece.
struct TReelQueueRow {
  std::string path;       ///< column 1
  std::string total;      ///< column 2, "All count"
  std::string remaining;  ///< column 3, "Surplus"
  std::string size;       ///< column 4, "L*W" with L along the feed
  std::string areaText;   ///< column 5, material area of all pieces
  double pieceArea = 0;   ///< m² of one piece with its margins
};

/// Kind of a queued file by the first letter of its three-letter extension.
enum class EReelFileKind { Dxf, Gerber, Job };

class CReelQueue {
 public:
  std::vector<TReelQueueRow> rows;

  /// Reads the file's bytes into rows; false and the offending line in error when a
  /// line lacks a field or a known extension (rows untouched then).
  static bool Parse(const std::string& bytes, std::vector<TReelQueueRow>* rows, std::string* error);
  /// The file's bytes for the rows.
  static std::string Serialize(const std::vector<TReelQueueRow>& rows);

  /// Loads the file; a missing file is an empty queue. A malformed file leaves the
  /// queue empty, answers false, and is copied beside itself with ".bad" appended so
  /// that the next save loses nothing.
  bool Load(const std::filesystem::path& file, std::string* error);
  /// Writes through a temporary file renamed over the old one: a failed write keeps
  /// the previous queue file.
  bool Save(const std::filesystem::path& file, std::string* error) const;

  /// The format can carry the path: one of the six extensions, no comma, no
  /// "CountAll=" (reason in why otherwise).
  static bool IsStorablePath(const std::string& path, std::string* why);
  static EReelFileKind Kind(const std::string& path);

  /// Splits a size text at its last '*': the length along the feed and the width.
  static bool SplitSize(const std::string& size, std::string* along, std::string* across);
  /// The number before the last '*' (the piece length along the feed).
  static double LengthAlong(const std::string& size);
  /// m² of one piece: (length + both margins) × reel width.
  static double PieceArea(double lengthAlong, double frontMargin, double backMargin, double coilWidth);

  /// Appends a measured file with counts 0 (area column "0").
  void Append(const std::string& path, const std::string& size, double pieceArea);
  void MoveUp(int row);
  void MoveDown(int row);
  void MoveTop(int row);
  /// Removes the rows named (any order).
  void Erase(const std::set<int>& which);
  /// Removes every row whose remaining count reads 0; answers how many went.
  int EraseFinished();
  /// The operator's count: both counts become the text (in work mode 2 raised to the
  /// next even number) and the area column follows.
  void SetCount(int row, const std::string& text, int workMode);
  /// Exchanges the two numbers of every size and recomputes the areas.
  void TurnSizes(double frontMargin, double backMargin, double coilWidth);
  /// Sum of the area column.
  double TotalArea() const;

 private:
  bool Valid(int row) const { return row >= 0 && row < static_cast<int>(rows.size()); }
};
