/*
 * Plays a network device on a loopback port: one thread polls the listener and the current
 * connection, cuts incoming bytes into requests and sends back what the script answers. Other
 * threads steer it through atomic flags and read its records under mutex_. While the thread runs,
 * it alone replaces or closes the connection, so DropConnection only asks and waits. busy_ and
 * IsIdle let a paced clock hold back until an answer has been written.
 */
#include "platform/net/scripted_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace platform::net {

ScriptedPeer::ScriptedPeer(Script script, std::string terminator)
    : terminator_(std::move(terminator)), script_(std::move(script)) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        // Port 0 in the zeroed address lets the system pick a free port, which getsockname then
        // reports.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0 && ::listen(fd, 4) == 0) {
            listener_ = fd;
            port_ = ntohs(a.sin_port);
        } else {
            ::close(fd);
        }
    }
    thread_ = std::thread([this] { Run(); });
    // Registered last, once the listener that IsIdle looks at is settled; the destructor takes the
    // peer off the list before anything is torn down.
    serial::AddPacedPeer(this);
}

ScriptedPeer::~ScriptedPeer() {
    serial::RemovePacedPeer(this);
    stop_ = true;
    // After the join no other thread uses the descriptors, so they can be closed here.
    if (thread_.joinable()) thread_.join();
    if (const int c = connection_.exchange(-1); c >= 0) ::close(c);
    if (listener_ >= 0) ::close(listener_);
}

std::vector<std::string> ScriptedPeer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::string ScriptedPeer::Received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

void ScriptedPeer::SetScript(Script script) {
    std::lock_guard<std::mutex> lock(mutex_);
    script_ = std::move(script);
}

void ScriptedPeer::Push(const std::string& bytes) {
    const int c = connection_;
    if (c >= 0 && !bytes.empty()) (void)!::send(c, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void ScriptedPeer::DropConnection() {
    dropRequested_ = true;
    // The peer thread closes it; wait (briefly, in real time) so the caller sees it gone.
    for (int i = 0; i < 2000 && dropRequested_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool ScriptedPeer::IsIdle() const {
    if (busy_) return false;
    if (listener_ >= 0) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0) return false;  // a connection waits to be accepted
    }
    const int c = connection_;
    if (c < 0) return !busy_;
    int waiting = 0;
    if (::ioctl(c, FIONREAD, &waiting) != 0) return !busy_;
    // busy_ is read again after the byte count: the thread may have taken the bytes since the
    // first look, and it raises busy_ before it reads.
    return waiting == 0 && !busy_;
}

void ScriptedPeer::Serve(std::string& pending, const char* data, size_t size) {
    pending.append(data, size);
    for (;;) {
        std::string request;
        if (terminator_.empty()) {
            request.swap(pending);
        } else {
            // An incomplete request stays in pending for the next chunk: with "\n" as terminator,
            // "a\nb" yields the request "a\n" and keeps "b".
            const size_t end = pending.find(terminator_);
            if (end == std::string::npos) return;
            request = pending.substr(0, end + terminator_.size());
            pending.erase(0, end + terminator_.size());
        }
        std::string reply;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
            // The script runs with mutex_ held, so it must not call Requests, Received or
            // SetScript on this peer. An empty script gives an empty reply, which Push does not
            // send.
            if (script_ && !hangUp_) reply = script_(request);
        }
        // The exchange clears the flag, so one call hangs up on one request only.
        if (hangUp_.exchange(false)) {
            if (const int c = connection_.exchange(-1); c >= 0) ::close(c);
            pending.clear();
            return;
        }
        Push(reply);
        if (terminator_.empty()) return;
    }
}

void ScriptedPeer::Run() {
    std::string pending;
    char buf[1024];
    while (!stop_) {
        if (dropRequested_) {
            if (const int c = connection_.exchange(-1); c >= 0) ::close(c);
            pending.clear();
            dropRequested_ = false;
        }
        pollfd p[2] = {{listener_, POLLIN, 0}, {connection_, POLLIN, 0}};
        const int count = connection_ >= 0 ? 2 : 1;
        // The 5 ms limit bounds how long a stop or drop request goes unnoticed. Without a listener
        // the sleep keeps the loop from spinning.
        if (listener_ < 0 || ::poll(p, static_cast<nfds_t>(count), 5) <= 0) {
            if (listener_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // Busy from before the accept or read until the answer is written, so a waiting
        // clock never sees the bytes gone and the answer not yet there.
        busy_ = true;
        if (p[0].revents & POLLIN) {
            const int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) {
                if (const int old = connection_.exchange(c); old >= 0) ::close(old);
                // A half-received request belongs to the old connection and must not be joined to
                // bytes of the new one.
                pending.clear();
                ++connections_;
            }
        } else if (count == 2 && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = ::recv(connection_, buf, sizeof buf, 0);
            if (n > 0) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    received_.append(buf, static_cast<size_t>(n));
                }
                Serve(pending, buf, static_cast<size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                if (const int c = connection_.exchange(-1); c >= 0) ::close(c);
                pending.clear();
            }
        }
        busy_ = false;
    }
}

}  // namespace platform::net
