#pragma once
// The layer map window (template 220): how imported layer names choose process layers
// (automatic, manual table, or not at all) and the manual table itself. Changes live in
// a working copy until Save. Every control's objectName is its id.

#include <QDialog>

#include "app/editing/dialogs/editing_dialog_services.h"
#include "app/editing/layer_map_rules.h"

class QComboBox;
class QLineEdit;
class QRadioButton;
class QTableWidget;

class CLayerMapDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CLayerMapDialog(const editing::TEditingServices& services, QWidget* parent = nullptr);

  void OnAdd();
  void OnDelete();
  void OnSave();
  void OnEntryDblClk();
  editing::CLayerMapRules& Rules() { return m_rules; }

 private:
  void FillLayers(QComboBox* box);
  void FillList();
  void Notice(const std::string& text, int timeoutMs);
  static void SelectLayer(QComboBox* box, int id);

  editing::TEditingServices m_services;
  editing::CLayerMapRules m_rules;
  QRadioButton* m_modes[3] = {};
  QComboBox* m_autoDefault = nullptr;
  QComboBox* m_manualDefault = nullptr;
  QComboBox* m_layer = nullptr;
  QLineEdit* m_name = nullptr;
  QTableWidget* m_list = nullptr;
};
