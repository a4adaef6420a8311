/*
 * Makes empty contours on demand and counts them; the 2D ones carry the layer id of the name
 * selected last.
 */
#include "app/camfiles/prj_interface_fake.h"

#include <algorithm>

Handle(DVDrill) CTestPrjSpec::CreateDrill(int, int) {
  Handle(DVDrill) drill = new DVDrillDUZ();
  drill->SetLayer(m_nCurrentLayerId);
  ++m_nCreated;
  return drill;
}

Handle(DVDrill3D) CTestPrjSpec::CreateDrill3D(int) {
  if (!m_bMake3D) return Handle(DVDrill3D)();
  ++m_nCreated;
  return new DVDrill3D();
}

void CTestPrjSpec::SelectLayerByName(const std::string& layerName) {
  m_selected.push_back(layerName);
  // Names map onto Layer1.. in order of first appearance, like the automatic layer map.
  auto it = std::find(m_names.begin(), m_names.end(), layerName);
  size_t index = static_cast<size_t>(it - m_names.begin());
  if (it == m_names.end()) m_names.push_back(layerName);
  // `index` was taken before a new name was added: the first name gives 8, the second 9, the
  // twelfth and later ones 19.
  m_nCurrentLayerId = 8 + static_cast<int>(std::min<size_t>(index, 11));
}
