#pragma once
// 3D NC files (.lds): rapid, straight and circular moves in X, Y and Z with tool
// changes and two rotary axes; one layer per pair of rotary angles.

#include <string_view>

#include "app/camfiles/cam_file_request.h"

class DVJobData;
class IPrjSpec;

/// Working state of one 3D NC read.
struct TNc3DReader {
  IPrjSpec* pPrjSpec = nullptr;
  int nLine = 0;
};

/// One parsed 3D NC line.
struct TNc3DLine {
  int nKind = 0;  // 0 none, 1 motion, 2 tool change
  int nNumber = -1;
  int nN = 0;
  int nT = 1;
  double fX = 0, fY = 0, fZ = 0, fI = 0, fJ = 0, fK = 0, fA = 0, fB = 0;
  int nFlags = 0;  // X 1, Y 2, Z 4, T 8, A 16, B 32
};

/// 1 after reading, 0 when the file cannot be opened.
int ReadNc3DFile(TNc3DReader& reader, DVJobData& job, const TCamFileRequest& request);
/// 1 when written, 0 when the file cannot be opened or a write failed.
int WriteNc3DFile(DVJobData& job, const TCamFileRequest& request);
/// Always 1.
int ParseNc3DLine(std::string_view text, TNc3DLine& record);
/// The clean-up after reading: empty layers go, repeated straight vertices too.
void CleanNc3DData(DVJobData& job);
