#include "app/devices/telnet_link.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "app/devices/device_notice.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

void CTelnetSocket::Close() {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

int ConnectTelnetLink(CTelnetSocket& s) {
    s.Close();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        ShowDeviceMessage(platform::FormatC("create faild: %d", errno));
        return 0;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(s.port);
    bool connected = false;
    if (::getaddrinfo(s.host.c_str(), service.c_str(), &hints, &found) == 0 && found) {
        connected = ::connect(fd, found->ai_addr, found->ai_addrlen) == 0;
        ::freeaddrinfo(found);
    }
    if (!connected) {
        ::close(fd);
        ShowDeviceMessage("网络连接失败！");
        return 0;
    }
    s.fd = fd;
    static const char kGreeting[] = "UserStatus\r\n";
    (void)!::send(fd, kGreeting, sizeof kGreeting - 1, MSG_NOSIGNAL);
    platform::SleepMs(500);
    char discard[512];
    (void)!::recv(fd, discard, sizeof discard, MSG_DONTWAIT);
    return 1;
}
