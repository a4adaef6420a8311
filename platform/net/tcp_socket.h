#pragma once
// Stream sockets with time-outs, the stand-in for WinSock. Every wait goes through
// platform::Clock, so a test on a virtual clock sees a silent peer time out at once in
// virtual time instead of hanging; on the real clock the waits are real.
//
// A socket is non-blocking underneath: Connect, Send and Receive each wait at most
// their time-out and report what happened (LastStatus), so a refused, timed-out or
// dropped connection is always told apart from a reply that is merely empty.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::net {

/// What the last operation of a socket came to.
enum class NetStatus {
    Ok,
    Create,    ///< the socket could not be created
    Resolve,   ///< the host name or address could not be resolved
    Refused,   ///< the peer refused the connection
    TimedOut,  ///< nothing happened within the time-out
    Closed,    ///< the peer closed the connection (or it was never open)
    Failed,    ///< any other socket error (LastError holds errno)
};

/// A short English description of a status ("connection refused", ...).
const char* StatusText(NetStatus status);

class TcpSocket {
public:
    TcpSocket() = default;
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    /// Which addresses of a host Connect tries.
    enum class Family {
        Any,   ///< every address the name resolves to, IPv6 and IPv4, in turn
        IPv4,  ///< only the first IPv4 address: a name without one does not resolve
    };
    /// Connects to host:port (a dotted address or a name), waiting at most timeoutMs.
    /// Closes a previous connection first. False with LastStatus set on failure.
    bool Connect(const std::string& host, int port, uint32_t timeoutMs, Family family = Family::Any);
    bool IsConnected() const { return fd_ >= 0; }
    void Close();

    /// Sends every byte, waiting at most timeoutMs for the peer to take them. Answers
    /// the bytes sent; -1 (and the socket closed) when the connection is gone.
    int Send(const void* data, size_t count, uint32_t timeoutMs);
    int Send(std::string_view text, uint32_t timeoutMs) { return Send(text.data(), text.size(), timeoutMs); }
    /// Receives what has arrived, at most maxBytes, waiting at most timeoutMs for the
    /// first byte. Answers the count; 0 on time-out (status TimedOut); -1 when the peer
    /// closed the connection or it failed (the socket is then closed).
    int Receive(void* buffer, size_t maxBytes, uint32_t timeoutMs);

    NetStatus LastStatus() const { return status_; }
    /// The errno of the last failure (0 when there was none).
    int LastError() const { return error_; }

    /// The descriptor (tests only).
    int Descriptor() const { return fd_; }

private:
    void Fail(NetStatus status, int error);

    int fd_ = -1;
    NetStatus status_ = NetStatus::Ok;
    int error_ = 0;
};

/// Waits until the descriptor is ready for the poll events, at most timeoutMs on the
/// process clock. On a virtual clock a short real wait (and, on a paced clock, the wait
/// for every scripted peer to answer) comes first; only then is the rest of the time-out
/// spent at once. True when ready (a hang-up or error counts as ready).
bool WaitReady(int fd, short events, uint32_t timeoutMs);

}  // namespace platform::net
