#pragma once
// The engine's one triangulated surface: surveyed points, the triangles over them,
// the boundary that limits triangulation, isolines, fill bands and the display
// settings the view draws them with. Every exported TIN function and every view
// window works on the single instance TheTinModel().

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object_registry.h"
#include "engine/tin/tin_front.h"
#include "shared/util/qv_list.h"

class CQvStream;

namespace gx::tin {

inline constexpr std::int16_t kTinObjectKind = 2206;
/// Header keys that mark items for deletion in one pass.
inline constexpr std::int64_t kKeyDelete = 0x4995CDD1;
inline constexpr std::int64_t kKeyDuplicate = 0x69B861BC;
inline constexpr int kMaxBoundary = 10000;
inline constexpr int kMaxPointTypes = 30;

/// A surveyed point.
class CTinPoint : public CQvObject {
 public:
  CTinPoint();
  /// Copies texts, position, type, number and region mark; the walk mark starts clear.
  CTinPoint(const CTinPoint& other);
  CTinPoint& operator=(const CTinPoint&) = delete;
  ~CTinPoint() override;

  CTinPoint* NextPoint() const { return static_cast<CTinPoint*>(Next()); }
  CTinPoint* PrevPoint() const { return static_cast<CTinPoint*>(Prev()); }

  /// Name of 1 to 99 characters; anything else leaves the point unnamed.
  void SetName(std::u16string_view text);
  void SetNote(std::u16string_view text) { note.assign(text); }
  void SetImageFile(std::u16string_view text) { imageFile.assign(text); }
  /// Kept only when at least 2 characters long.
  void SetData(std::u16string_view text);
  /// Splits the data into 10 lines of at most 31 characters; false when it does not fit.
  bool SplitData(std::u16string lines[10]) const;
  /// False for a line above 9 or data that does not split.
  bool GetDataLine(int line, std::u16string& out) const;
  /// False for a line above 9, a text of 32 or more characters or data that does not split.
  bool SetDataLine(int line, std::u16string_view text);

  std::u16string name;
  std::uint8_t nameLength = 0;
  std::u16string note;
  std::int64_t number = 0;
  std::uint8_t walkMark = 0;
  std::u16string imageFile;
  std::u16string data;
  std::uint8_t type = 0;
  double x = 0, y = 0, z = 0;
  std::int32_t regionMark = 0;
  std::uint8_t inView = 0;
};

/// A triangle over three points of the model; it owns nothing.
class CTinTrian : public CQvObject {
 public:
  CTinTrian(CTinPoint* a, CTinPoint* b, CTinPoint* c);
  CTinTrian(const CTinTrian&) = delete;
  CTinTrian& operator=(const CTinTrian&) = delete;
  ~CTinTrian() override;

  CTinTrian* NextTrian() const { return static_cast<CTinTrian*>(Next()); }

  void UpdateBox();
  void UpdatePlane();
  void Update() { UpdateBox(); UpdatePlane(); }
  /// Strictly inside: a point on an edge or at a vertex is in no triangle.
  bool Contains(double px, double py) const;
  bool BoxContains(double px, double py) const {
    return px >= box[0] && px <= box[2] && py >= box[1] && py <= box[3];
  }
  double ZAt(double px, double py) const;
  void SwapLastVertices();
  bool HasVertex(const CTinPoint* p) const { return v[0] == p || v[1] == p || v[2] == p; }
  bool HasEdge(const CTinPoint* p, const CTinPoint* q) const { return p != q && HasVertex(p) && HasVertex(q); }
  bool IsCounterClockwise() const;
  double Aspect() const;
  bool IsSelected() const { return (flags & 1) != 0; }
  void SetSelected(bool on) { flags = on ? (flags | 1) : (flags & ~1); }
  /// The segment where the plane at elevation z cuts the triangle.
  bool LevelSegment(double level, double seg[4]) const;
  /// True when an edge properly crosses one of the segments (x1, y1, x2, y2 each).
  bool CrossesSegments(const std::vector<std::array<double, 4>>& segments) const;

  double ax = 0, ay = 0, az = 0;
  double slopeY = 0;
  double slopeXNeg = 0;
  double nx = 0, ny = 0, nz = 0;
  double box[4] = {0, 0, 0, 0};
  double zRange[2] = {0, 0};
  double cx = 0, cy = 0, cz = 0;
  std::uint8_t flat = 1;
  std::int64_t number = 0;
  std::uint8_t flags = 0;
  CTinPoint* v[3] = {nullptr, nullptr, nullptr};
  std::int64_t drawFlags = 0;
  std::uint8_t visible = 0;
};

struct CTinIsoVertex {
  double x = 0, y = 0;
};

/// One contour line: its vertices, its elevation and whether it is bold.
class CTinIsoline : public CQvObject {
 public:
  CTinIsoline(std::vector<CTinIsoVertex> vertices, bool closed, double level, int bold);
  CTinIsoline(const CTinIsoline&) = delete;
  CTinIsoline& operator=(const CTinIsoline&) = delete;
  ~CTinIsoline() override;
  CTinIsoline* NextIso() const { return static_cast<CTinIsoline*>(Next()); }

  const std::vector<CTinIsoVertex>& Vertices() const { return m_vertices; }
  bool closed = false;
  double level = 0;
  int bold = 0;

  /// The handle a host receives: a serial number never given twice, so a handle
  /// kept past its isoline names nothing (even when the memory is reused).
  void* Handle() const;
  /// The live isoline of a handle, or null.
  static CTinIsoline* FromHandle(const void* handle);
  /// The handle of vertex `index` (below 2^24 - 1), or null beyond the vertices.
  void* VertexHandle(std::size_t index) const;
  /// The live isoline and vertex index of a vertex handle; null for anything else.
  static CTinIsoline* FromVertexHandle(const void* handle, std::size_t& index);

 private:
  std::vector<CTinIsoVertex> m_vertices;
  std::uint64_t m_serial = 0;
};

/// One elevation band of the colour fill.
class CFillRange : public CQvObject {
 public:
  CFillRange(double lo, double hi, double zmin, double zrange)
      : low(lo), high(hi), value(((lo + hi) / 2 - zmin) / zrange) {}
  double low, high, value;
};

/// One crossing of a line with a triangle edge.
struct CInterPnt {
  const CTinPoint* start = nullptr;
  const CTinPoint* end = nullptr;
  double x = 0, y = 0, z = 0, distance = 0;
};

/// A vertex of a host's boundary outline: position and the point number it names.
struct TinOutlineVertex {
  double x = 0, y = 0;
  std::int64_t number = 0;
};

struct TinLocationCell {
  std::vector<CTinTrian*> triangles;
  double rect[4] = {0, 0, 0, 0};
};


/// Progress of the automatic boundary: code 0 start, 1 vertex added (value = count),
/// 2 end; false cancels.
using TinBoundaryProgress = bool (*)(int code, int value, void* user);
/// Progress of the one-shot triangulation every 101 steps; false cancels.
using TinTriangulateProgress = bool (*)(const CTinFront& front, void* user);
/// Progress of isoline generation (cannot cancel).
using TinIsolineProgress = void (*)(double level, int made, void* user);
/// Progress of the location index: range first (value = cells), then cells done.
using TinIndexProgress = void (*)(bool range, std::int64_t value, void* user);

enum class LandXmlText { kProject, kApplication, kDescription, kManufacturer, kVersion, kUrl, kTime };

class CTinModel {
 public:
  CTinModel();
  virtual ~CTinModel();
  CTinModel(const CTinModel&) = delete;
  CTinModel& operator=(const CTinModel&) = delete;

  // The marker the interface checks: it follows the virtual-table pointer.
  std::int32_t marker = 0x2DCAC578;

  // ---- points and triangles ----
  CTinPoint* FirstPoint() const { return static_cast<CTinPoint*>(m_points.Head()); }
  CTinTrian* FirstTrian() const { return static_cast<CTinTrian*>(m_triangles.Head()); }
  CTinIsoline* FirstIso() const { return static_cast<CTinIsoline*>(m_isolines.Head()); }
  CFillRange* FirstBand() const { return static_cast<CFillRange*>(m_bands.Head()); }
  std::size_t PointCount() const { return m_points.Count(); }
  std::size_t TriangleCount() const { return m_triangles.Count(); }
  std::size_t IsolineCount() const { return m_isolines.Count(); }
  std::size_t BandCount() const { return m_bands.Count(); }
  bool HasPoint(const CTinPoint* p) const { return m_points.Contains(p); }
  bool HasTriangle(const CTinTrian* t) const { return m_triangles.Contains(t); }

  CTinPoint* AddPoint(std::u16string_view name, double x, double y, double z, std::uint8_t type,
                      std::u16string_view note);
  CTinPoint* AddPointXYZ(double x, double y, double z);
  /// Adds a copy of a point of another model, keeping its number.
  CTinPoint* AddPointCopy(const CTinPoint& source);
  CTinTrian* AddTriangle(CTinPoint* a, CTinPoint* b, CTinPoint* c, bool check);
  CTinTrian* AddTriangleByNumbers(std::int64_t a, std::int64_t b, std::int64_t c, bool check);
  bool DeletePoint(CTinPoint* p);
  int DeleteTrianglesOfPoint(CTinPoint* p);
  bool DeleteTriangle(CTinTrian* t);
  int DeleteSelectedTriangles();
  void ClearTriangleSelection();
  void DeleteAllTriangles();
  void DeleteAllIsolines() { m_isolines.DeleteAll(); }
  void Clear();
  void UpdateExtents();
  void Update();
  int UpdateTrianglesOfPoint(CTinPoint* p);
  void RenumberPoints();
  void RenumberTriangles();
  void DropLocationIndex();

  // ---- settings ----
  bool SetPointTypeCount(int n);
  int PointTypeCount() const { return m_pointTypeCount; }
  std::uint32_t GetPointTypeColor(int index) const;
  bool SetPointTypeColor(int index, std::uint32_t color);
  bool SetPointType(CTinPoint* p, int type);
  bool SetIsolineStep(double s);
  bool SetIsolineBase(double b) { isolineBase = b; return true; }
  bool SetBoldStep(int n);
  bool SetSmooth(bool on) { smooth = on; return true; }
  bool SetBandStep(double b);
  void GetPaletteEntry(int index, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) const;
  /// Counts its index from the high end: index 0 sets entry 255.
  void SetPaletteEntry(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b);
  void SetImagesFolder(std::u16string_view text);
  void SetHeaderText1(std::u16string_view text) { headerText1.assign(text); }
  void SetHeaderText2(std::u16string_view text) { headerText2.assign(text); }
  void SetLandXmlText(LandXmlText which, std::u16string_view text);
  const std::u16string& GetLandXmlText(LandXmlText which) const;
  void SetFileName(std::u16string_view path);

  // ---- location (tin_locate.cpp) ----
  CTinTrian* TriangleAt(double x, double y) const;
  bool GetZ(double x, double y, double& z, CTinTrian** triangle = nullptr) const;
  bool BuildLocationIndex(TinIndexProgress progress = nullptr, void* user = nullptr);
  bool HasLocationIndex() const { return !m_cells.empty(); }
  const std::vector<TinLocationCell>& LocationCells() const { return m_cells; }
  double IndexCellSize() const { return m_cellSize; }
  std::int64_t IndexColumns() const { return m_columns; }
  std::int64_t IndexRows() const { return m_rows; }
  CTinPoint* NearestPoint(double x, double y) const;
  CTinPoint* FindPointNear(double x, double y, double tolerance) const;
  CTinPoint* FindPointByNumber(std::int64_t number) const;
  CTinPoint* FindPointInBox(const double rect[4]) const;
  bool AnyTriangleInRect(const double rect[4]) const;
  int IntersectLine(double x1, double y1, double x2, double y2);
  bool GetIntersection(int index, double& x, double& y, double& z) const;
  int IntersectionCount() const { return static_cast<int>(m_inter.size()); }

  // ---- boundary (tin_boundary.cpp) ----
  bool AutoBoundary(double distance, TinBoundaryProgress progress = nullptr, void* user = nullptr);
  bool SetBoundaryFromPolyline(const std::vector<TinOutlineVertex>& outline);
  void ClearBoundary() { m_boundary.clear(); boundaryDefined = false; }
  int BoundaryCount() const { return static_cast<int>(m_boundary.size()); }
  CTinPoint* GetBoundaryVertex(int index) const;
  bool IsBoundaryVertex(const CTinPoint* p) const;
  int FindBoundaryVertex(double x, double y, double tolerance) const;
  bool InsertBoundaryVertex(int index, CTinPoint* p);
  bool RemoveBoundaryVertex(int index);
  bool ReplaceBoundaryVertex(int index, CTinPoint* p);
  double BoundaryBend(int index, double x, double y) const;
  std::vector<std::array<double, 2>> BoundaryPolygon() const;
  bool InsideBoundary(double x, double y) const;
  bool BoundaryTouchesRect(const double rect[4]) const;
  bool BoundaryInsideRect(const double rect[4]) const;
  int MoveBoundedPart(double dx, double dy, double dz);
  int DeletePointsInBoundary();
  int DeleteTrianglesInBoundary();
  bool CopyPart(CTinModel& target, int mode);
  /// Sets the boundary as read from a record (numbers already resolved).
  void SetBoundaryPoints(std::vector<CTinPoint*> points, bool defined);

  // ---- triangulation (tin_front.cpp) ----
  bool Triangulate(std::int64_t* pointsTaken, std::int64_t* trianglesMade, TinTriangulateProgress progress = nullptr,
                   void* user = nullptr);
  bool StartStepTriangulation();
  bool TriangulationStep();
  bool FinishStepTriangulation();
  bool StepRunning() const { return m_stepRunning; }
  const CTinFront* StepFront() const { return m_stepFront.get(); }

  // ---- editing (tin_edit.cpp) ----
  bool SwapDiagonal(CTinTrian* first, CTinTrian* second);
  void NormalizeTriangles();
  int DeleteTrianglesByPolyline(const std::vector<std::array<double, 2>>& vertices, bool closed);
  int DeleteDuplicatePoints(double tolerance);
  CTinTrian* PickEdge(const double rect[4], CTinPoint** p, CTinPoint** q, CTinTrian** other) const;

  // ---- isolines and bands ----
  int GenerateIsolines(TinIsolineProgress progress = nullptr, void* user = nullptr);
  CTinIsoline* AddIsoline(std::vector<CTinIsoVertex> vertices, bool closed, double level, int bold);
  int BuildFillBands();
  bool FillValueAt(double z, double& value) const;
  /// The fill picture's colour at a drawing point: the band of the surface's height
  /// there, as its fill palette entry; black and false over no triangle or band.
  bool FillColorAt(double x, double y, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) const;

  // ---- records and files (tin_record.cpp, tin_files.cpp, tin_landxml.cpp) ----
  bool WriteRecord(CQvStream& stream);
  bool ReadRecord(CQvStream& stream);
  bool LoadFile(std::u16string_view path);
  bool SaveFile(std::u16string_view path, int scope);
  bool ReadTot(std::u16string_view path);
  /// Reads points text from an open file, which it closes.
  bool ReadPointsText(std::FILE* file);
  bool ExportLandXml(std::u16string_view path) const;

  // ---- data ----
  std::u16string fileName;
  std::u16string imagesFolder;
  std::int32_t fileVersion = 0;
  std::u16string headerText1, headerText2;
  double extents[6] = {0, 0, 0, 0, 0, 0};
  std::int64_t nextPointNumber = 0;
  std::int64_t nextTriangleNumber = 0;
  double isolineStep = 1;
  double isolineBase = 0;
  std::int32_t boldStep = 5;
  double bandStep = 1;
  bool smooth = false;
  double storedRect[4] = {0, 0, 0, 0};
  std::uint8_t display[16] = {1, 1, 0, 1, 1, 1, 1, 0, 0, 1, 0, 1, 1, 0, 0, 0};
  std::int32_t reservedCount = 10;
  double vectorScale = 30;
  double fillStep = 1;
  double fillPixelSize = 1;
  std::uint32_t colors[10] = {0xFF0000, 0x646464, 0xFF0000, 0xFF0000, 0x009B00,
                              0x00FF00, 0x00FFFF, 0x3200FA, 0xFF00FF, 0x0000FF};
  std::uint32_t pointTypeColors[kMaxPointTypes];
  std::uint8_t palette[3][256];
  bool boundaryDefined = false;
  double boundaryDistance = 0;
  std::int64_t stepPointsTaken = 0;
  std::int64_t stepTrianglesMade = 0;

  /// Display flag n (1 to 16).
  bool Flag(int n) const { return display[n - 1] != 0; }
  const std::vector<CTinPoint*>& Boundary() const { return m_boundary; }

 private:
  friend class TinModelAccess;
  bool SetUpFront(CTinFront& front, std::int64_t& pointsTaken);
  void BuildPalette();
  void GrowExtents(const CTinPoint& p);
  void DeleteMarkedTriangles(bool& any);

  RegistryEntry m_registry{ObjectKind::kTinModel, this};
  int m_pointTypeCount = 1;
  CQvList m_points;
  CQvList m_triangles;
  CQvList m_bands;
  CQvList m_isolines;
  double m_cellSize = 0;
  std::int64_t m_columns = 0, m_rows = 0;
  std::vector<TinLocationCell> m_cells;
  std::vector<CTinPoint*> m_boundary;
  std::vector<CInterPnt> m_inter;
  bool m_stepRunning = false;
  std::unique_ptr<CTinFront> m_stepFront;
  std::u16string m_xml[7];
};

/// The smoothed copy of an isoline's vertices (7 samples per vertex).
std::vector<CTinIsoVertex> SmoothIsoline(const std::vector<CTinIsoVertex>& v, bool closed);

/// The engine's one model.
CTinModel& TheTinModel();

/// The elevation the view shows under the cursor: only while display flag 15 is on
/// and a triangle holds the point.
bool TinHeightUnderCursor(const CTinModel& model, double x, double y, double& z);

/// The engine number style: fixed decimals, trailing zeros dropped down to one.
std::string FormatTinNumber(double value, int decimals);

}  // namespace gx::tin
