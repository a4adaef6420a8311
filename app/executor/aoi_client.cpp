#include "app/executor/aoi_client.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "app/shell/core/logger.h"

namespace {

void SetTimeouts(int fd, int milliseconds) {
    timeval tv{};
    tv.tv_sec = milliseconds / 1000;
    tv.tv_usec = (milliseconds % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

// A connect that gives up after the time-out instead of the system's minutes.
bool ConnectWithin(int fd, const sockaddr* address, socklen_t length, int milliseconds) {
    const int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int result = ::connect(fd, address, length);
    if (result != 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        result = poll(&p, 1, milliseconds) == 1 ? 0 : -1;
        if (result == 0) {
            int error = 0;
            socklen_t size = sizeof error;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
            result = error == 0 ? 0 : -1;
        }
    }
    fcntl(fd, F_SETFL, flags);
    return result == 0;
}

}  // namespace

CAoiClient::~CAoiClient() { Close(); }

void CAoiClient::Close() {
    if (m_socket >= 0) ::close(m_socket);
    m_socket = -1;
    m_connected = false;
}

bool CAoiClient::Connect(const std::string& host, int port) {
    Close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
        CLogger::GetInstance()->WriteLine(CLogger::WARNING, "AOI station %s:%d: unknown address", host.c_str(), port);
        return false;
    }
    for (addrinfo* a = found; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        if (ConnectWithin(fd, a->ai_addr, a->ai_addrlen, kTimeoutMs)) {
            SetTimeouts(fd, kTimeoutMs);
            m_socket = fd;
            m_connected = true;
            break;
        }
        ::close(fd);
    }
    freeaddrinfo(found);
    if (!m_connected)
        CLogger::GetInstance()->WriteLine(CLogger::WARNING, "AOI station %s:%d: no connection", host.c_str(), port);
    return m_connected;
}

bool CAoiClient::Exchange(const std::string& text, std::string& reply, size_t maxReply) {
    reply.clear();
    if (m_socket < 0) {
        m_connected = false;
        return false;
    }
    m_connected = true;
    size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = ::send(m_socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            m_connected = false;
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    std::string buffer(maxReply, '\0');
    const ssize_t n = ::recv(m_socket, buffer.data(), buffer.size(), 0);
    if (n <= 0) {
        m_connected = false;
        return false;
    }
    reply.assign(buffer.data(), static_cast<size_t>(n));
    return true;
}
