#pragma once

#include <cstdint>

// Values of the drawing database that other subsystems, the native file and the
// host interface share: object markers, entity and record flags, type codes,
// colour codes, property and event ids.
namespace gx {

// ---- Object markers (checked by the interface before a handle is used) -------
inline constexpr std::int16_t kEntityMarker = 15349;
inline constexpr std::int16_t kRecordMarker = 2009;
inline constexpr std::int32_t kDrawingMarker = 20090213;
inline constexpr std::int32_t kEventMarker = 0xA16C1BB;

// ---- Native drawing file -------------------------------------------------------
inline constexpr int kFileVersion = 157;
// Closes every entity record, so a record that read more or less than it wrote is
// caught at once.
inline constexpr std::int32_t kEntityEndMark = 123456789;
// Versions whose ids are 8 bytes, whose entity header carries the elevation, ...
inline constexpr int kVersionWideIds = 49;
inline constexpr int kVersionTwoWordIds = 40;  // 40..48: two 32-bit words, second skipped
inline constexpr int kVersionElevation = 54;
inline constexpr int kVersionDrawingId = 100;
inline constexpr int kVersionTextDetail = 104;
inline constexpr int kVersionInsertOnlyGrip = 127;
inline constexpr int kVersionBarcodeFill = 132;

constexpr bool IsAcceptedFileVersion(int v) { return (v >= 31 && v <= 64) || (v >= 100 && v <= 157); }

// ---- Entity flags ----------------------------------------------------------------
enum EntityFlag : std::uint32_t {
  kEntErased = 0x1,
  kEntSelected = 0x8,
  kEntClosed = 0x10,
  kEntFilled = 0x20,
  // Hidden by the user, or still being placed by a command: left out of drawing,
  // extents, picking and select-all alike.
  kEntHidden = 0x80,
  kEntLocked = 0x100,
  kEntMarked = 0x200,
  kEntClipboard = 0x400,
  kEntNotErasable = 0x800,
  kEntChanged = 0x2000,
  kEntTextKind = 0x10000,
  kEntHatchBoundary = 0x40000,
  kEntHasXData = 0x80000,
  kEntNoLinetype = 0x100000,
  kEntOwnBit = 0x01000000,
  kEntSolid = 0x08000000,
};

// ---- Table record flags (layer state flags share the word) ------------------------
enum RecordFlag : std::uint32_t {
  kLayerLocked = 0x2,
  kLayerNoPrint = 0x4,
  kLayerOff = 0x8,
  kLayerUnlisted = 0x10,
  kLayerNoExport = 0x20,  // stored for the host; the DXF export leaves such layers out
  kRecStandard = 0x80,  // built-in record ("0", "Standard", ...)
  kRecProtected = 0x100,
  kLayerNoSnap = 0x800,
  kRecNotErasable = 0x800,
  kRecDeleted = 0x80000000u,
};

// Block record flags.
enum BlockFlag : std::uint32_t {
  kBlockHandled = 0x2,
  kBlockRedefined = 0x4,
  kBlockChanged = 0x4,
  kBlockUniformScale = 0x20,
  kBlockHasAttdefs = 0x80,
};

// ---- Table record kinds --------------------------------------------------------------
enum TableKind : std::int16_t {
  kTableLayer = 1,
  kTableLinetype = 2,
  kTableTextStyle = 3,
  kTableDimStyle = 4,
  kTablePntStyle = 5,
  kTableImage = 6,
  kTableMlineStyle = 8,
  kTableFilling = 9,
  kTableBlock = 10,
};

// Block kinds.
enum BlockKind : std::uint8_t { kBlockModel = 1, kBlockLayout = 2, kBlockNamed = 3 };

// ---- Entity type codes ---------------------------------------------------------------
enum EntityType : std::int16_t {
  kTypeLine = 101,
  kTypePolyline = 102,
  kTypeCircle = 103,
  kTypeArc = 104,
  kTypeBlockRef = 105,
  kTypeXline = 108,
  kTypeEllipse = 109,
  kTypeText = 110,
  kTypeTextWin = 111,
  kTypeImageRef = 115,
  kTypeViewport = 116,
  kTypeClipRect = 117,
  kTypeRect = 118,
  kTypeAttdef = 120,
  kTypeEcw = 121,
  kTypeMText = 122,
  kTypeArcText = 123,
  kTypeHatch = 124,
  kTypeFace = 126,
  kTypeMline = 127,
  kTypeDimFirst = 131,
  kTypeDimLast = 136,
  kTypeLeader = 137,
  kTypeRoadPlan = 141,
  kTypeBarcode = 150,
  kTypeShape = 160,
  kTypeBri = 161,
  kTypeXref = 199,
  kTypeSpiral = 302,
  kTypePtArray = 304,
  kTypeBezier = 306,
  kTypeCustom = 1000,
};

// ---- Colour codes -------------------------------------------------------------------
// Non-negative: RGB 0x00BBGGRR. Negative: 0x80000000 + n (0 ByBlock, 1..255 palette,
// 256 ByLayer, 258/259 special colours).
inline constexpr std::int32_t kColorByBlock = static_cast<std::int32_t>(0x80000000u);
inline constexpr std::int32_t kColorByLayer = static_cast<std::int32_t>(0x80000100u);
inline constexpr std::int32_t kColorBackground = static_cast<std::int32_t>(0x80000103u);
constexpr std::int32_t PaletteColor(int n) { return static_cast<std::int32_t>(0x80000000u | static_cast<std::uint32_t>(n)); }
constexpr bool IsPaletteCode(std::int32_t c) { return c < 0; }
constexpr int PaletteIndex(std::int32_t c) { return static_cast<int>(static_cast<std::uint32_t>(c) & 0x7FFFFFFFu); }

// Lineweights.
inline constexpr std::int16_t kLweightByLayer = -1;
inline constexpr std::int16_t kLweightByBlock = -2;
inline constexpr std::int16_t kLweightDefault = -3;

// ---- Property ids ---------------------------------------------------------------------
enum PropId : int {
  // drawing 3001..3299
  kPropDrwDescription = 3003,
  kPropDrwLocked = 3004,
  kPropDrwModified = 3005,
  kPropDrwExtentsInvisible = 3019,  // DG_DPR_EXTOFFLAY: layers that are off count in the extents
  kPropDrwColor7 = 3033,
  kPropDrwBarcodeSymbology = 3061,
  kPropDrwBarcodesFilled = 3062,
  kPropDrwLwScale = 3064,
  kPropDrwCurLineweight = 3065,
  kPropDrwDefaultLineweight = 3066,
  kPropDrwCurColor = 3081,
  kPropDrwCurFillColor = 3086,
  kPropDrwPickUnlocked = 3109,
  kPropDrwExplodeCurves = 3131,
  kPropDrwExplodeBulgePline = 3132,  // DG_DPR_EXPPLINELA
  kPropDrwExplodeSimplePline = 3133,  // DG_DPR_EXPSIMPLINE
  kPropDrwExplodeTtText = 3134,
  kPropDrwCircleRes = 3171,
  kPropDrwSplineRes = 3172,
  kPropDrwTextDetail = 3173,
  // The view limits, read only (gxDrwSetLimits sets them): min x, min y, max x,
  // max y and the limits-on switch.
  kPropDrwLimitsMinX = 3201,
  kPropDrwLimitsMinY = 3202,
  kPropDrwLimitsMaxX = 3203,
  kPropDrwLimitsMaxY = 3204,
  kPropDrwLimitsOn = 3205,
  // table records 4000..4999
  kPropRecOrder = 4012,
  kPropLayerState = 4115,
  // entities: ids below 5100 are the common ones
  kPropEntId = 5001,
  kPropEntKey = 5002,
  kPropEntColor = 5003,
  kPropEntFilled = 5008,
  kPropEntFillColor = 5012,
  kPropEntFillAlpha = 5017,
  kPropEntFilling = 5018,  // record id
  kPropEntLayer = 5020,  // record id
  kPropEntLinetype = 5021,  // record id
  kPropEntLtScale = 5022,
  kPropEntLineweight = 5023,
  kPropEntBlock = 5024,  // owning block
  kPropEntDrawing = 5025,
  kPropEntLocked = 5026,
  kPropEntVisible = 5027,
  kPropEntHidden = 5028,
  kPropEntType = 5030,
  kPropEntErased = 5031,
  kPropEntNotErasable = 5032,
  kPropEntSelected = 5033,
  kPropEntUserValue = 5040,  // not kept in the drawing file (the public header says so)
  kPropEntXDataTag1 = 5041,
  kPropEntXDataTag2 = 5042,
  kPropEntXDataLength = 5043,
  kPropEntXDataText = 5045,
  kPropEntZ = 5051,
  kPropEntLength = 5060,
  kPropEntCommonLast = 5099,
};

// ---- Host event ids --------------------------------------------------------------------
enum EventId : int {
  kEvGridChanged = 118,
  kEvPolarChanged = 120,
  kEvDrwLoaded = 131,
  kEvEntAdded = 132,
  kEvDrwProp = 134,
  kEvEntProp = 135,
  kEvEntMoved = 136,
  kEvEntScaled = 137,
  kEvEntRotated = 138,
  kEvEntMirrored = 139,
  kEvEntErased = 140,
  kEvSelChanged = 151,
  kEvPickFilter = 152,
  kEvGripEditDone = 163,
  kEvGripMoving = 164,
  kEvLayerTable = 303,
};

}  // namespace gx
