#pragma once
// The mark-alignment transform: fitted to a few pairs of job fiducials and measured
// positions, then maps job points onto the panel. The model depends on the number of
// pairs and the locator mode: rotation (and scale) from two pairs, an exact affine from
// three, and from four a projective, bilinear, quadrilateral or least-squares affine
// map, or a projective map solved in multi-precision arithmetic for negative modes.

#include <vector>

#include <gmpxx.h>

#include "app/cam/cam_types.h"

/// Results of CProjection::Prepare.
enum : int {
  PROJECTION_FITTED = 0,
  PROJECTION_POINTS_COINCIDE = 1,
  PROJECTION_COLLINEAR = 3,
  PROJECTION_SOLVER_FAILED = 4,
};

class CProjection {
 public:
  CProjection();

  /// Fits the model from count pairs (source i maps to target i). tolerance bounds the
  /// summed point distances of the multi-precision model. Returns m_nStatus; fewer than
  /// two pairs, or a coordinate that is not a finite number, give
  /// PROJECTION_SOLVER_FAILED.
  int Prepare(int count, const TPoint2d* source, const TPoint2d* target, double tolerance);
  /// Maps (x, y) into target space. useDouble matters only for the multi-precision
  /// model: its double coefficients, or the multi-precision ones. Meaningful after a
  /// Prepare that returned 0; a model without coefficients leaves X and Y untouched.
  void Transform(double x, double y, double& X, double& Y, bool useDouble = true) const;

  // The multi-precision projective search over subsets of four pairs.
  void SearchSubsets(int first, int last, int size, std::vector<int>& chosen);
  bool IsDegenerateSubset(const std::vector<int>& chosen) const;
  void SolveSubset(const std::vector<int>& chosen);
  void EvaluateSubset();

  std::vector<TPoint2d> m_aSrc;
  std::vector<TPoint2d> m_aDst;
  mpf_class m_mpfH[8];
  double m_fH[8] = {};
  mpf_class m_mpfTrialH[8];
  double m_fBestError = 0.0;
  int m_nDPN = 0;
  int m_nImproved = 0;
  int m_nStatus = 0;
  int m_bSubsetValid = 0;
  int m_nPrecision = 0;
  int m_bSimple = 0;
  double m_fAngle = 0.0;
  double m_fOffsetX = 0.0;
  double m_fOffsetY = 0.0;
  double m_fScale = 0.0;
  int m_nCalLocatorMode = 0;
  int m_nCornerLL = -1;
  int m_nCornerUL = -1;
  int m_nCornerLR = -1;
  int m_nCornerUR = -1;
  double m_fBilinX[4] = {};
  double m_fBilinY[4] = {};
  double m_fHomography[9] = {};  // column by column: H00, H10, H20, H01, ...
  double m_fHomographyResidual = 0.0;
  bool m_bHomographyValid = false;
  std::vector<double> m_aAffine;  // a, b, c, d, e, f of the exact three-pair affine
  double m_fAffine[4] = {};       // least-squares affine a, b, d, e
  double m_fAffineOffset[2] = {};  // its c, f

 private:
  bool FitRotation(int first, bool withScale);
  bool FitExactAffine();
  bool FitProjective();
  bool FitBilinear();
  bool FitLeastSquaresAffine();
  bool FitQuadrilateral();
  void TransformQuadrilateral(double x, double y, double& X, double& Y) const;
  void TransformMultiPrecision(double x, double y, double& X, double& Y, bool useDouble) const;
};
