#pragma once
// Routes a property put or get by (handle, id) to the object that owns the id's
// range. The register (prop_register.h) carries the value both ways.
//
//   null handle          library settings (1801-1880: TIN model)
//   3001-3299            drawing
//   4000-4999            table records (get also: paint images)
//   5001-9999            entities; attributes accept 5505 only
//   10001-10040          polyline vertices
//   10041-10070          road-plan vertices (get only)
//   12001-12999          host event records
//   301-499 window, 501-519 status bar, 601-629 font (get), 631-649 multipolygon
//   (get), 701-730 TIN point, 731-800 TIN triangle, 1801-1880 TIN model,
//   1881-1890 grid (get), 2001-2050 command, 10901-10910 XData stream,
//   11001-11003 panes.

namespace gx {

/// Owners whose handlers live in other subsystems; each installs its handlers when
/// it starts (SetPropHandlers). Until then their ranges answer 0.
enum class PropOwner {
  kWindow,
  kStatusBar,
  kFont,
  kMultipolygon,
  kTinPoint,
  kTinTriangle,
  kTinModel,
  kGrid,
  kCommand,
  kXDataStream,
  kPanes,
  kAttribute,
  kVertex,
  kRoadPlanVertex,
  kPaintImage,
  kCount
};

/// A property handler: reads the value to put from, or writes the value got into,
/// the register; 1 when it handled the id, else 0.
using PropHandler = int (*)(void* handle, int id, int type);

/// Installs the get and put handlers of an owner (null removes one).
void SetPropHandlers(PropOwner owner, PropHandler get, PropHandler put);

/// The put dispatcher: 1 when the owner accepted the value. A double that is not
/// finite is refused for every id.
int DispatchPut(void* handle, int id, int type);
/// The get dispatcher: clears the register (except for the null-handle register
/// ids 24, 3003, 3251 and 3252) and lets the owner fill the field of `type`.
int DispatchGet(void* handle, int id, int type);

}  // namespace gx
