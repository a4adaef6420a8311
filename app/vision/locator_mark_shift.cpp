// The saved copy of the mark table's design positions. The array run looks for the
// marks of every second row at shifted places: it saves the positions once, shifts them
// for such a row and puts them back for the next one and at its end.
#include "app/shell/core/logger.h"
#include "app/vision/locator.h"

std::vector<TMarkData*> CMarkLocator::MarkSetsWithDesignPositions() {
  std::vector<TMarkData*> sets = {&m_GlobalMarks1, &m_GlobalMarks2};
  for (TMarkData& set : m_ModuleMarks) sets.push_back(&set);
  return sets;
}

void CMarkLocator::SaveMarkPositions() {
  m_savedMarkPositions.clear();
  for (const TMarkData* set : MarkSetsWithDesignPositions()) {
    std::vector<TPoint2d> positions;
    for (int i = 0; i < set->m_nMarkCount; ++i) positions.push_back({set->DesignX(i), set->DesignY(i)});
    m_savedMarkPositions.push_back(std::move(positions));
  }
}

bool CMarkLocator::RestoreMarkPositions() {
  const std::vector<TMarkData*> sets = MarkSetsWithDesignPositions();
  bool sameShape = !m_savedMarkPositions.empty() && sets.size() == m_savedMarkPositions.size();
  for (size_t k = 0; sameShape && k < sets.size(); ++k)
    sameShape = static_cast<size_t>(sets[k]->m_nMarkCount) == m_savedMarkPositions[k].size();
  if (!sameShape) {
    // A rebuilt list holds the drawing's own positions already; an old copy would put
    // marks where the job has none.
    if (!m_savedMarkPositions.empty())
      LocatorLog(CLogger::WARNING, "The mark list changed since its positions were saved; they are not put back");
    return false;
  }
  for (size_t k = 0; k < sets.size(); ++k)
    for (size_t i = 0; i < m_savedMarkPositions[k].size(); ++i) {
      sets[k]->m_Marks[i][0] = m_savedMarkPositions[k][i].x;
      sets[k]->m_Marks[i][1] = m_savedMarkPositions[k][i].y;
    }
  return true;
}

void CMarkLocator::ShiftMarkPositions(double dx, double dy) {
  for (TMarkData* set : MarkSetsWithDesignPositions())
    for (int i = 0; i < set->m_nMarkCount && i < kMaxMarksPerSet; ++i) {
      set->m_Marks[i][0] += dx;
      set->m_Marks[i][1] += dy;
    }
}
