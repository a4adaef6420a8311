#pragma once
// The NC motion text shared by the job file and stencil NC files.

#include <string>
#include <string_view>

#include "app/cam/poly_vertex.h"

/// One parsed NC record line of a job or stencil file.
struct TJobLine {
  int nKind = 0;  // 0 none, 1 G, 2 M, 3 H, 4 B
  int nNumber = 0;
  int nD = 0;
  int nT = 2;
  double fX = 0, fY = 0;
  int bHasX = 0, bHasY = 0;
  double fI = 0, fJ = 0;
  int nV = 0, nW = 0, nN = 0;
  int nC = 7;
};

namespace camfiles {

/// Parses a line whose first character is one of `letters`; integers follow the
/// letters of `intLetters`, reals follow I, J, X and Y. 0 when the line is no record.
int ParseNcLine(std::string_view text, std::string_view letters, TJobLine& record);

/// "G00X%3.4fY%3.4f\r\n" for the first vertex of a contour.
std::string NcStartText(const TPoint2d& p);
/// The segment form from `from` to `v` (its arc data): G02/G03 with I and J relative
/// to `from`, or G01 leaving out an unchanged coordinate; a zero-length straight
/// segment is written with a G04 prefix and logged as an error under `owner`.
std::string NcSegmentText(const TPoint2d& from, const DVPolyVertex& v, const char* owner);

}  // namespace camfiles
