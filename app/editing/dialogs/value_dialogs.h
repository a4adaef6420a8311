#pragma once
// Small windows that enter or show single values of the job: the rotation angle (261),
// the overall offset and scaling (228, or 583 without the scaling), the size of the
// selection (449) and the deformation the mark locator found (232). Every control's
// objectName is its id.

#include <QDialog>
#include <string>

#include "app/editing/dialogs/editing_dialog_services.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;

/// Asks a rotation in whole degrees; the answer is the "value" property (0 after Cancel).
class CRotationValueDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CRotationValueDlg(int language, QWidget* parent = nullptr);
  int Angle() const { return m_angle; }
  /// The typed text as whole degrees: its leading integer, 0 for text without one.
  static int ParseAngle(const std::string& text);
  void accept() override;

 private:
  QLineEdit* m_edit = nullptr;
  int m_angle = 0;
};

class COffsetDialog : public QDialog {
  Q_OBJECT

 public:
  COffsetDialog(const editing::TEditingServices& services, int templateId, QWidget* parent = nullptr);
  int TemplateId() const { return m_template; }
  /// The control parameters into the controls (each time the window is shown).
  void LoadValues();
  /// The controls into the control parameters and PrefCtrl.ini; a text that is not a
  /// number, or a failed save, is reported and the window stays.
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  editing::TEditingServices m_services;
  int m_template;
  QCheckBox* m_useOffset = nullptr;
  QCheckBox* m_useScale = nullptr;
  QLineEdit* m_offsetX = nullptr;
  QLineEdit* m_offsetY = nullptr;
  QLineEdit* m_scaleX = nullptr;
  QLineEdit* m_scaleY = nullptr;
  QGroupBox* m_scaleGroup = nullptr;
};

/// The width and height of the selected contours. Shown only with a selection: without
/// one, showing it keeps the texts and the window as they were.
class CAreaDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CAreaDialog(const editing::TEditingServices& services, QWidget* parent = nullptr);
  /// Measures the selection; false (nothing changed) without one.
  bool ShowSelectionSize();
  void setVisible(bool visible) override;

 private:
  editing::TEditingServices m_services;
  QLineEdit* m_width = nullptr;
  QLineEdit* m_height = nullptr;
};

/// The deformation found for the panel; its users set the values and call UpdateDisplay.
class ShowOffsetDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ShowOffsetDialog(QWidget* parent = nullptr);
  void UpdateDisplay();

  double translationX = 0, translationY = 0, ratioX = 0, ratioY = 0, rotation = 0, expansion = 0;
  std::string distance;
};
