#pragma once
// The corner-smoothing settings (569, the maker's scan boards), the card sky-writing
// settings (2198, the RTC5 card) and the spiral-cut parameters of the twelve process
// layers (592 with a page 593 per layer). The global parameter page opens them through
// OpenSkyWritingDialog and OpenSpiralDialog. Every control's objectName is its id.

#include <QDialog>
#include <array>

#include "app/editing/dialogs/editing_dialog_services.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;

class CSkyWritingSmoothDlg : public QDialog {
  Q_OBJECT

 public:
  CSkyWritingSmoothDlg(const editing::TEditingServices& services, QWidget* parent = nullptr);
  void OnSave();

 private:
  editing::TEditingServices m_services;
  QCheckBox* m_use = nullptr;
  QLineEdit* m_radius = nullptr;
  QLineEdit* m_angle = nullptr;
};

class CSkyWritingDlg : public QDialog {
  Q_OBJECT

 public:
  CSkyWritingDlg(const editing::TEditingServices& services, QWidget* parent = nullptr);
  void OnSave();

 private:
  editing::TEditingServices m_services;
  std::array<QRadioButton*, 4> m_modes{};
  std::array<QLineEdit*, 5> m_edits{};
};

class CSpiralDlg : public QDialog {
  Q_OBJECT

 public:
  CSpiralDlg(const editing::TEditingServices& services, QWidget* parent = nullptr);
  void OnSave();
  QTabWidget* Tabs() const { return m_tabs; }

 private:
  editing::TEditingServices m_services;
  QTabWidget* m_tabs = nullptr;
};

namespace editing {
/// The sky-writing window for the scanner type (0 the smoothing window, 1 the card's;
/// any other type none): made on the first call as a child window of the page, shown
/// again afterwards. Null when the type has none.
QDialog* OpenSkyWritingDialog(QWidget* page, const TEditingServices& services);
/// The spiral window, made on the first call as a child window of the page.
QDialog* OpenSpiralDialog(QWidget* page, const TEditingServices& services);
}  // namespace editing
