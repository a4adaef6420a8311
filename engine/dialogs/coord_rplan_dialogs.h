#pragma once
// The coordinate input dialog (1902) and the road-plan vertex dialog (1989).

#include <string>
#include <string_view>

#include "shared/geometry/ge_point.h"

class GxDbEntity;
class GxDrawing;
class GxRPlanRec;
class GxWindow;
class QWidget;

namespace gx::dlg {

/// The coordinate dialog's rules: mode 0 Cartesian absolute, 1 Cartesian relative,
/// 2 polar absolute, 3 polar relative to the base point.
class CoordInputModel {
 public:
  CoordInputModel(const GxDrawing* drawing, CGePoint base, CGePoint point, int mode);
  void SetMode(int mode) { mode_ = mode < 0 || mode > 3 ? 0 : mode; }
  int Mode() const { return mode_; }
  bool Relative() const { return mode_ == 1 || mode_ == 3; }
  bool Polar() const { return mode_ >= 2; }

  std::u16string XText() const;
  std::u16string YText() const;
  std::u16string DistanceText() const;
  std::u16string AngleText() const;
  std::u16string BaseText() const;
  /// A Cartesian edit: x and y of the vector (relative modes: from the base).
  void EditCartesian(std::u16string_view x, std::u16string_view y);
  /// A polar edit: the point at the distance along the angle from the origin or base.
  void EditPolar(std::u16string_view distance, std::u16string_view angle);
  CGePoint Point() const { return point_; }

 private:
  CGePoint Vector() const;
  double Angle() const;

  const GxDrawing* drawing_;
  CGePoint base_, point_;
  int mode_;
};

/// The mode the dialog opens with (kept between openings).
int& CoordInputMode();
/// Asks for a point; true with the typed point in `point`.
bool CoordInputDialog(GxWindow& window, const CGePoint& base, CGePoint& point);

/// Edits the position and curve of the road plan's vertex; true when confirmed.
bool DlgRPlanVertex(QWidget* owner, GxDbEntity* rplan, GxRPlanRec* vertex);

}  // namespace gx::dlg
