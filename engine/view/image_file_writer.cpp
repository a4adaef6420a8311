/*
 * Encodes a picture fully in memory and passes the bytes on for writing only if that succeeded, so
 * an encoding failure never reaches the target file.
 */
#include "engine/view/image_file_writer.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>

#include <filesystem>
#include <string_view>

#include "shared/util/file_replacer.h"

bool WriteImageFile(const QImage& image, const QString& file, const char* format) {
  if (file.isEmpty()) return false;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, format)) return false;
  buffer.close();
  // The path is built from UTF-16, which keeps names outside ASCII intact.
  return WriteWholeFile(std::filesystem::path(file.toStdU16String()),
                        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}
