#pragma once
// The job geometry windows: drawing by parameters, area filling, breaking by a drawn line,
// data offset with the array offset measurement, and expand and shrink. Each is a modeless
// window of the view; the work is done by the editing library's rules on the job tools
// the program hands over.

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/editing/area_fill.h"
#include "app/editing/break_by_line.h"
#include "app/editing/data_offset.h"
#include "app/editing/dialogs/editing_dialog_services.h"
#include "app/editing/draw_shapes.h"
#include "app/editing/reduce_expand.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace editing {

/// What the geometry windows work with beyond the editing services.
struct TGeometryServices {
  TEditingServices base;
  /// The job tools on the program's job, canvas and edit engine, made for each action.
  std::function<TJobTools()> tools;
  /// The interface language (1 simplified Chinese, 2 traditional, else English).
  std::function<int()> language;
  /// The process layers a fill or copy may go to (flag set): id and name.
  std::function<std::vector<std::pair<int, std::string>>()> processLayers;
  std::function<TBlockWindow()> blockWindow;
  std::function<TCameraScale()> cameraScale;
  /// The outline the camera found, in pixels (x, y and the count); empty: the camera
  /// button is not offered.
  std::function<bool(double* xs, double* ys, double* count)> cameraOutline;
  /// After the camera shape: select all, fill with the fill window, select all and add
  /// the selection as one block.
  std::function<void()> completeCutShape;
  /// The camera's mean recognised position (pixels), nullopt without a result; the
  /// current platform's stage position.
  std::function<std::optional<TPoint2d>()> markImagePosition;
  std::function<TPoint2d()> stagePosition;
  /// Stores the job's array pitch and refreshes the open array run window.
  std::function<void(double x, double y)> setArrayPitch;
  /// Selects the contours' engine entities again and redraws.
  std::function<void(const std::vector<Handle(DVDrill)>&)> reselect;
  /// The field-cut preview is on: it is drawn again after a move.
  std::function<void()> redrawPreview;

  int Language() const { return language ? language() : 0; }
};

/// "Draw" (494).
class CDrawDlg : public QDialog {
 public:
  CDrawDlg(TGeometryServices services, QWidget* parent = nullptr);
  /// The values from the controls; an entry that is no number is reported and the held
  /// value kept.
  TDrawFields ReadFields();

 private:
  void OnShape(int shape);
  void OnArray();
  void OnCopyArray();
  void OnCamera();

  TGeometryServices m_services;
  TDrawFields m_fields;
  QLineEdit *m_radius, *m_width, *m_height, *m_length, *m_stepX, *m_stepY, *m_countX, *m_countY;
  QComboBox* m_shape;
};

/// "Fill" (402).
class CFillDialog : public QDialog {
 public:
  CFillDialog(TGeometryServices services, QWidget* parent = nullptr);
  TFillFields ReadFields();
  /// The fill button; with a layer item (0-based) the fill-layer list is set to it first.
  TFillResult RunFill(std::optional<int> layerItem = std::nullopt);
  TFillResult RunLineFill();
  /// Writes the scan pitch (mm) into its field, as the operator would type it.
  void SetScanPitch(double mm);

 private:
  TGeometryServices m_services;
  TFillFields m_fields;
  QLineEdit *m_scan, *m_angle2, *m_lineDistance, *m_lineCount;
  QComboBox *m_angle, *m_type, *m_layer;
  QRadioButton *m_one, *m_cross;
  QCheckBox* m_out;
};

/// "Break Drill" (617).
class CBreakDrillDlg : public QDialog {
 public:
  CBreakDrillDlg(TGeometryServices services, QWidget* parent = nullptr);
  const TBreakReference& Reference() const { return m_reference; }

 private:
  TGeometryServices m_services;
  TBreakReference m_reference;
};

/// "Data Offset" (259).
class CDataOffsetDlg : public QDialog {
 public:
  CDataOffsetDlg(TGeometryServices services, QWidget* parent = nullptr);
  /// Item data of the layer list's current item, 0 when there is none.
  int GetNewLayerId() const;

 private:
  void OnMove(int button);
  void OnCopy();
  void OnRotate();

  TGeometryServices m_services;
  QLineEdit *m_x, *m_y, *m_angle;
  QCheckBox *m_refresh, *m_useLayer;
  QComboBox* m_layer;
};

/// "Get Array Offset" (515), a child of the array run window.
class CGetArrayOffsetDlg : public QDialog {
 public:
  CGetArrayOffsetDlg(TGeometryServices services, QWidget* parent = nullptr);
  /// Fills position 1 (which 1) or 2 from the camera and the stage; false without a
  /// recognition result.
  bool ReadMarkPosition(int which);
  void ComputeOffset();
  void Apply();

 private:
  double Field(QLineEdit* edit);

  TGeometryServices m_services;
  QLineEdit *m_x1, *m_y1, *m_x2, *m_y2, *m_offsetX, *m_offsetY;
};

/// "Reduce And Expand" (485).
class CReduceExpandDlg : public QDialog {
 public:
  CReduceExpandDlg(TGeometryServices services, QWidget* parent = nullptr);

 private:
  void OnButton(int button);

  TGeometryServices m_services;
  TReduceExpandFields m_fields;
  QLineEdit *m_x, *m_y, *m_reduce, *m_expand;
};

/// The array offset window for the array run window, which creates it as its own child on
/// first use: the program's geometry services are installed at start-up.
void SetArrayOffsetServices(TGeometryServices services);
CGetArrayOffsetDlg* CreateArrayOffsetDialog(QWidget* parent);

}  // namespace editing
