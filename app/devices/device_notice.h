#pragma once
// Message boxes that device code shows. The operator-prompt service of the program
// installs a handler that runs the box on the UI thread; without one the text goes to
// the logger. Tests install a recording handler.

#include <functional>
#include <string>

/// The icon of a device message box.
enum class EDeviceNoticeIcon { Information, Warning, Error };

using DeviceNoticeHandler = std::function<void(const std::string& text, const std::string& caption, int timeoutMs)>;
using DeviceNoticeIconHandler = std::function<void(const std::string& text, const std::string& caption, int timeoutMs,
                                                   EDeviceNoticeIcon icon)>;

/// Shows a device message (timeoutMs 0: the box stays until closed).
void ShowDeviceMessage(const std::string& text, const std::string& caption = "", int timeoutMs = 0,
                       EDeviceNoticeIcon icon = EDeviceNoticeIcon::Information);
/// Installs a handler that does not tell the icons apart; an empty one restores the logger.
void SetDeviceNoticeHandler(DeviceNoticeHandler handler);
/// Installs a handler that shows each message with its icon (replaces the one above).
void SetDeviceNoticeIconHandler(DeviceNoticeIconHandler handler);
