#include "app/devices/device_notice.h"

#include <mutex>

#include "app/shell/core/logger.h"

namespace {

std::mutex g_mutex;
DeviceNoticeHandler g_handler;

}  // namespace

void ShowDeviceMessage(const std::string& text, const std::string& caption, int timeoutMs) {
    DeviceNoticeHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        handler = g_handler;
    }
    if (handler) {
        handler(text, caption, timeoutMs);
        return;
    }
    CLogger* logger = CLogger::GetInstance();
    if (!logger) logger = CLogger::CreateInstance();
    logger->WriteLine(CLogger::WARNING, "%s%s%s", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
}

void SetDeviceNoticeHandler(DeviceNoticeHandler handler) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_handler = std::move(handler);
}
