// The projective map solved exactly in multi-precision floating point over subsets of
// four pairs, accepted only when the summed distance error of all pairs stays below the
// caller's tolerance.
#include <algorithm>
#include <cmath>

#include "app/cam/projection.h"

namespace {

constexpr double kDegenerateLength = 1e-6;

// Three points on a line: the longest side equals the sum of the other two.
bool IsLine(const TPoint2d& a, const TPoint2d& b, const TPoint2d& c) {
  double d[3] = {Distance(a, b), Distance(b, c), Distance(c, a)};
  // Puts the longest side last, whichever points it joins. Two coinciding points also count as a
  // line: the sides 0, d, d leave a difference of 0.
  std::sort(d, d + 3);
  return std::fabs(d[2] - d[0] - d[1]) < kDegenerateLength;
}

bool HasLineTriple(const std::vector<TPoint2d>& p, const std::vector<int>& k) {
  auto at = [&](int i) { return p[static_cast<std::size_t>(k[static_cast<std::size_t>(i)])]; };
  for (int i = 0; i < 4; ++i) {
    // Wrapping round gives 0-1-2, 1-2-3, 2-3-0 and 3-0-1, which are all the triples. The entries
    // of k are indices into p.
    if (IsLine(at(i), at((i + 1) % 4), at((i + 2) % 4))) return true;
  }
  return false;
}

}  // namespace

// Builds every rising choice of size indices from first to last by recursion; each pop undoes its
// push, so chosen comes back as it was.
void CProjection::SearchSubsets(int first, int last, int size, std::vector<int>& chosen) {
  if (static_cast<int>(chosen.size()) == size) {
    if (IsDegenerateSubset(chosen)) {
      // Collinear is reported only while no usable subset has been seen, so it cannot replace the
      // status of a real attempt.
      if (!m_bSubsetValid) m_nStatus = PROJECTION_COLLINEAR;
      return;
    }
    m_bSubsetValid = 1;
    SolveSubset(chosen);
    EvaluateSubset();
    // m_nImproved counts over the whole search, so a later subset that does not improve leaves the
    // status at fitted.
    m_nStatus = m_nImproved > 0 ? PROJECTION_FITTED : PROJECTION_SOLVER_FAILED;
    return;
  }
  for (int i = first; i <= last; ++i) {
    chosen.push_back(i);
    SearchSubsets(i + 1, last, size, chosen);
    chosen.pop_back();
  }
}

bool CProjection::IsDegenerateSubset(const std::vector<int>& chosen) const {
  return HasLineTriple(m_aSrc, chosen) || HasLineTriple(m_aDst, chosen);
}

// The same equations as in FitProjective, but with the four X rows first and the four Y rows after
// them. Elimination makes the matrix triangular, then back substitution writes m_mpfTrialH.
void CProjection::SolveSubset(const std::vector<int>& chosen) {
  const auto prec = static_cast<mp_bitcnt_t>(m_nPrecision);
  mpf_class a[8][8];
  mpf_class b[8];
  for (int r = 0; r < 8; ++r) {
    b[r].set_prec(prec);
    for (int c = 0; c < 8; ++c) a[r][c].set_prec(prec), a[r][c] = 0;
  }
  for (int i = 0; i < 4; ++i) {
    const TPoint2d& p = m_aSrc[static_cast<std::size_t>(chosen[static_cast<std::size_t>(i)])];
    const TPoint2d& q = m_aDst[static_cast<std::size_t>(chosen[static_cast<std::size_t>(i)])];
    const mpf_class x(p.x, prec), y(p.y, prec), X(q.x, prec), Y(q.y, prec);
    mpf_class* rx = a[i];
    rx[0] = x, rx[1] = y, rx[2] = 1, rx[6] = -X * x, rx[7] = -X * y;
    b[i] = X;
    mpf_class* ry = a[i + 4];
    ry[3] = x, ry[4] = y, ry[5] = 1, ry[6] = -Y * x, ry[7] = -Y * y;
    b[i + 4] = Y;
  }
  for (int k = 0; k < 8; ++k) {
    // A row is swapped in only when the pivot is 0. This happens even for good marks: X rows have
    // nothing in column 3, so at k = 3 a Y row has to come up.
    if (a[k][k].get_d() == 0.0) {
      for (int r = 7; r > k; --r) {
        if (a[r][k].get_d() != 0.0) {
          for (int c = 0; c < 8; ++c) std::swap(a[r][c], a[k][c]);
          std::swap(b[r], b[k]);
          break;
        }
      }
      // A singular system leaves the trial coefficients as they were.
      if (a[k][k].get_d() == 0.0) return;
    }
    for (int r = k + 1; r < 8; ++r) {
      if (a[r][k] == 0) continue;
      const mpf_class f(a[r][k] / a[k][k], prec);
      for (int c = k; c < 8; ++c) a[r][c] -= f * a[k][c];
      b[r] -= f * b[k];
    }
  }
  // From the last unknown up, because each needs those after it. Entries above the current one
  // still hold older values and are not read.
  for (int k = 7; k >= 0; --k) {
    mpf_class sum(b[k], prec);
    for (int c = k + 1; c < 8; ++c) sum -= a[k][c] * m_mpfTrialH[c];
    m_mpfTrialH[k] = sum / a[k][k];
  }
}

void CProjection::EvaluateSubset() {
  const auto prec = static_cast<mp_bitcnt_t>(m_nPrecision);
  const mpf_class* h = m_mpfTrialH;
  mpf_class error(0, prec);
  // Sums over all pairs held, not only the four that were solved, so a subset has to suit the
  // others too.
  for (int i = 0; i < m_nDPN; ++i) {
    const TPoint2d& p = m_aSrc[static_cast<std::size_t>(i)];
    const TPoint2d& q = m_aDst[static_cast<std::size_t>(i)];
    const mpf_class x(p.x, prec), y(p.y, prec);
    const mpf_class w(h[6] * x + h[7] * y + 1, prec);
    const mpf_class dx(mpf_class(q.x, prec) - (h[0] * x + h[1] * y + h[2]) / w, prec);
    const mpf_class dy(mpf_class(q.y, prec) - (h[3] * x + h[4] * y + h[5]) / w, prec);
    error += sqrt(mpf_class(dx * dx + dy * dy, prec));
  }
  const double sum = error.get_d();
  // Strictly smaller, and the bound shrinks with each success, so of equal solutions the first
  // stays.
  if (sum < m_fBestError) {
    ++m_nImproved;
    m_fBestError = sum;
    for (int i = 0; i < 8; ++i) {
      m_mpfH[i] = m_mpfTrialH[i];
      m_fH[i] = m_mpfTrialH[i].get_d();
    }
  }
}

void CProjection::TransformMultiPrecision(double x, double y, double& X, double& Y, bool useDouble) const {
  if (useDouble) {
    const double* h = m_fH;
    const double w = h[6] * x + h[7] * y + 1;
    X = (h[0] * x + h[1] * y + h[2]) / w;
    Y = (h[3] * x + h[4] * y + h[5]) / w;
    return;
  }
  // Before a Prepare has set the precision, 64 bits are used.
  const auto prec = static_cast<mp_bitcnt_t>(m_nPrecision > 0 ? m_nPrecision : 64);
  const mpf_class* h = m_mpfH;
  const mpf_class px(x, prec), py(y, prec);
  const mpf_class w(h[6] * px + h[7] * py + 1, prec);
  // Rounded to double only here, after the division.
  X = mpf_class((h[0] * px + h[1] * py + h[2]) / w, prec).get_d();
  Y = mpf_class((h[3] * px + h[4] * py + h[5]) / w, prec).get_d();
}
