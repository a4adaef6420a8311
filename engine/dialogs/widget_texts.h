#pragma once
// Small helpers the engine's dialog windows share: the engine's UTF-16 texts as Qt
// strings and controls named after their resource ids (how tests and hosts find them).

#include <QString>
#include <QWidget>

#include <string>
#include <string_view>

namespace gx::dlg {

inline QString Q(std::u16string_view s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

inline QWidget* Named(QWidget* w, int id) {
  w->setObjectName(QString::number(id));
  return w;
}

}  // namespace gx::dlg
