#pragma once
// An IPrjSpec for tests and tools: DUZ contours on the current process layer, 3D
// contours on request, and a record of the layer names it was told.

#include <atomic>
#include <string>
#include <vector>

#include "app/cam/drill.h"
#include "app/camfiles/prj_interface.h"

class CTestPrjSpec : public IPrjSpec {
 public:
  Handle(DVDrill) CreateDrill(int fileKind, int notRead) override;
  Handle(DVDrill) CreateDrill2(int fileKind, int notRead) override { return CreateDrill(fileKind, notRead); }
  Handle(DVDrill3D) CreateDrill3D(int fileKind) override;
  void SelectLayerByName(const std::string& layerName) override;

  /// Whether CreateDrill3D makes contours (the application's factory makes none).
  bool m_bMake3D = true;
  /// The names told, in order.
  std::vector<std::string> m_selected;
  /// Process layer id given to new contours (8 "Layer1" at first).
  int m_nCurrentLayerId = 8;
  /// Contours made so far; a split makes them on its workers too.
  std::atomic<int> m_nCreated{0};

 private:
  std::vector<std::string> m_names;
};
