#pragma once
// The boxes the interface opens for its callers: progress boxes of long block
// operations and information boxes. They go through a service so that a host
// without a screen (and the tests) can run every export; the default service is
// headless: its progress box shows nothing and its information box only keeps
// the last text. The view installs a service with real boxes.

#include <memory>
#include <string>
#include <string_view>

#include "engine/database/progress.h"

namespace gx {

class ApiDialogService {
 public:
  virtual ~ApiDialogService() = default;
  /// A progress box owned by the parent (an engine window or a host window); the
  /// operation opens it only once it has run long enough.
  virtual std::unique_ptr<GxProgress> OpenProgress(void* parent) = 0;
  /// An information box with the engine's caption.
  virtual void InfoBox(void* parent, std::u16string_view text) = 0;
};

/// The headless service: progress boxes that show nothing,
/// information boxes remembered for whoever asks.
class HeadlessDialogs : public ApiDialogService {
 public:
  std::unique_ptr<GxProgress> OpenProgress(void* parent) override;
  void InfoBox(void* parent, std::u16string_view text) override;
  std::u16string lastInfo;
  int infoCount = 0;
};

/// The service in use (the headless one unless another was installed).
ApiDialogService& ApiDialogs();
/// Installs a service (not owned); null goes back to the headless one.
void SetApiDialogs(ApiDialogService* service);
/// The built-in headless service.
HeadlessDialogs& HeadlessApiDialogs();

}  // namespace gx
