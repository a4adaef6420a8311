#pragma once
// Small pieces shared by the record dialogs: controls named by their id, the
// pickers of a time range, and the clock's time as Qt values.

#include <QDate>
#include <QString>
#include <QTime>

#include "platform/core/clock.h"

class QWidget;

/// Sets a widget's objectName to its resource id and returns it.
template <class W>
W* Named(W* widget, int id) {
  widget->setObjectName(QString::number(id));
  return widget;
}

QDate ToQDate(const platform::LocalDateTime& t);
QTime ToQTime(const platform::LocalDateTime& t);
/// The date of one picker with the time of day of another.
platform::LocalDateTime FromPickers(const QDate& date, const QTime& time);
/// One of three UTF-8 texts by language (1 simplified, 2 traditional, else English).
QString LangText(int language, const char* simplified, const char* traditional, const char* english);
/// The save dialog's filter of the record exports.
inline constexpr char kExportFilter[] =
    "Correction Files(*.csv;*.txt;*.CSV;*.TXT)|*.csv;*.txt;*.CSV;*.TXT|所有文件(*.*)";
