// Nearest-neighbour path ordering.
#include "app/cam/path_optimization.h"

#include <algorithm>
#include <limits>

#include "app/cam/progress_info.h"
#include "app/shell/core/logger.h"

bool CPathOptimization::Execute(IProgressInfo& progress, NCollection_Sequence<Handle(DVDrill)>& drills) {
  const int n = drills.Length();
  progress.ShowText("进行路径优化[Nearest]：", 0);
  progress.ShowProgress(0, n);
  if (n == 0) {
    progress.ShowText("Path optimization finished", 0);
    progress.ShowProgress(n, n);
    progress.ShowProgress(-1, n);
    return true;
  }
  const int step = std::max(1, n / 100);

  NCollection_Sequence<Handle(DVDrill)> ordered;
  Handle(DVDrill) current = drills.First();
  drills.Remove(1);
  ordered.Append(current);
  if (current.IsNull() || current->m_seqVertex.IsEmpty()) {
    CLogger::GetInstance()->WriteLine(CLogger::ERROR,
                                      "[CPathOptimization::Execute]invalid drill found at first,no vertexs!");
    progress.ShowText("路径优化失败[1]", 0);
    progress.ShowProgress(-1, n);
    return false;
  }

  TPoint2d at = current->m_seqVertex.Last().pt;
  int k = 1;
  while (!drills.IsEmpty()) {
    double best = std::numeric_limits<double>::max();
    int chosen = 0;
    for (int i = 1; i <= drills.Length();) {
      const Handle(DVDrill)& d = drills.Value(i);
      if (d.IsNull() || d->m_seqVertex.IsEmpty()) {
        drills.Remove(i);  // nothing to travel to: it leaves the job
        continue;
      }
      const double dist = Distance(at, d->m_seqVertex.First().pt);
      if (dist < best) best = dist, chosen = i;
      ++i;
    }
    if (chosen == 0) break;
    current = drills.Value(chosen);
    drills.Remove(chosen);
    ordered.Append(current);
    at = current->m_seqVertex.Last().pt;
    k = std::min(k + 1, n);
    if (k % step == 0) progress.ShowProgress(k, n);
  }
  drills.Append(ordered);
  progress.ShowText("Path optimization finished", 0);
  progress.ShowProgress(n, n);
  progress.ShowProgress(-1, n);
  return true;
}
