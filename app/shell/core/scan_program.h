#pragma once
// Scan-board program files (*.lds): text that already holds, block by block, the
// command lines the scan board runs. Reading gives two lists of block records: the
// drawing records, from which the document builds blocks and contours to show, and
// the processing records, which the process panel sends to the hardware.
//
// Lines end with CR and/or LF; a zero byte ends the file. A line is classified by the
// first of "Block", "opengmbuf", "MTBUF", "$", "Finish" that it contains.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/cam/cam_types.h"

/// One block of a scan-board program.
struct TScanProgBlock {
  static constexpr int kBuffers = 13;  ///< buffer i belongs to process layer 8 + i

  double fCenterX = 0;
  double fCenterY = 0;
  std::array<std::vector<std::string>, kBuffers> buffers;
  std::vector<std::string> fgCommands;          ///< "MTBUF" items containing "FG"
  std::vector<std::string> controllerCommands;  ///< the other "MTBUF" items
  std::vector<std::string> flyFields;           ///< "x,y,width,height" with on-the-fly cutting
  double fWidth = 40;
  double fHeight = 40;

  /// Size back to 40 x 40, buffers, command lists and fly fields emptied; the centre
  /// stays.
  void Reset();
};

/// Both record lists of one program file.
struct TScanProgram {
  std::vector<TScanProgBlock> drawing;
  std::vector<TScanProgBlock> processing;
};

/// The maximal non-empty pieces of `text` between any of the delimiter characters.
std::vector<std::string> SplitAnyOf(std::string_view text, std::string_view delimiters);

/// Parses the bytes of a program file. `useOnTheFly` is FlyCutPara.ini [PLATFLY]
/// UseOnTheFly. Lines the format does not allow (a buffer number outside 0..12, a
/// block or fly field with fewer than four numbers) are skipped with a log line.
TScanProgram ParseScanProgram(std::string_view bytes, bool useOnTheFly);
/// Reads a program file (a stored path, mapped at the call); false when it cannot
/// be opened, and `out` is then empty.
bool LoadScanProgram(const std::string& path, bool useOnTheFly, TScanProgram& out);

/// What the document builds from the drawing records, in creation order.
struct TScanProgJob {
  struct Block {
    double fCenterX, fCenterY, fWidth, fHeight;
    int nNumber;  ///< 1-based, the job's block count plus 1 when made
  };
  struct Vertex {
    TPoint2d pt;
    TArcData arc;  ///< of the segment that ends here
  };
  enum Owner { kInBlock = 0, kFreeLayer = 1 };
  struct Contour {
    int nLayerId;  ///< process layer: 8 + buffer, or 20 for a block border
    int nOwner;    ///< kInBlock: the drill list of block nBlock; kFreeLayer: the free drill layer
    int nBlock;    ///< 0-based index into blocks, -1 on the free layer
    bool bBorder;  ///< a block's border, shown but never cut
    std::vector<Vertex> vertices;
  };
  std::vector<Block> blocks;
  std::vector<Contour> contours;
};

inline constexpr int kBlockBorderLayerId = 20;
inline constexpr int kFirstProcessLayerId = 8;

/// Builds blocks and contours from the drawing records. Without on-the-fly cutting
/// coordinates are relative to the record's block centre and contours go into the
/// last block made; with it they are absolute and go to the free drill layer.
TScanProgJob BuildScanProgramJob(const std::vector<TScanProgBlock>& drawing, bool useOnTheFly);
