#pragma once
// Multipolygons: host-owned sets of polylines (outlines copied from point
// buffers, text outlines, barcode bars, hatch lines) that a host transforms,
// measures through properties 631-638 and draws while a window paints. A
// multipolygon carries its marker in the header key for its whole life.

#include <cstddef>
#include <cstdint>

#include "engine/core/object_markers.h"
#include "engine/core/object_registry.h"
#include "shared/geometry/ge_extents.h"
#include "shared/geometry/ge_point.h"
#include "shared/geometry/item_pline_list.h"
#include "shared/util/qv_list.h"

class CMpgon : public CQvObject {
 public:
  CMpgon() : CQvObject(0, 0, gx::kKeyMultipolygon) {}
  ~CMpgon() override;
  CMpgon(const CMpgon&) = delete;
  CMpgon& operator=(const CMpgon&) = delete;

  /// The extents of all polylines, computed on the first request after a change.
  const GxExtents& Extents();
  /// Every change of the polylines goes through here or calls Changed.
  CItemPlineList& Polylines() {
    extentsValid_ = false;
    return polylines_;
  }
  const CItemPlineList& Polylines() const { return polylines_; }
  void Changed() { extentsValid_ = false; }

 private:
  gx::RegistryEntry registry_{gx::ObjectKind::kMultipolygon, this};
  CItemPlineList polylines_;
  GxExtents extents_;
  bool extentsValid_ = false;
};

namespace gx {

/// Every multipolygon made by gxPaint_CreateMpgon and not yet deleted.
CQvList& Multipolygons();
/// A live multipolygon, or null for anything else.
CMpgon* CheckMultipolygon(void* handle);
/// Frees every listed multipolygon (library unload).
void ReleaseMultipolygons();

/// Where the human-readable line of the last barcode added to a multipolygon goes:
/// for EAN-13 and EAN-8 the place of the leading digit and the ends of the two
/// digit groups, for other symbologies the two ends of the text line.
struct BarcodeTextAnchors {
  std::uint64_t type = 0;
  int count = 0;  // 0 until a barcode was added
  CGePoint points[5];
  double angle = 0.0;
};
const BarcodeTextAnchors& LastBarcodeAnchors();

/// Installs the property handler of ids 631-649 with the dispatcher.
void InstallMultipolygonProps();

/// Hatch lines inside the boundary's outlines appended to `out` as two-point
/// polylines: spacing apart, at the angle, kept the line width clear of the
/// boundary. Returns the number of lines.
std::size_t GenerateHatchLines(const CItemPlineList& boundary, double spacing, double angle, double lineWidth,
                               CItemPlineList& out);

}  // namespace gx
