#pragma once
// Pictures from a scanner for the image manager. The acquisition runs modally
// inside the manager and hands each picture over as it arrives; a service object
// so that tests and hosts without a scanner can stand in.

#include <functional>
#include <string>

class CQvDib;

namespace gx::dlg {

class GxScannerService {
 public:
  virtual ~GxScannerService() = default;
  /// Acquires pictures owned by `owner` (a QWidget*), calling `deliver` once per
  /// picture; false when no scanner could be reached (the service has told the
  /// user why).
  virtual bool Acquire(void* owner, const std::function<void(const CQvDib&)>& deliver) = 0;
};

GxScannerService& ScannerService();
/// Installs a service (not owned); none goes back to the system's scanners.
void SetScannerService(GxScannerService* service);

/// The manager's "From Scanner..." step.
inline bool ScanImages(void* owner, const std::function<void(const CQvDib&)>& deliver) {
  return ScannerService().Acquire(owner, deliver);
}

}  // namespace gx::dlg
