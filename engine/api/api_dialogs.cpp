/*
 * Picks the dialog service at the moment of each ApiDialogs call: the installed pointer if there
 * is one, else the headless object. The pointer is only borrowed, so it must be cleared or
 * replaced before its service is destroyed.
 */
#include "engine/api/api_dialogs.h"

#include <cstdint>

#include "engine/database/progress.h"

namespace gx {
namespace {

class SilentProgress : public GxProgress {
 public:
  void Open(std::u16string_view, std::u16string_view, std::int64_t) override {}
  void SetPos(std::int64_t) override {}
  void Step() override {}
  void Close() override {}
};

ApiDialogService*& Installed() {
  static ApiDialogService* service = nullptr;
  return service;
}

}  // namespace

std::unique_ptr<GxProgress> HeadlessDialogs::OpenProgress(void*) { return std::make_unique<SilentProgress>(); }

void HeadlessDialogs::InfoBox(void*, std::u16string_view text) {
  lastInfo.assign(text);
  ++infoCount;
}

HeadlessDialogs& HeadlessApiDialogs() {
  // Allocated on first use and never deleted, so references to it stay valid through program exit.
  static auto* headless = new HeadlessDialogs();
  return *headless;
}

ApiDialogService& ApiDialogs() { return Installed() ? *Installed() : HeadlessApiDialogs(); }

void SetApiDialogs(ApiDialogService* service) { Installed() = service; }

}  // namespace gx
