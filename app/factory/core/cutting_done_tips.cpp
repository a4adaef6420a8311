/*
 * Formats the cutting time for a notice and decides from the editor's text whether the notice may
 * close: a changed text replaces the stored time, so confirming the same text again closes it.
 */
#include "app/factory/core/cutting_done_tips.h"

#include "platform/core/text.h"

CCuttingDoneTips::CCuttingDoneTips(const std::string& jobPath, const std::string& timeText)
    : fileName_(FileNameOf(jobPath)), time_(timeText) {}

std::string CCuttingDoneTips::TimeText(long long elapsed, bool factoryTiming, double timeScaleFactor) {
  if (factoryTiming)
    return platform::FormatC(" %lld s", static_cast<long long>(static_cast<double>(elapsed) * timeScaleFactor));
  // The hours do not wrap: 90061 seconds give "25:01:01".
  return platform::FormatC("%lld:%02d:%02d", elapsed / 3600, static_cast<int>(elapsed / 60 % 60),
                           static_cast<int>(elapsed % 60));
}

std::string CCuttingDoneTips::FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  // A path ending in a separator gives an empty name.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool CCuttingDoneTips::Confirm(const std::string& editorText) {
  if (editorText != time_) {
    time_ = editorText;
    editing_ = false;
    return false;
  }
  return true;
}
