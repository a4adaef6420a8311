#pragma once
// Layered drill files (.drl and extensions beginning with ".f"): Excellon-style unit
// header, tools as layers, holes as circles and G85 slots as aperture paths.

#include <map>
#include <string_view>
#include <vector>

#include "app/camfiles/cam_file_request.h"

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
  int nKind = 0;  // 0 none, 1 coordinates, 2 M code, 3 unit header, 4 definition, 5 selection
  int nNumber = 0;
  TLayeredDrillDef def;
  double fX = 0, fY = 0;
  int nG = 0;
  double fX2 = 0, fY2 = 0;
  int nFlags = 0;  // X 1, Y 2, G 4, second X 8, second Y 16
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
  DVLayer* pCurrentLayer = nullptr;
  /// Constructs read over (drill repeats), in order of first use.
  std::vector<TCamFileConstruct> constructs;
};

/// 1 after reading, 0 when the file cannot be opened. The constructs read over go to
/// the request's list when it has one.
int ReadLayeredDrillFile(TLayeredDrillReader& reader, DVJobData& job, const TCamFileRequest& request);
/// 1 for a record, 0 for a rejected line.
int ParseLayeredDrillLine(TLayeredDrillReader& reader, std::string_view text, TLayeredDrillLine& record);
