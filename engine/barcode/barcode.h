#pragma once
// The barcode generator: one symbology, one text and the layout of a barcode box,
// turned into closed outline polylines in drawing coordinates. The barcode entity
// carries one; the multipolygon interface builds one on the stack and hands it its
// own outline list.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/geometry/ge_point.h"
#include "shared/geometry/item_pline_list.h"

class CQvStream;
class GxPaintBuf;

namespace gx {
// Symbology codes shared by the interface, the entity and the generator.
enum BarcodeCode : std::uint64_t {
  kBarcodeCode39 = 0,
  kBarcodeCode93 = 1,
  kBarcodeCode128 = 6,
  kBarcodeEan13 = 7,
  kBarcodeItf = 8,
  kBarcodeEan8 = 9,
  kBarcodeQr = 21,
  kBarcodeMicroQr = 22,
  kBarcodeDataMatrix = 23,
  kBarcodeDataMatrixRect = 24,
};

struct BarcodeSymbology {
  std::uint64_t code;
  const char16_t* name;
};
/// The symbology table in the order lists show it.
const std::vector<BarcodeSymbology>& BarcodeSymbologies();
/// Index of a code in the table, -1 when it is not there.
int BarcodeSymbologyIndex(std::uint64_t code);
inline bool IsBarcode2d(std::uint64_t code) { return code > 20; }

// Result codes of a generation.
enum BarcodeStatus : std::uint64_t {
  kBarcodeOk = 0,
  kBarcodeBlankText = 1,
  kBarcodeUnknownCode = 2,
  kBarcodeTooLong = 3,
  kBarcodeTraceFailed = 4,
  kBarcodeTooFewOutlines = 5,
};

// Longest text a barcode keeps, and the record holds and reads back. Longer texts
// are refused whole: a symbol must never encode a cut payload.
inline constexpr std::size_t kBarcodeMaxText = 4080;
}  // namespace gx

/// One outline in local coordinates, closed.
using BarcodeOutline = std::vector<CGePoint>;

class CGeBarcode {
 public:
  CGeBarcode() = default;
  CGeBarcode(const CGeBarcode&) = delete;
  CGeBarcode& operator=(const CGeBarcode&) = delete;

  // ---- Setters: true when stored ------------------------------------------------------
  bool SetType(std::uint64_t code);
  /// Copies the text up to its first zero character; false (text unchanged) when
  /// that is longer than kBarcodeMaxText.
  bool SetText(std::u16string_view text);
  bool SetPosition(const CGePoint& p);
  bool SetAngle(double a);
  bool SetWidth(double w);
  bool SetHeight(double h);
  bool SetGuardExtension(double e);
  bool SetQuietZone(double q);
  bool SetBarWidthReduction(double d);
  bool SetRatio(double r);
  bool SetInvert(bool on);
  bool SetAddChecksum(bool on);
  bool SetCorrectionLevel(std::uint64_t level);
  bool SetModuleMode(std::uint64_t mode);

  /// Encodes the text with symbology `code` and appends the outlines to `list`, or
  /// to the own outlines (emptied first) when it is null. Mode 0 draws the error
  /// placeholder on failure; mode 1 only measures a rectangular Data Matrix.
  bool Generate(std::uint64_t code, CItemPlineList* list, int mode);
  /// Five local x values of the human-readable digits of EAN symbols; false for
  /// other codes.
  bool GetEanTextSlots(double x[5]) const;
  /// Steps the forced QR mask (next) or returns to automatic choice.
  bool CycleMask(bool next);
  /// Hands the own outlines to a paint buffer as runs; false when there are none.
  bool AddToPaintBuf(GxPaintBuf& buf, int flags) const;
  bool Save(CQvStream& s) const;
  bool Load(CQvStream& s);
  /// Settings and results of another generator; forced mask, status and outlines
  /// are not copied.
  void CopyFrom(const CGeBarcode& other);

  // ---- Fields --------------------------------------------------------------------------
  std::uint64_t type = 0;
  CGePoint position;
  double width = 1.0;
  double height = 1.0;
  double guardExtension = 0.0;
  double angle = 0.0;
  bool addChecksum = false;
  std::uint64_t padCodewords = 0;
  std::uint64_t unusedBits = 0;
  std::int64_t columns = 0;
  std::int64_t rows = 0;
  double moduleSize = 0.0;
  double ratio = 2.5;
  double quietZone = 0.0;
  double barWidthReduction = 0.0;
  bool invert = false;
  std::uint64_t version = 0;
  std::uint64_t correctionLevel = 1;
  std::uint64_t dataType = 0;
  std::uint64_t mask = 3;
  std::int64_t forcedMask = -1;
  char16_t checkCharacter = 0;
  double ean13Slots[4] = {0, 0, 0, 0};
  double ean8Slots[4] = {0, 0, 0, 0};
  CItemPlineList ownOutlines;
  std::uint64_t status = 0;
  std::u16string text;
  std::uint64_t textLength = 0;
  std::uint64_t moduleMode = 0;

  // ---- Module matrices (2D encoders) ---------------------------------------------------------
  /// Appends the outlines of a module matrix (bit 0 dark, row 0 on top) in the
  /// module mode, cleans and counts them and scales them by the module size; on
  /// failure sets status 4 or 5.
  bool AddMatrixOutlines(const std::vector<std::uint8_t>& matrix, int columns, int rows, int minimumCount);

 private:
  bool RunEncoder(int mode);
  bool EncodeCode39();
  bool EncodeCode93();
  bool EncodeCode128();
  bool EncodeEan(bool ean13);
  bool EncodeItf();
  bool EncodeQr();
  bool EncodeMicroQr();
  bool EncodeDataMatrix(bool rectangular, bool measureOnly);
  // Bars of alternating bar/space widths (bar first) in units of the module size,
  // from x; returns the x after the last element.
  double DrawElements(const std::vector<double>& widths, double x, double bottom);
  void AddBar(double left, double right, double bottom, double top);
  void InvertBars();
  void AppendPlaceholder();
  void OffsetOutlines(double d);
  void PlaceOutlines();

  // Outlines of the running generation, in local coordinates until placed.
  std::vector<BarcodeOutline> fresh_;
};

// ---- Outline building blocks usable without a generator ---------------------------------------
/// Squares (mode 2) or round dots (mode 1) of the dark modules in module units;
/// with `invert` the matrix frame comes first.
void BarcodeModuleShapes(const std::vector<std::uint8_t>& matrix, int columns, int rows, int mode, bool invert,
                         std::vector<BarcodeOutline>& out);
/// Merged outlines of the dark modules (or of the light ones inside a one-module
/// border with `invert`): dark regions clockwise, holes counter-clockwise. False
/// when an edge has no continuation.
bool TraceModuleOutlines(const std::vector<std::uint8_t>& matrix, int columns, int rows, bool invert,
                         std::vector<BarcodeOutline>& out);
/// Drops the vertices that lie on the line through their neighbours.
void RemoveCollinearVertices(BarcodeOutline& outline);

// ---- Value texts of the entity's property rows -----------------------------------------------
std::u16string BarcodeSizeText(std::uint64_t code, std::uint64_t version);
std::u16string BarcodeDataTypeText(std::uint64_t code, std::uint64_t dataType);
std::u16string BarcodeMaskText(std::uint64_t code, std::uint64_t mask);
/// Characters of a data type (1 numeric, 2 alphanumeric, 4 byte) that a QR
/// version (1..40) holds at a level (0..3).
int QrCharacterCapacity(int version, int level, int dataType);
/// Rows and columns of the 1-based Data Matrix size; false outside the table.
bool DataMatrixSymbolSize(bool rectangular, std::uint64_t version, int& rows, int& columns);
