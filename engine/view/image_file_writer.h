#pragma once
// Image files written whole or not at all: the picture is encoded in memory and
// written through a temporary file beside the target, renamed over it once it is
// all on the disk, so a failed write keeps the old picture and leaves no half file.

class QImage;
class QString;

/// Encodes the image in the format (Qt's format names: "PNG", "BMP", "jpg"...) and
/// writes it as the whole of the file; false when it cannot be encoded or written.
bool WriteImageFile(const QImage& image, const QString& file, const char* format);
