#pragma once
// Where the fly dialogs' message boxes go: the dialogs' own boxes, or a test's record.

#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "app/devices/device_notice.h"

/// Shows a fly dialog's message: its text, a time-out (0: the box stays until closed) and
/// its icon (information unless a call says otherwise).
class FlyMessageSink {
public:
    using Show = std::function<void(const std::string& text, int timeoutMs, EDeviceNoticeIcon icon)>;

    FlyMessageSink() = default;
    template <class F, class = std::enable_if_t<std::is_invocable_v<F&, const std::string&, int, EDeviceNoticeIcon>>>
    FlyMessageSink(F show) : m_show(std::move(show)) {}

    void operator()(const std::string& text, int timeoutMs,
                    EDeviceNoticeIcon icon = EDeviceNoticeIcon::Information) const {
        if (m_show) m_show(text, timeoutMs, icon);
    }

private:
    Show m_show;
};
