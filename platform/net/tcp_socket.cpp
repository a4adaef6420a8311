/*
 * Wraps a non-blocking TCP socket so that connecting, sending and receiving each wait in WaitReady
 * and leave a status behind. WaitReady picks between a real wait and a virtual one by asking the
 * current Clock. Every outcome goes through Fail, success included, as Ok with error 0. A time-out
 * in Send or Receive leaves the socket open, while a lost connection closes it, after which both
 * answer -1 until Connect succeeds again.
 */
#include "platform/net/tcp_socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/core/clock.h"

namespace platform::net {

namespace {

// Real time given to a local peer before virtual time is spent on a silent one.
constexpr int kRealSliceMs = 20;

bool PollOnce(int fd, short events, int ms) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, ms);
        if (n < 0 && errno == EINTR) continue;
        return n > 0;
    }
}

bool WaitReal(int fd, short events, uint32_t timeoutMs) {
    using std::chrono::steady_clock;
    // The end is fixed once, so a wait interrupted by a signal resumes with the time left instead
    // of starting over.
    const auto end = steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - steady_clock::now()).count();
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::max<long long>(left, 0)));
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

}  // namespace

const char* StatusText(NetStatus status) {
    switch (status) {
        case NetStatus::Ok: return "ok";
        case NetStatus::Create: return "socket could not be created";
        case NetStatus::Resolve: return "host not found";
        case NetStatus::Refused: return "connection refused";
        case NetStatus::TimedOut: return "timed out";
        case NetStatus::Closed: return "connection closed";
        case NetStatus::Failed: return "socket error";
    }
    return "socket error";
}

bool WaitReady(int fd, short events, uint32_t timeoutMs) {
    if (fd < 0) return false;
    Clock& clock = Clock::Current();
    if (!clock.IsVirtual()) return WaitReal(fd, events, timeoutMs);
    // Something already waiting costs no virtual time, and a zero time-out ends after this one
    // look.
    if (PollOnce(fd, events, 0)) return true;
    if (timeoutMs == 0) return false;
    // One virtual millisecond first: a paced clock waits here until every scripted peer
    // has answered, so a peer that answers costs no virtual time.
    clock.SleepMs(1);
    if (PollOnce(fd, events, kRealSliceMs)) return true;
    // The first millisecond is already spent, so a silent peer costs exactly the time-out: 1 +
    // 2999 for 3000. The last poll catches what arrived meanwhile.
    if (timeoutMs > 1) clock.SleepMs(timeoutMs - 1);
    return PollOnce(fd, events, 0);
}

TcpSocket::~TcpSocket() { Close(); }

void TcpSocket::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void TcpSocket::Fail(NetStatus status, int error) {
    status_ = status;
    error_ = error;
}

bool TcpSocket::Connect(const std::string& host, int port, uint32_t timeoutMs, Family family) {
    Close();
    addrinfo hints{};
    hints.ai_family = family == Family::IPv4 ? AF_INET : AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    // The port range is checked here, so 0 or 70000 is reported as Resolve without asking the
    // resolver.
    if (host.empty() || port <= 0 || port > 65535 ||
        ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
        Fail(NetStatus::Resolve, 0);
        return false;
    }
    Fail(NetStatus::Failed, 0);
    for (addrinfo* a = found; a; a = a->ai_next) {
        // Non-blocking from the start, so that connect returns at once and the wait for it can be
        // limited.
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            Fail(NetStatus::Create, errno);
            if (family == Family::IPv4) break;
            continue;
        }
        int error = 0;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            error = errno;
            if (error == EINPROGRESS) {
                if (WaitReady(fd, POLLOUT, timeoutMs)) {
                    socklen_t len = sizeof error;
                    // Writable only means the attempt has ended; SO_ERROR tells how, and 0 means
                    // connected.
                    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
                } else {
                    error = ETIMEDOUT;
                }
            }
        }
        if (error == 0) {
            fd_ = fd;
            Fail(NetStatus::Ok, 0);
            break;
        }
        ::close(fd);
        // The error was saved before the close, which could have changed errno.
        Fail(error == ECONNREFUSED ? NetStatus::Refused : error == ETIMEDOUT ? NetStatus::TimedOut : NetStatus::Failed,
             error);
        // With Family::Any the loop goes on to the next address, and the status of the last one
        // tried remains if none connects.
        if (family == Family::IPv4) break;
    }
    ::freeaddrinfo(found);
    return fd_ >= 0;
}

int TcpSocket::Send(const void* data, size_t count, uint32_t timeoutMs) {
    if (fd_ < 0) {
        Fail(NetStatus::Closed, 0);
        return -1;
    }
    const auto* bytes = static_cast<const char*>(data);
    size_t sent = 0;
    while (sent < count) {
        // MSG_NOSIGNAL turns a broken connection into EPIPE instead of a SIGPIPE that would end
        // the process.
        const ssize_t n = ::send(fd_, bytes + sent, count - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The time-out applies to each wait for buffer room. When one runs out, the count says
            // how much was already handed over.
            if (WaitReady(fd_, POLLOUT, timeoutMs)) continue;
            Fail(NetStatus::TimedOut, ETIMEDOUT);
            return static_cast<int>(sent);
        }
        const int error = errno;
        Close();
        Fail(error == EPIPE || error == ECONNRESET ? NetStatus::Closed : NetStatus::Failed, error);
        return -1;
    }
    Fail(NetStatus::Ok, 0);
    return static_cast<int>(sent);
}

int TcpSocket::Receive(void* buffer, size_t maxBytes, uint32_t timeoutMs) {
    if (fd_ < 0) {
        Fail(NetStatus::Closed, 0);
        return -1;
    }
    // Returns before recv, where a result of 0 would be taken for a closed connection; the status
    // stays as it was.
    if (maxBytes == 0) return 0;
    if (!WaitReady(fd_, POLLIN, timeoutMs)) {
        Fail(NetStatus::TimedOut, ETIMEDOUT);
        return 0;
    }
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer, maxBytes, 0);
        if (n > 0) {
            Fail(NetStatus::Ok, 0);
            return static_cast<int>(n);
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Readiness does not guarantee data, so an empty read after it counts as a time-out
            // and keeps the connection.
            Fail(NetStatus::TimedOut, ETIMEDOUT);
            return 0;
        }
        // An orderly close sets no errno, so its error is recorded as 0.
        const int error = n == 0 ? 0 : errno;
        Close();
        Fail(n == 0 || error == ECONNRESET ? NetStatus::Closed : NetStatus::Failed, error);
        return -1;
    }
}

}  // namespace platform::net
