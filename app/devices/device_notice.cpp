/*
 * Routes a device message to the installed handler, or to the logger as a warning when there is
 * none. One global slot holds the handler, and a mutex guards it.
 */
#include "app/devices/device_notice.h"

#include <mutex>

#include "app/shell/core/logger.h"

namespace {

std::mutex g_mutex;
DeviceNoticeIconHandler g_handler;

}  // namespace

void ShowDeviceMessage(const std::string& text, const std::string& caption, int timeoutMs, EDeviceNoticeIcon icon) {
    // The handler is copied under the lock and called after its release, so a slow box does not
    // block other callers and a handler may itself show a message without deadlock.
    DeviceNoticeIconHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        handler = g_handler;
    }
    if (handler) {
        handler(text, caption, timeoutMs, icon);
        return;
    }
    CLogger* logger = CLogger::GetInstance();
    if (!logger) logger = CLogger::CreateInstance();
    logger->WriteLine(CLogger::WARNING, "%s%s%s", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
}

void SetDeviceNoticeHandler(DeviceNoticeHandler handler) {
    // Wrapping an empty handler would give a non-empty lambda, which ShowDeviceMessage would call
    // and which would then throw std::bad_function_call.
    if (!handler) {
        SetDeviceNoticeIconHandler(nullptr);
        return;
    }
    SetDeviceNoticeIconHandler([plain = std::move(handler)](const std::string& text, const std::string& caption,
                                                            int timeoutMs, EDeviceNoticeIcon) {
        plain(text, caption, timeoutMs);
    });
}

void SetDeviceNoticeIconHandler(DeviceNoticeIconHandler handler) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_handler = std::move(handler);
}
