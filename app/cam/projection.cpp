// Mark-alignment transform: pair selection, the fits by model and the mapping.
#include "app/cam/projection.h"

#include <cmath>
#include <iostream>

#include <Eigen/Dense>
#include <math_Gauss.hxx>
#include <math_Matrix.hxx>
#include <math_Vector.hxx>

#include "app/cam/segment.h"
#include "app/shell/core/logger.h"

namespace {

constexpr double kNearZero = 1e-4;        // a coordinate below this is taken as 0
// Compared with a cross product, so it is an area and not a distance: a right-angled triangle with
// legs of 0.003 gives 9e-6 and already counts as a line.
constexpr double kCollinearCross = 1e-5;  // three of four points on a line
// Shortest distance between two marks from which a direction, or a scale, may be taken.
constexpr double kRefusedDistance = 1e-6;

// Twice the signed area of the triangle a, b, c: positive when they run counter-clockwise, 0 on a
// line or when two of them coincide.
double Cross(const TPoint2d& a, const TPoint2d& b, const TPoint2d& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Tries every choice of three out of four, so p must hold at least four points.
bool HasThreeInALine(const std::vector<TPoint2d>& p) {
  static const int triples[4][3] = {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}};
  for (const auto& t : triples) {
    if (std::fabs(Cross(p[t[0]], p[t[1]], p[t[2]])) <= kCollinearCross) return true;
  }
  return false;
}

// With five pairs or more the fit uses the pairs nearest to the corners of the sources'
// bounding box, in the order lower-left, upper-left, upper-right, lower-right.
std::vector<int> SelectPairs(int count, const TPoint2d* source) {
  std::vector<int> taken;
  // Up to four pairs keep the caller's order, which matters in mode 5: pairs 0 and 1 form one
  // group, 2 and 3 the other.
  if (count <= 4) {
    for (int i = 0; i < count; ++i) taken.push_back(i);
    return taken;
  }
  TBoundRect box;
  for (int i = 0; i < count; ++i) box.Widen(source[i].x, source[i].y);
  const TPoint2d corners[4] = {{box.fMinX, box.fMinY}, {box.fMinX, box.fMaxY}, {box.fMaxX, box.fMaxY},
                               {box.fMaxX, box.fMinY}};
  for (const TPoint2d& corner : corners) {
    double best = 1e7;
    int bestIndex = 0;
    for (int i = 0; i < count; ++i) {
      const double d = Distance(source[i], corner);
      // Ties keep the lower index. One source can be nearest to two corners and is then taken
      // twice; outside mode 5 Prepare refuses this as collinear, because a triple with a repeated
      // point has cross product 0.
      if (d < best) best = d, bestIndex = i;
    }
    taken.push_back(bestIndex);
  }
  return taken;
}

// 5e-5 becomes 0, while 1e-4 itself is kept.
double ZeroIfNear(double v) { return std::fabs(v) < kNearZero ? 0.0 : v; }

}  // namespace

CProjection::CProjection() {
  for (double& v : m_fHomography) v = 0.0;
}

// Checks the input, picks and snaps the pairs, refuses collinear marks and then runs the fit for
// the pair count and mode. m_nCalLocatorMode must be set before the call and stay the same
// afterwards, because Transform uses it again to choose the formula.
int CProjection::Prepare(int count, const TPoint2d* source, const TPoint2d* target, double tolerance) {
  // Looks at all the given points, before the selection, so one bad pair refuses the fit even if
  // it would not have been chosen.
  const auto finite = [count](const TPoint2d* points) {
    for (int i = 0; i < count; ++i)
      if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return false;
    return true;
  };
  // A point that is not a number (the image of a projection never fitted) has no
  // model: it is refused like too few pairs, and the solvers never see it.
  if (count < 2 || !source || !target || !finite(source) || !finite(target)) {
    // The models read two or four pairs; less is refused as a failed solve.
    m_aSrc.clear();
    m_aDst.clear();
    m_nDPN = 0;
    m_nStatus = PROJECTION_SOLVER_FAILED;
    return m_nStatus;
  }
  const std::vector<int> taken = SelectPairs(count, source);
  m_nStatus = PROJECTION_FITTED;
  // Mantissa length, in bits, of the multi-precision numbers.
  m_nPrecision = 2000;
  m_nDPN = static_cast<int>(taken.size());
  m_aSrc.clear();
  m_aDst.clear();
  CLogger::GetInstance()->Write(CLogger::INFO, "Prepare:m_nDPN =%d,m_nCalLocatorMode=%d", m_nDPN, m_nCalLocatorMode);

  // Two pairs can only fix a rotation, whatever the mode; mode 5 asks for one with more pairs too.
  // Transform tests this flag before anything else.
  m_bSimple = (m_nDPN == 2 || m_nCalLocatorMode == 5) ? 1 : 0;
  if (!m_bSimple) {
    m_nImproved = 0;
    // The tolerance is the first score to beat: EvaluateSubset accepts only a smaller sum, so a
    // tolerance of 0 accepts nothing.
    m_fBestError = tolerance;
    for (int i = 0; i < 8; ++i) {
      // An mpf number keeps its own precision when assigned to, so the length must be set before
      // solutions are copied in, or they would be cut short.
      m_mpfH[i].set_prec(static_cast<mp_bitcnt_t>(m_nPrecision));
      m_mpfTrialH[i].set_prec(static_cast<mp_bitcnt_t>(m_nPrecision));
      m_mpfH[i] = 0;
      m_mpfTrialH[i] = 0;
      m_fH[i] = 0.0;
    }
  }
  for (const int i : taken) {
    // Snapping comes before the collinearity test and the fits, so both see the same points.
    // Transform does not snap the points it maps.
    m_aSrc.push_back({ZeroIfNear(source[i].x), ZeroIfNear(source[i].y)});
    m_aDst.push_back({ZeroIfNear(target[i].x), ZeroIfNear(target[i].y)});
  }

  // Only four pairs are tested here; with three, the pivot check in FitExactAffine decides. Mode 5
  // is exempt because it needs only a direction from each two marks, and those may lie on one
  // line.
  if (m_nDPN == 4 && m_nCalLocatorMode != 5 && (HasThreeInALine(m_aSrc) || HasThreeInALine(m_aDst))) {
    m_nStatus = PROJECTION_COLLINEAR;
    return m_nStatus;
  }

  if (m_bSimple) {
    bool fitted = false;
    // Mode 4 gets here only with two pairs. With four it falls through to the projective fit
    // below.
    if (m_nCalLocatorMode == 4) {
      fitted = FitRotation(0, true);
    } else if (m_nCalLocatorMode == 5) {
      fitted = FitRotation(0, false);
      if (fitted && m_nDPN >= 4) {
        // The second pair of marks gives the angle; the translation stays from the first.
        const double offsetX = m_fOffsetX;
        const double offsetY = m_fOffsetY;
        // FitRotation overwrites the angle and both offsets, so the first group's offsets are set
        // aside and put back after it.
        fitted = FitRotation(2, false);
        m_fOffsetX = offsetX;
        m_fOffsetY = offsetY;
      }
    } else {
      fitted = FitRotation(0, false);
    }
    if (!fitted) m_nStatus = PROJECTION_POINTS_COINCIDE;
    return m_nStatus;
  }

  bool solved = true;
  // Three pairs give an affine map whatever the mode, other than 5. Transform makes the same test
  // ahead of its switch.
  if (m_nDPN == 3) {
    solved = FitExactAffine();
  } else {
    switch (m_nCalLocatorMode) {
      case 0:
      case 4:
        solved = FitProjective();
        break;
      case 1:
        solved = FitBilinear();
        break;
      case 2:
        solved = FitQuadrilateral();
        break;
      case 3:
        solved = FitLeastSquaresAffine();
        break;
      default: {
        std::vector<int> chosen;
        // SearchSubsets sets m_nStatus itself, hence the direct return. SelectPairs leaves at most
        // four pairs, so the only subset is 0, 1, 2, 3.
        SearchSubsets(0, m_nDPN - 1, 4, chosen);
        return m_nStatus;
      }
    }
  }
  if (!solved) m_nStatus = PROJECTION_SOLVER_FAILED;
  return m_nStatus;
}

// Takes the angle between the two directions, then the offset that each mark asks for, and
// averages the offsets. Without scale a difference in length is thus split evenly: for
// (0,0),(10,0) onto (5,5),(5,16) the angle is pi/2, the offsets are (5,5) and (5,6), and the marks
// land at (5,5.5) and (5,15.5), each 0.5 off. With scale 1.1 both would land exactly. Pairs first
// and first+1 must exist.
bool CProjection::FitRotation(int first, bool withScale) {
  const TPoint2d& p0 = m_aSrc[static_cast<std::size_t>(first)];
  const TPoint2d& p1 = m_aSrc[static_cast<std::size_t>(first + 1)];
  const TPoint2d& q0 = m_aDst[static_cast<std::size_t>(first)];
  const TPoint2d& q1 = m_aDst[static_cast<std::size_t>(first + 1)];
  // Checked before a member is written, so a refusal keeps the previous values.
  if (Distance(p0, p1) <= kRefusedDistance || Distance(q0, q1) <= kRefusedDistance) return false;
  CLogger* log = CLogger::GetInstance();
  if (withScale) {
    m_fScale = Distance(q0, q1) / Distance(p0, p1);
    // Both directions run from the second mark to the first, which cancels in the difference. The
    // result may be a full turn off, which the sine and cosine do not notice.
    m_fAngle = std::atan2(q0.y - q1.y, q0.x - q1.x) - std::atan2(p0.y - p1.y, p0.x - p1.x);
  } else {
    m_fAngle = CSegment(q0, q1).GetAngle() - CSegment(p0, p1).GetAngle();
  }
  const double s = withScale ? m_fScale : 1.0;
  const double c = std::cos(m_fAngle);
  const double n = std::sin(m_fAngle);
  // What is left of the target once the source has been rotated and scaled about the origin.
  auto offset = [&](const TPoint2d& p, const TPoint2d& q) {
    return TPoint2d{q.x - s * (p.x * c - p.y * n), q.y - s * (p.x * n + p.y * c)};
  };
  const TPoint2d o0 = offset(p0, q0);
  const TPoint2d o1 = offset(p1, q1);
  m_fOffsetX = (o0.x + o1.x) / 2;
  m_fOffsetY = (o0.y + o1.y) / 2;
  if (withScale) {
    log->Write(CLogger::INFO, "m_fAngle=%.5f,m_fScale=%.5f,m_fOffsetX=%.4f,m_fOffsetY=%.4f", m_fAngle, m_fScale,
               m_fOffsetX, m_fOffsetY);
  } else {
    log->Write(CLogger::INFO, "Groud =%d,m_fAngle=%f,m_fOffsetX=%f,m_fOffsetY=%f", first, m_fAngle, m_fOffsetX,
               m_fOffsetY);
  }
  return true;
}

// Six equations for six unknowns, two from each pair, so the map goes through all three marks
// exactly.
bool CProjection::FitExactAffine() {
  math_Matrix a(1, 6, 1, 6, 0.0);
  math_Vector b(1, 6, 0.0);
  for (int i = 0; i < 3; ++i) {
    const TPoint2d& p = m_aSrc[static_cast<std::size_t>(i)];
    const TPoint2d& q = m_aDst[static_cast<std::size_t>(i)];
    // The matrix counts from 1: pair 0 fills rows 1 and 2, pair 1 rows 3 and 4.
    const int rx = 2 * i + 1;
    const int ry = 2 * i + 2;
    a(rx, 1) = p.x, a(rx, 2) = p.y, a(rx, 3) = 1, b(rx) = q.x;
    a(ry, 4) = p.x, a(ry, 5) = p.y, a(ry, 6) = 1, b(ry) = q.y;
  }
  // A pivot below 1e-20 counts as singular. Collinear marks found here are therefore reported as
  // PROJECTION_SOLVER_FAILED, not PROJECTION_COLLINEAR.
  math_Gauss gauss(a, 1e-20);
  if (!gauss.IsDone()) return false;
  math_Vector x(1, 6);
  gauss.Solve(b, x);
  // Leaves exactly six entries, the size that Transform requires before it reads them.
  m_aAffine.assign({x(1), x(2), x(3), x(4), x(5), x(6)});
  return true;
}

// Multiplying X = (h0*x + h1*y + h2) / (h6*x + h7*y + 1) by its divisor makes it linear in h. With
// the last coefficient fixed at 1, four pairs give eight equations for eight unknowns.
bool CProjection::FitProjective() {
  Eigen::Matrix<double, 8, 8> a = Eigen::Matrix<double, 8, 8>::Zero();
  Eigen::Matrix<double, 8, 1> b;
  for (int i = 0; i < 4; ++i) {
    const TPoint2d& p = m_aSrc[static_cast<std::size_t>(i)];
    const TPoint2d& q = m_aDst[static_cast<std::size_t>(i)];
    // For a source (2,3) with target x = 5 the row is 2, 3, 1, 0, 0, 0, -10, -15 and the right
    // side 5.
    a.row(2 * i) << p.x, p.y, 1, 0, 0, 0, -q.x * p.x, -q.x * p.y;
    a.row(2 * i + 1) << 0, 0, 0, p.x, p.y, 1, -q.y * p.x, -q.y * p.y;
    b(2 * i) = q.x;
    b(2 * i + 1) = q.y;
  }
  const Eigen::JacobiSVD<Eigen::Matrix<double, 8, 8>> svd(a, Eigen::ComputeFullU | Eigen::ComputeFullV);
  const Eigen::Matrix<double, 8, 1> h = svd.solve(b);
  const double residual = (a * h - b).norm();
  m_fHomographyResidual = residual;
  // The decomposition returns a best answer even for a singular system, so the residual decides.
  // The negated comparison also refuses a NaN residual.
  if (!(residual <= 1e-4) || h.hasNaN()) {
    std::cerr << "警告：解不稳定，残差=" << residual << "，可能因点共线或分布不当" << std::endl;
    m_bHomographyValid = false;
    return false;
  }
  Eigen::Matrix3d m;
  m << h(0), h(1), h(2), h(3), h(4), h(5), h(6), h(7), 1.0;
  m /= m(2, 2);
  for (int col = 0; col < 3; ++col) {
    // H(0,1) goes to index 3, where Transform reads it as the factor of y in X.
    for (int row = 0; row < 3; ++row) m_fHomography[3 * col + row] = m(row, col);
  }
  m_bHomographyValid = true;
  return true;
}

// Fits X = c0 + c1*x + c2*y + c3*x*y, and Y likewise. Both share one matrix, so it is factorised
// once and solved twice.
bool CProjection::FitBilinear() {
  Eigen::Matrix4d a;
  Eigen::Vector4d bx, by;
  for (int i = 0; i < 4; ++i) {
    const TPoint2d& p = m_aSrc[static_cast<std::size_t>(i)];
    a.row(i) << 1, p.x, p.y, p.x * p.y;
    bx(i) = m_aDst[static_cast<std::size_t>(i)].x;
    by(i) = m_aDst[static_cast<std::size_t>(i)].y;
  }
  const Eigen::FullPivLU<Eigen::Matrix4d> lu(a);
  // Marks can fail here without three on a line: (1,0), (-1,0), (0,1), (0,-1) all have x*y = 0,
  // which leaves a column of zeros and rank 3.
  if (lu.rank() != 4) {
    std::cerr << "Error: 矩阵不可逆，请检查MARK点布局" << std::endl;
    return false;
  }
  const Eigen::Vector4d cx = lu.solve(bx);
  const Eigen::Vector4d cy = lu.solve(by);
  for (int i = 0; i < 4; ++i) m_fBilinX[i] = cx(i), m_fBilinY[i] = cy(i);
  return true;
}

// Eight equations for six unknowns, so the marks need not be met exactly; the sum of squared
// errors is made smallest for X and Y separately.
bool CProjection::FitLeastSquaresAffine() {
  double sxx = 0, sxy = 0, syy = 0, sx = 0, sy = 0;
  double sxX = 0, syX = 0, sX = 0, sxY = 0, syY = 0, sY = 0;
  for (int i = 0; i < 4; ++i) {
    const TPoint2d& p = m_aSrc[static_cast<std::size_t>(i)];
    const TPoint2d& q = m_aDst[static_cast<std::size_t>(i)];
    sxx += p.x * p.x, sxy += p.x * p.y, syy += p.y * p.y, sx += p.x, sy += p.y;
    sxX += p.x * q.x, syX += p.y * q.x, sX += q.x;
    sxY += p.x * q.y, syY += p.y * q.y, sY += q.y;
  }
  // Normal matrix M = [[Σx², Σxy, Σx], [Σxy, Σy², Σy], [Σx, Σy, 4]], solved by Cramer's rule.
  const double m[3][3] = {{sxx, sxy, sx}, {sxy, syy, sy}, {sx, sy, 4}};
  auto det3 = [](const double k[3][3]) {
    return k[0][0] * (k[1][1] * k[2][2] - k[1][2] * k[2][1]) - k[0][1] * (k[1][0] * k[2][2] - k[1][2] * k[2][0]) +
           k[0][2] * (k[1][0] * k[2][1] - k[1][1] * k[2][0]);
  };
  const double det = det3(m);
  // The determinant goes to 0 as the sources approach one line, and solve divides by it.
  if (std::fabs(det) < 1e-10) return false;
  auto solve = [&](const double r[3], double out[3]) {
    for (int col = 0; col < 3; ++col) {
      double k[3][3];
      for (int i = 0; i < 3; ++i) {
        // Cramer's rule: the column of the wanted unknown is replaced by the right side.
        for (int j = 0; j < 3; ++j) k[i][j] = j == col ? r[i] : m[i][j];
      }
      out[col] = det3(k) / det;
    }
  };
  const double rx[3] = {sxX, syX, sX};
  const double ry[3] = {sxY, syY, sY};
  double abc[3], def[3];
  solve(rx, abc);
  solve(ry, def);
  // Unlike m_aAffine, which holds a to f in one row, this model keeps its translations apart in
  // m_fAffineOffset.
  m_fAffine[0] = abc[0], m_fAffine[1] = abc[1], m_fAffineOffset[0] = abc[2];
  m_fAffine[2] = def[0], m_fAffine[3] = def[1], m_fAffineOffset[1] = def[2];
  return true;
}

// Solves nothing: it only finds which mark is which corner, and TransformQuadrilateral
// interpolates between the marks themselves.
bool CProjection::FitQuadrilateral() {
  auto count = [this](int i, auto&& test) {
    int n = 0;
    for (int j = 0; j < 4; ++j) {
      if (j != i && test(m_aSrc[static_cast<std::size_t>(j)], m_aSrc[static_cast<std::size_t>(i)])) ++n;
    }
    return n;
  };
  auto largerX = [](const TPoint2d& o, const TPoint2d& p) { return o.x > p.x; };
  auto smallerX = [](const TPoint2d& o, const TPoint2d& p) { return o.x < p.x; };
  auto largerY = [](const TPoint2d& o, const TPoint2d& p) { return o.y > p.y; };
  auto smallerY = [](const TPoint2d& o, const TPoint2d& p) { return o.y < p.y; };
  auto find = [&](auto&& xTest, auto&& yTest) {
    for (int i = 0; i < 4; ++i) {
      // A lower-left mark needs at least two others to its right and two above it. In the
      // rectangle (0,0), (10,0), (0,5), (10,5) mark 0 has exactly two of each. A diamond standing
      // on its tip has no such mark, find gives -1 and the fit is refused.
      if (count(i, xTest) >= 2 && count(i, yTest) >= 2) return i;
    }
    return -1;
  };
  m_nCornerLL = find(largerX, largerY);
  m_nCornerLR = find(smallerX, largerY);
  m_nCornerUL = find(largerX, smallerY);
  m_nCornerUR = find(smallerX, smallerY);
  const int c[4] = {m_nCornerLL, m_nCornerUL, m_nCornerLR, m_nCornerUR};
  for (int i = 0; i < 4; ++i) {
    if (c[i] < 0) return false;
    for (int j = 0; j < i; ++j) {
      if (c[i] == c[j]) return false;
    }
  }
  return true;
}

// Follows the same order of tests as Prepare: simple, three pairs, then the mode.
void CProjection::Transform(double x, double y, double& X, double& Y, bool useDouble) const {
  if (m_bSimple) {
    // Only the fit with scale writes m_fScale, so the other modes must not read it.
    const double s = m_nCalLocatorMode == 4 ? m_fScale : 1.0;
    const double c = std::cos(m_fAngle);
    const double n = std::sin(m_fAngle);
    X = (x * c - y * n) * s + m_fOffsetX;
    Y = (x * n + y * c) * s + m_fOffsetY;
    return;
  }
  if (m_nDPN == 3) {
    if (m_aAffine.size() != 6) return;
    X = m_aAffine[0] * x + m_aAffine[1] * y + m_aAffine[2];
    Y = m_aAffine[3] * x + m_aAffine[4] * y + m_aAffine[5];
    return;
  }
  switch (m_nCalLocatorMode) {
    case 2:
      TransformQuadrilateral(x, y, X, Y);
      return;
    case 0:
    case 4: {
      const double* h = m_fHomography;  // column by column
      // Perspective divisor; it is the same everywhere when h[2] and h[5] are 0, and the map is
      // then affine.
      const double w = h[2] * x + h[5] * y + h[8];
      X = (h[0] * x + h[3] * y + h[6]) / w;
      Y = (h[1] * x + h[4] * y + h[7]) / w;
      return;
    }
    case 1:
      X = m_fBilinX[0] + m_fBilinX[1] * x + m_fBilinX[2] * y + m_fBilinX[3] * x * y;
      Y = m_fBilinY[0] + m_fBilinY[1] * x + m_fBilinY[2] * y + m_fBilinY[3] * x * y;
      return;
    case 3:
      X = m_fAffine[0] * x + m_fAffine[1] * y + m_fAffineOffset[0];
      Y = m_fAffine[2] * x + m_fAffine[3] * y + m_fAffineOffset[1];
      return;
    default:
      TransformMultiPrecision(x, y, X, Y, useDouble);
      return;
  }
}

// X is interpolated between the bottom and top edges, Y between the left and right ones. If only
// the upper-right mark of a square of side 10 moves, from x = 10 to 12, the point (5,5) has xb = 5
// and xt = 6, halfway between them, so X = 5.5.
void CProjection::TransformQuadrilateral(double x, double y, double& X, double& Y) const {
  const int corners[4] = {m_nCornerLL, m_nCornerUL, m_nCornerLR, m_nCornerUR};
  for (const int c : corners) {
    // A corner not found leaves X and Y untouched.
    if (c < 0 || c > 3 || static_cast<std::size_t>(c) >= m_aSrc.size()) return;
  }
  auto S = [this](int i) { return m_aSrc[static_cast<std::size_t>(i)]; };
  auto T = [this](int i) { return m_aDst[static_cast<std::size_t>(i)]; };
  const TPoint2d sLL = S(m_nCornerLL), sLR = S(m_nCornerLR), sUL = S(m_nCornerUL), sUR = S(m_nCornerUR);
  const TPoint2d tLL = T(m_nCornerLL), tLR = T(m_nCornerLR), tUL = T(m_nCornerUL), tUR = T(m_nCornerUR);
  // Share of the way along the bottom edge; outside 0 to 1 it extends the edge, so points beyond
  // the marks are mapped too.
  const double tb = (x - sLL.x) / (sLR.x - sLL.x);
  const double xb = tLL.x + (tLR.x - tLL.x) * tb;
  // Deliberately in source space, unlike xb: it is the height of the edge below the point and
  // serves only to weigh xb against xt.
  const double yb = sLL.y + (sLR.y - sLL.y) * tb;
  const double tt = (x - sUL.x) / (sUR.x - sUL.x);
  const double xt = tUL.x + (tUR.x - tUL.x) * tt;
  const double yt = sUL.y + (sUR.y - sUL.y) * tt;
  X = xb + (xt - xb) * (y - yb) / (yt - yb);
  const double sl = (y - sLL.y) / (sUL.y - sLL.y);
  const double yl = tLL.y + (tUL.y - tLL.y) * sl;
  const double xl = sLL.x + (sUL.x - sLL.x) * sl;
  const double sr = (y - sLR.y) / (sUR.y - sLR.y);
  const double yr = tLR.y + (tUR.y - tLR.y) * sr;
  const double xr = sLR.x + (sUR.x - sLR.x) * sr;
  Y = yl + (yr - yl) * (x - xl) / (xr - xl);
}
