/*
 * Accepts connections on a background thread that runs from construction to destruction and
 * handles them one after another. Each request replaces the stored head and body, so Head() and
 * Body() tell of the latest one, and a mutex guards them between the server thread and the test.
 * The request is stored and counted before the reply goes out, so a client that has its reply can
 * check at once what it sent. The functions at the end build the XML given to the constructor.
 */
#pragma once
// A loopback HTTP peer that plays the MES: it takes one request per connection, keeps
// its head and body, answers the scripted SOAP reply and closes the connection.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace mes_test {

class MesPeer {
 public:
  explicit MesPeer(std::string replyBody, std::string contentType = "application/soap+xml; charset=utf-8")
      : body_(std::move(replyBody)), type_(std::move(contentType)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // sin_port stays 0, so the system picks a free port, and getsockname reads back which one; no
    // fixed port has to be free.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 4);
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~MesPeer() {
    // Shutting the listener down wakes a thread blocked in accept, which then returns so that join
    // can finish.
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  std::string Endpoint() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/MESWebService/webservice.asmx";
  }
  std::string Head() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return head_;
  }
  std::string Body() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requestBody_;
  }
  int Requests() const { return requests_; }

 private:
  void Run() {
    while (!stop_) {
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      Serve(fd);
      ::close(fd);
    }
  }
  void Serve(int fd) {
    std::string data;
    char buf[4096];
    size_t headEnd = std::string::npos;
    size_t length = 0;
    for (;;) {
      if (headEnd == std::string::npos) {
        headEnd = data.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
          // The lower-cased copy has the same length, so a position in it is valid in data too; 15
          // is the length of "content-length:".
          const size_t at = Lower(data.substr(0, headEnd)).find("content-length:");
          length = at == std::string::npos ? 0 : std::strtoul(data.c_str() + at + 15, nullptr, 10);
        }
      }
      // The 4 is the \r\n\r\n that ends the head: with headEnd 200 and length 50 the request is
      // complete at 254 bytes.
      if (headEnd != std::string::npos && data.size() >= headEnd + 4 + length) break;
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      data.append(buf, static_cast<size_t>(n));
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The + 2 keeps the line break of the last header, so a search that includes it matches
      // there too.
      head_ = headEnd == std::string::npos ? data : data.substr(0, headEnd + 2);
      requestBody_ = headEnd == std::string::npos ? std::string() : data.substr(headEnd + 4);
    }
    ++requests_;
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: " + type_ +
                              "\r\nContent-Length: " + std::to_string(body_.size()) +
                              "\r\nConnection: close\r\n\r\n" + body_;
    ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
  }
  static std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }

  std::string body_;
  std::string type_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  mutable std::mutex mutex_;
  std::string head_;
  std::string requestBody_;
  std::thread thread_;
};

/// A SOAP 1.2 reply whose body holds the given XML.
inline std::string Soap12(const std::string& body, const std::string& header = "") {
  // header is inserted unchanged, so it must be a whole soap:Header element or empty.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">" +
         header + "<soap:Body>" + body + "</soap:Body></soap:Envelope>";
}

/// The PanelCossStation response carrying the result text (escaped by the caller).
inline std::string PanelResult(const std::string& escapedResult) {
  return "<PanelCossStationResponse xmlns=\"MES_WEBSERVICE\"><PanelCossStationResult>" + escapedResult +
         "</PanelCossStationResult></PanelCossStationResponse>";
}

}  // namespace mes_test
