#pragma once
// Pieces every curve entity of this folder shares: property rows, reports,
// number texts, the snap candidate choice, curve resolution and the hooks for
// what lives elsewhere (the polyline that explode builds, the view pixel size).

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/database/entity.h"
#include "shared/geometry/ge_point.h"

class CQvStream;
class GxDbBlock;
class GxDrawing;
class GxPaintBuf;

// Type code of the point entity (the database's list of codes does not name it).
inline constexpr std::int16_t kTypePoint = 107;

// Edit kinds of a property row.
enum GxPropEditKind : int { kEditValue = 1, kEditChoice = 2, kEditTwoState = 8 };
// Row flag: the value cannot be edited in the property window.
inline constexpr int kPropRowReadOnly = 4;
// Row flag: the row does not apply in the entity's present state; no value shows.
inline constexpr int kPropRowInactive = 16;

/// Everything the property window needs of one row. GetPropRow of the entities
/// fills the database's plain row (id, value type, label key); the window asks
/// GetRowInfo of the entity's class for the rest.
struct GxPropRowInfo {
  int id = 0;  // 0 for the group header
  int type = kPropTypeNone;
  const char16_t* labelKey = u"";
  int editKind = kEditValue;
  int flags = 0;
  bool group = false;
  // Texts of a two-state choice.
  std::array<const char16_t*, 3> choiceNames{u"", u"", u""};
  // Entries of a choice row (at most 2000).
  std::vector<std::int64_t> values;
};

/// Static description of one row of a class's property table.
struct GxPropRowDef {
  int id;
  int type;
  const char16_t* labelKey;
  int editKind;
  int flags;
};

/// Fills a plain row from a table; false past its end.
bool FillPropRow(const GxPropRowDef* table, int count, int row, GxPropRow& out);
/// Fills the full row description from a table; the group header is row 0.
bool FillPropRowInfo(const GxPropRowDef* table, int count, int row, GxPropRowInfo& out);

// ---- Reports ------------------------------------------------------------------
/// NotifyEntPropDouble unless the entity's block has its reports suspended; also
/// silent when the values are equal.
void ReportDouble(GxDbEntity* e, int id, double oldValue, double newValue, int vertex = 0);
void ReportBool(GxDbEntity* e, int id, bool oldValue, bool newValue);
/// Moves a centre by a vector; unless reports are suspended, updates the hatches
/// bounded by the entity, reports the coordinates that changed and marks it changed.
void MoveCentreReported(GxDbEntity& e, double& cx, double& cy, const CGePoint& v, int idX, int idY);
/// The setter of a plain coordinate: stores the value, reports it and marks the
/// entity changed; false (and nothing done) when it is the value already.
bool StoreReportedDouble(GxDbEntity& e, double& field, double value, int id);

// ---- Texts of property values ---------------------------------------------------
/// A length with the drawing's linear precision (4 decimals without a drawing).
std::u16string FormatLengthOf(const GxDbEntity& e, double value);
/// An angle in the drawing's unit, base angle and direction.
std::u16string FormatAngleOf(const GxDbEntity& e, double angle, bool normalise);
/// The leading decimal number of a text (wcstod rules), 0 when none.
double LeadingDouble(std::u16string_view text);
/// The leading integer of a text (_wtoi rules), 0 when none.
std::int64_t LeadingInteger(std::u16string_view text);
/// The inverse of FormatAngleOf; radians.
double ParseAngleOf(const GxDbEntity& e, std::u16string_view text);
/// Length text as the grip labels print it: `decimals` fixed decimals (at most 8),
/// trailing zeros dropped but one kept after the point; 0 decimals round halves
/// away from zero to an integer.
std::u16string FormatGripNumber(double value, int decimals);

// ---- File records ------------------------------------------------------------------
/// Reads the centre that circle, arc and ellipse records start with, after the
/// common header: files before version 41 hold three unused doubles before it,
/// files before the elevation version the elevation after it.
void ReadCentreRecord(CQvStream& s, GxDbEntity& e, double& cx, double& cy);

// ---- Geometry blocks ---------------------------------------------------------------
/// Writes the values at the start of a GetGeom block, as doubles in the machine's
/// byte order (the block need not be aligned); returns the bytes written, where a
/// trailing flag byte goes.
std::size_t PutGeomDoubles(void* block, std::initializer_list<double> values);
/// Reads doubles from the start of a SetGeom block into the fields, in order;
/// returns the bytes read.
std::size_t TakeGeomDoubles(const void* block, std::initializer_list<double*> fields);

// ---- Grips --------------------------------------------------------------------------
/// Clears a grip and makes it the entity's grip `key`.
void StartGrip(const GxDbEntity& e, int key, GxGrip& grip);
/// Makes a plain grip (kind 0) of the entity at a point that is its own base point;
/// the angle and value are left as they are.
void SetPointGrip(const GxDbEntity& e, int key, const CGePoint& p, GxGrip& grip);
/// Grips 0 and 1 of an entity placed by its centre and turned by an angle: both sit
/// at the centre, grip 1 turns the entity (kind 1 with its angle). False, and the
/// grip untouched, for any other key.
bool SetCentreGrips(const GxDbEntity& e, int key, const CGePoint& centre, double angle, GxGrip& grip);

// ---- Snap candidates ----------------------------------------------------------------
/// Keeps the nearest candidate of a snap query, the earliest on ties.
class SnapPicker {
 public:
  explicit SnapPicker(const CGePoint& cursor) : cursor_(cursor) {}
  /// Offers a candidate; returns its distance to the cursor.
  double Offer(std::uint32_t kind, const CGePoint& p);
  /// Offers a candidate with a given distance.
  void OfferAt(std::uint32_t kind, const CGePoint& p, double distance);
  bool Found() const { return found_; }
  /// Writes the winner into the query; false when there is none.
  bool WriteTo(GxOsnapQuery& query) const;

 private:
  CGePoint cursor_;
  bool found_ = false;
  double best_ = 1e15;
  std::uint32_t kind_ = 0;
  CGePoint point_;
};

/// Writes a deferred perpendicular or tangent request into the query.
void DeferSnap(GxOsnapQuery& query, std::uint32_t kind, GxDbEntity* entity);

// ---- Tessellation -------------------------------------------------------------------
/// The drawing's curve resolution (64 without a drawing).
int DrawingCurveRes(const GxDbEntity& e);
/// Run flags of a closed outline: 1 unfilled; filled 7 with lineweight 0, else 15.
std::uint8_t ClosedRunFlags(const GxDbEntity& e);
/// Closes an entity's tessellation: applies the insert chain and records the run count.
void FinishTessellation(GxPaintBuf& buf);

// ---- Derived entities ------------------------------------------------------------------
/// What offset, split and explode give a new entity of a source: the common
/// properties, the flags less selected and marked, the XData copy and the elevation.
void CopyDerivedProps(const GxDbEntity& source, GxDbEntity& target);
/// Extents of a box as the entity's, with its diagonal; returns the diagonal.
double StoreExtents(GxDbEntity& e, const GxExtents& box);
/// Gives a new entity its extents and the entity-added report; what split,
/// offset and explode make is announced this way once its properties are set.
void AnnounceMade(GxDbEntity& made);
/// Adds an entity derived from `source`: `add` creates it in the block with the
/// block's own added report held back, then it takes the source's derived
/// properties, loses the flags in `dropFlags` and is announced. Null when `add`
/// gives none.
GxDbEntity* AddDerived(const GxDbEntity& source, GxDbBlock& block, std::uint32_t dropFlags,
                       const std::function<GxDbEntity*()>& add);
/// Explode of a curve into one plain polyline through its outline points: 1 when
/// the polyline is added to the block with the source's derived properties, 0
/// when no polyline maker is registered or it makes none.
int AddExplodedPolyline(const GxDbEntity& source, GxDbBlock& block, const CGePoint* points, int count,
                        bool closed);

// ---- Hooks to other parts of the engine ----------------------------------------------
/// Builds a plain (fit 0) polyline from points in the block, with no entity-added
/// report of its own. The polyline registers it; explode fails while none is.
using GxPolylineMaker = GxDbEntity* (*)(GxDbBlock* block, const CGePoint* points, int count, bool closed);
void RegisterPolylineMaker(GxPolylineMaker maker);
GxPolylineMaker FindPolylineMaker();

/// Drawing units per screen pixel of the view that paints or picks (the view sets
/// it around its work; construction-line hits use it).
double ViewPixelSize();
void SetViewPixelSize(double size);

/// The last step of a crossing pick: tessellates the entity into the reset buffer at
/// the view's pick pixel size (or the default resolution without one) and tells
/// whether any run crosses the rectangle.
bool TessellationCrossesRect(const GxDbEntity& e, GxPaintBuf& buf, const GxExtents& r);

/// Regenerates the associative hatches that use the entity as a boundary; the
/// hatch registers it.
using GxHatchUpdater = void (*)(GxDbBlock* block, GxDbEntity* boundary);
void RegisterHatchUpdater(GxHatchUpdater updater);
/// Calls the updater when the entity is a hatch boundary (flag 0x40000).
void UpdateAssocHatches(GxDbEntity* e);

/// True while the Control key is down and Shift is up (grip constraints). The
/// view registers the keyboard query; without one no key is down.
using GxKeyStateQuery = bool (*)();
void RegisterConstrainQuery(GxKeyStateQuery query);
bool GripConstrained();

/// Registers the creators, split operations and names of this folder's entities
/// with the block's factory. The engine's start-up calls it once.
void RegisterCoreEntities();
