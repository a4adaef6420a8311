/*
 * Converts between the platform's local time and Qt's date and time, to the whole second, and
 * picks texts by language.
 */
#include "app/factory/viewer_widgets.h"

#include "app/res/string_table.h"

QDate ToQDate(const platform::LocalDateTime& t) { return QDate(t.year, t.month, t.day); }

QTime ToQTime(const platform::LocalDateTime& t) { return QTime(t.hour, t.minute, t.second); }

platform::LocalDateTime FromPickers(const QDate& date, const QTime& time) {
  platform::LocalDateTime t;
  t.year = date.year();
  t.month = date.month();
  t.day = date.day();
  t.hour = time.hour();
  t.minute = time.minute();
  t.second = time.second();
  // Qt counts Monday as 1 to Sunday as 7; the remainder turns Sunday into 0.
  t.dayOfWeek = date.dayOfWeek() % 7;
  return t;
}

QString LangText(int language, const char* simplified, const char* traditional, const char* english) {
  // SelectLangText takes English before traditional, the reverse of this function's order.
  return QString::fromUtf8(res::SelectLangText(language, simplified, english, traditional));
}
