#pragma once
// Layered drill files (.drl and extensions beginning with ".f"): Excellon-style unit
// header, tools as layers, holes as circles and G85 slots as aperture paths.

#include <map>
#include <string_view>
#include <vector>

#include "app/camfiles/cam_file_request.h"

class DVDrill;
class DVJobData;
class DVLayer;
class IPrjSpec;

/// A tool definition: diameter (mm) and the stored F, B, S and H values.
struct TLayeredDrillDef {
  double fC = 0;
  int nF = 0, nB = 0, nS = 0, nH = 0;
};

/// One parsed line of a drill file.
struct TLayeredDrillLine {
  int nKind = 0;  // 0 none, 1 coordinates, 2 M code, 3 unit header, 4 definition, 5 selection, 6 repeat
  int nNumber = 0;  // M code, tool number or repeat count
  TLayeredDrillDef def;
  double fX = 0, fY = 0;
  int nG = 0;
  double fX2 = 0, fY2 = 0;
  double fI = 0, fJ = 0, fA = 0;  // arc centre offsets and radius of a route
  int nFlags = 0;  // X 1, Y 2, G 4, second X 8, second Y 16, I 32, J 64, A 128
};

/// Working state of one drill-file read.
struct TLayeredDrillReader {
  explicit TLayeredDrillReader(IPrjSpec* prjSpec) : pPrjSpec(prjSpec) {}
  IPrjSpec* pPrjSpec;
  int nLine = 0;
  int bMetric = 1;
  char cZeroMode = 'L';
  int nIntDigits = 3;
  int nDecDigits = 3;
  int nLayer = 1;
  std::map<int, TLayeredDrillDef> mapDefs;
  unsigned char bFormatOverride = 0;
  int bHeaderFormat = 0;  // a METRIC or INCH header gave the digit counts
  int bDigitsGiven = 0;   // ;FILE_FORMAT or a digit template gave them: they stay
  int bZeroKnown = 0;     // LZ or TZ was given, or judged from a coordinate
  int bUnitKnown = 0;     // a unit header or code was given, or judged from the tools
  std::map<int, double> mapToolTable;  // tool sizes (mm) from ";Holesize" comments
  int nTableUnit = -1;                 // the unit of those comments: 0 inch, 1 mm
  DVLayer* pCurrentLayer = nullptr;
  // Widths of the coordinates written without a point (those with a digit other than
  // zero), and whether some kept a leading and some a trailing zero: all of one width
  // with both kinds of zero make a fixed-width file.
  int nWidthMin = 0, nWidthMax = 0;
  int bLeadingZero = 0, bTrailingZero = 0;
  /// A contour the read made: a hole with its centre and diameter, or a path.
  struct TMade {
    DVDrill* drill = nullptr;  // held by its layer
    bool hole = false;
    double x = 0, y = 0, diameter = 0;
  };
  std::vector<TMade> made;
  long long nRepeatHoles = 0;  // holes the repeat codes of this read have made
  /// Constructs read over, in order of first use (none at present: repeats are built).
  std::vector<TCamFileConstruct> constructs;
};

/// 1 after reading, 0 when the file cannot be opened. The constructs read over go to
/// the request's list when it has one.
int ReadLayeredDrillFile(TLayeredDrillReader& reader, DVJobData& job, const TCamFileRequest& request);
/// 1 for a record, 0 for a rejected line.
int ParseLayeredDrillLine(TLayeredDrillReader& reader, std::string_view text, TLayeredDrillLine& record);
