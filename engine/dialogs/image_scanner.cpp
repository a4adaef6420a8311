#include "engine/dialogs/image_scanner.h"

#include "engine/view/message_box.h"

namespace gx::dlg {

namespace {

// Without a scanner library the user hears why and the manager stays open.
class NoScanner final : public GxScannerService {
 public:
  bool Acquire(void* owner, const std::function<void(const CQvDib&)>&) override {
    MessageBoxService().Show(owner, u"The scanner library is not found", EngineCaption(),
                             gx::kMbOk | gx::kMbIconError);
    return false;
  }
};

GxScannerService* g_scanner = nullptr;

}  // namespace

GxScannerService& ScannerService() {
  static NoScanner none;
  return g_scanner ? *g_scanner : none;
}

void SetScannerService(GxScannerService* service) { g_scanner = service; }

}  // namespace gx::dlg
