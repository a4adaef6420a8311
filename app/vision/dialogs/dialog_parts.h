#pragma once
// Small builders of the vision windows: controls named by their template ids, texts
// in the program's language, and numbers read back from edits.

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "app/res/string_table.h"
#include "app/settings/settings_services.h"

namespace vision_dialogs {

inline QString Lang(const char* simplified, const char* english, const char* traditional) {
  return QString::fromUtf8(res::SelectLangText(res::InterfaceLanguage(), simplified, english, traditional));
}

inline QLineEdit* Edit(QFormLayout* form, int id, const QString& label, const QString& value) {
  auto* edit = new QLineEdit(value);
  edit->setObjectName(QString::number(id));
  form->addRow(label, edit);
  return edit;
}

inline QPushButton* Button(QWidget* parent, int id, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::number(id));
  return button;
}

/// The edit's number; false (and the field left as typed) when it is not one.
inline bool Number(const QLineEdit* edit, double& value) {
  bool ok = false;
  const double v = edit->text().trimmed().toDouble(&ok);
  if (ok) value = v;
  return ok;
}
inline bool Integer(const QLineEdit* edit, int& value) {
  bool ok = false;
  const int v = edit->text().trimmed().toInt(&ok);
  if (ok) value = v;
  return ok;
}

inline void Notice(const settings::TSettingsServices& services, const std::string& text, bool warning = true,
                   int timeoutMs = 0) {
  settings::TSettingsNotice notice;
  notice.text = text;
  notice.icon = warning ? settings::TSettingsNotice::Warning : settings::TSettingsNotice::Information;
  notice.timeoutMs = timeoutMs;
  services.Ask(notice);
}

inline bool Question(const settings::TSettingsServices& services, const std::string& text) {
  settings::TSettingsNotice notice;
  notice.text = text;
  notice.yesNo = true;
  notice.icon = settings::TSettingsNotice::Information;
  return services.Ask(notice) == settings::kAnswerYes;
}

}  // namespace vision_dialogs
