#pragma once
// Small routines of the executor that several of its parts share: layer codes, the
// wall-clock seconds of the job records, and the two builders of the scan heads'
// field-correction line.

#include <cstdint>
#include <string>

#include "app/cam/cam_types.h"

class CProjection;
class XIMCC;

/// The layer code of a process layer index: 8 below 0, index + 8 up to 12, 20 above.
int LayerCodeOfIndex(int index);

/// The local wall-clock time as seconds since 1970 (the job's start and end times).
int64_t LocalSeconds();
/// Seconds as local time "%Y-%m-%d %H:%M:%S".
std::string FormatLocalSeconds(int64_t seconds);

/// A head's field-correction matrix: m11, m12, m21, m22 and the offset.
struct TFieldMatrix {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1;
    double offsetX = 0, offsetY = 0;
};

/// "CSOL %d,MAT,..." for head h with the matrix (the trailing comma belongs to it).
std::string FieldCorrectionLine(int head, const TFieldMatrix& m);

/// The matrix of a fitted transform, from the images of a 200 mm square, sent to the
/// controller for head h. With the scale flag the scales are sx0 + 1 and sy0 + 1; on
/// automatic lines cutting in sections they are 1.
TFieldMatrix SendHeadMatrixFromTransform(XIMCC* mcc, const CProjection& transform, int head, bool automaticLine,
                                         bool manySectionCut, bool scaleFlag, double sx0, double sy0);
/// The matrix of an affine fit to four point pairs, sent to the controller for head h.
TFieldMatrix SendHeadMatrixFromPoints(XIMCC* mcc, const TPoint2d nominal[4], const TPoint2d measured[4], int head,
                                      double maxPermitOffset);
