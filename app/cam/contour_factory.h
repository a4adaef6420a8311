#pragma once
// What the CAM readers and the block splitter need of the application: a contour
// factory and the choice of the process layer for an imported layer name.

#include <Standard_Handle.hxx>

#include <string>

class DVDrill;
class DVDrill3D;

/// The application's contour factory and layer selector (the application object
/// implements it).
class IPrjSpec {
 public:
  virtual ~IPrjSpec() = default;
  /// A new empty DUZ contour on the current process layer. The block splitter calls it
  /// from its worker threads too (while the calling thread holds the drawing lock), so
  /// it may read the application's state but not change it.
  virtual opencascade::handle<DVDrill> CreateDrill(int fileKind, int notRead) = 0;
  /// The same as CreateDrill.
  virtual opencascade::handle<DVDrill> CreateDrill2(int fileKind, int notRead) = 0;
  /// A new 3D contour, or null when the application makes none.
  virtual opencascade::handle<DVDrill3D> CreateDrill3D(int fileKind) = 0;
  /// Reserved; returns no object.
  virtual void* Reserved() { return nullptr; }
  /// Makes the process layer for the name current for the contours created next.
  virtual void SelectLayerByName(const std::string& layerName) = 0;
};
