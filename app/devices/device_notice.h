#pragma once
// Message boxes that device code shows. The operator-prompt service of the program
// installs a handler that runs the box on the UI thread; without one the text goes to
// the logger. Tests install a recording handler.

#include <functional>
#include <string>

using DeviceNoticeHandler = std::function<void(const std::string& text, const std::string& caption, int timeoutMs)>;

/// Shows a device message (timeoutMs 0: the box stays until closed).
void ShowDeviceMessage(const std::string& text, const std::string& caption = "", int timeoutMs = 0);
/// Installs a handler; an empty one restores the logger.
void SetDeviceNoticeHandler(DeviceNoticeHandler handler);
