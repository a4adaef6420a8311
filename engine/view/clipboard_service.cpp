/*
 * Gives the view one way to reach a clipboard, either Qt's or a service put in its place. Every Qt
 * call fetches the clipboard afresh, so the default object can exist before the application does
 * and simply reports failure until then. Data goes out under one format at a time and is read back
 * to learn whether it was taken.
 */
#include "engine/view/clipboard_service.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <string>

#include "engine/view/window.h"

namespace {

// Takes the length from the view, so the name needs no closing zero.
QString Q(std::string_view s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

class QtClipboard : public GxClipboardService {
 public:
  bool Open() override { return QGuiApplication::instance() && QGuiApplication::clipboard(); }

  void Empty() override {
    if (QClipboard* cb = QGuiApplication::clipboard()) cb->clear();
  }

  bool SetData(std::string_view format, const std::vector<std::uint8_t>& bytes) override {
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb) return false;
    const QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    auto* mime = new QMimeData;
    mime->setData(Q(format), data);
    // Qt takes ownership of the data object here, so it is not deleted. All earlier content goes,
    // other formats included.
    cb->setMimeData(mime);
    // Taken means readable again: a clipboard that refused keeps its old content.
    const QMimeData* now = cb->mimeData();
    // Only the format and the length are compared, not the bytes.
    return now && now->hasFormat(Q(format)) && now->data(Q(format)).size() == data.size();
  }

  bool GetData(std::string_view format, std::vector<std::uint8_t>& bytes) override {
    QClipboard* cb = QGuiApplication::clipboard();
    const QMimeData* mime = cb ? cb->mimeData() : nullptr;
    // On failure the caller's bytes stay as they were; a format stored empty succeeds with no
    // bytes.
    if (!mime || !mime->hasFormat(Q(format))) return false;
    const QByteArray data = mime->data(Q(format));
    bytes.assign(data.begin(), data.end());
    return true;
  }

  bool HasFormat(std::string_view format) override {
    QClipboard* cb = QGuiApplication::clipboard();
    const QMimeData* mime = cb ? cb->mimeData() : nullptr;
    return mime && mime->hasFormat(Q(format));
  }

  bool GetPicture(GxRasterImage& picture) override {
    QClipboard* cb = QGuiApplication::clipboard();
    const QMimeData* mime = cb ? cb->mimeData() : nullptr;
    if (!mime || !mime->hasImage()) return false;
    const QImage img = qvariant_cast<QImage>(mime->imageData()).convertToFormat(QImage::Format_ARGB32);
    // Image data that cannot be turned into a picture ends here, before the caller's picture is
    // changed.
    if (img.isNull()) return false;
    picture.width = img.width();
    picture.height = img.height();
    picture.pixels.resize(static_cast<std::size_t>(img.width()) * img.height());
    // Copied row by row into one block without gaps, each pixel a 32-bit value with alpha on top.
    for (int y = 0; y < img.height(); ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(img.constScanLine(y));
      std::copy(row, row + img.width(), picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * img.width());
    }
    return true;
  }
};

QtClipboard g_qt;
GxClipboardService* g_service = nullptr;

}  // namespace

// Chosen at each call, so a reference kept from before a switch still leads to the old service.
GxClipboardService& ClipboardService() { return g_service ? *g_service : g_qt; }
void SetClipboardService(GxClipboardService* service) { g_service = service; }
