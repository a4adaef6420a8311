/*
 * Connects to a network laser, greets it and clears its first answer, or tells the operator why
 * there is no connection. The socket's last status picks the message, and the log gets host, port
 * and reason in either case.
 */
#include "app/devices/telnet_link.h"

#include "app/devices/device_notice.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

using platform::net::NetStatus;

std::string NetworkFailedText() {
    return res::SelectLangText(res::InterfaceLanguage(), "网络连接失败！", "The network connection failed!",
                               "網路連線失敗！");
}

int ConnectTelnetLink(CTelnetSocket& s) {
    if (!s.socket.Connect(s.host, s.port, CTelnetSocket::kConnectTimeoutMs)) {
        CLogger* logger = CLogger::GetInstance();
        if (!logger) logger = CLogger::CreateInstance();
        logger->WriteLine(CLogger::WARNING, "laser link %s:%d: %s", s.host.c_str(), s.port,
                          platform::net::StatusText(s.socket.LastStatus()));
        if (s.socket.LastStatus() == NetStatus::Create) {
            ShowDeviceMessage(platform::FormatC(res::SelectLangText(res::InterfaceLanguage(), "创建网络连接失败: %d",
                                                                    "create faild: %d", "建立網路連線失敗: %d"),
                                                s.socket.LastError()));
        } else {
            ShowDeviceMessage(NetworkFailedText());
        }
        return 0;
    }
    s.socket.Send("UserStatus\r\n", 1000);
    platform::SleepMs(500);
    char discard[512];
    // The answer to the greeting is taken out of the socket here, so that it is not read as the
    // reply to the first real command. The wait is 0 because the pause above has already given it
    // time to arrive.
    s.socket.Receive(discard, sizeof discard, 0);
    return 1;
}
