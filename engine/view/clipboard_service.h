#pragma once
// The system clipboard as the view uses it: named formats of bytes, and a
// picture. Shown through a service object so that tests can make the clipboard
// refuse data or hold hand-made blocks; the default service is Qt's clipboard.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct GxRasterImage;

class GxClipboardService {
 public:
  virtual ~GxClipboardService() = default;
  /// False when the clipboard cannot be used now.
  virtual bool Open() { return true; }
  /// Drops whatever the clipboard holds.
  virtual void Empty() = 0;
  /// Replaces the clipboard's content by the bytes under the format; true when
  /// the clipboard took them.
  virtual bool SetData(std::string_view format, const std::vector<std::uint8_t>& bytes) = 0;
  /// The bytes of a format; false when the clipboard holds none.
  virtual bool GetData(std::string_view format, std::vector<std::uint8_t>& bytes) = 0;
  virtual bool HasFormat(std::string_view format) = 0;
  /// The picture on the clipboard; false when there is none.
  virtual bool GetPicture(GxRasterImage& picture) = 0;
};

GxClipboardService& ClipboardService();
/// Installs a service (not owned); none goes back to Qt's clipboard.
void SetClipboardService(GxClipboardService* service);
