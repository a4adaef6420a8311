/*
 * Tests CNetCommClient over real loopback sockets, with one kind of counterpart for each outcome:
 * a scripted peer that accepts, a free port that refuses, and a listener with a full queue that
 * leaves the connect waiting. The client tells why a connect failed only in the program log, so
 * ReaderLog takes over the log's output and the tests search the captured text. The fixture also
 * installs a virtual clock, on which the timeout is measured.
 */
#include "app/factory/core/net_comm_client.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "app/shell/core/logger.h"
#include "platform/core/clock.h"
#include "platform/net/scripted_peer.h"
#include "platform/serial/scripted_peer.h"

namespace {

// Captures the process-wide logger for as long as the object lives. The destructor detaches the
// sink before the object goes, so the logger keeps no pointer to it, and restores the saved flags.
class ReaderLog : public ICustomOutputDest {
 public:
  ReaderLog() {
    // The flags must be read before SetOutputFlags overwrites them, or the destructor could not
    // restore them.
    flags_ = CLogger::GetInstance()->OutputFlags();
    CLogger::GetInstance()->SetSink(this);
    CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_SINK);
  }
  ~ReaderLog() override {
    CLogger::GetInstance()->SetSink(nullptr);
    CLogger::GetInstance()->SetOutputFlags(flags_);
  }
  void output(const std::string& text, int level) override {
    text_ += text;
    // Only lines about the server connection are kept as warnings, so an unrelated warning does
    // not disturb the tests that expect none.
    if (level >= CLogger::WARNING && text.find("连接服务器") != std::string::npos) warnings_ += text;
  }
  const std::string& Text() const { return text_; }
  const std::string& Warnings() const { return warnings_; }

 private:
  std::string text_;
  std::string warnings_;
  uint32_t flags_ = 0;
};

/// A loopback listener that never accepts, with its queue filled, so a further connect
/// is left waiting for the peer's answer.
class FullListener {
 public:
  FullListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 0);
    // The address was bound with port 0, which lets the system choose a free port; getsockname
    // then reports which one it took.
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    for (int i = 0; i < 8; ++i) {
      // Each filler stays open in fillers_ to keep its place in the queue. The first one that
      // cannot connect within 50 ms shows that the queue is full; if all eight connect, IsFull
      // stays false and the test stops at its assertion.
      auto filler = std::make_unique<platform::net::TcpSocket>();
      const bool connected = filler->Connect("127.0.0.1", port_, 50);
      fillers_.push_back(std::move(filler));
      if (!connected) {
        full_ = true;
        break;
      }
    }
  }
  ~FullListener() { ::close(fd_); }
  int Port() const { return port_; }
  bool IsFull() const { return full_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  bool full_ = false;
  std::vector<std::unique_ptr<platform::net::TcpSocket>> fillers_;
};

// Lets the system choose a port, then closes the socket without listening on it, so a connect to
// that port is refused.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// The order of the members matters: the clock exists before it is installed, and since destruction
// runs in reverse, it is uninstalled before it is destroyed.
class CodeReaderClient : public ::testing::Test {
 protected:
  platform::serial::PacedVirtualClock clock;
  platform::ScopedClock installed{clock};
  ReaderLog log;
};

TEST_F(CodeReaderClient, ConnectsToAListeningReaderAndSaysSo) {
  platform::net::ScriptedPeer reader([](const std::string&) { return std::string(); });
  CNetCommClient client;
  ASSERT_TRUE(client.Connect(platform::net::ScriptedPeer::Host(), reader.Port()));
  EXPECT_TRUE(client.IsConnected());
  EXPECT_NE(log.Text().find("连接服务器成功..."), std::string::npos) << log.Text();
  EXPECT_TRUE(log.Warnings().empty()) << log.Warnings();
}

TEST_F(CodeReaderClient, RefusedConnectionIsAWarningWithTheErrorCode) {
  CNetCommClient client;
  EXPECT_FALSE(client.Connect("127.0.0.1", FreePort()));
  EXPECT_FALSE(client.IsConnected());
  EXPECT_NE(log.Warnings().find("连接服务器错误:" + std::to_string(ECONNREFUSED)), std::string::npos) << log.Text();
}

TEST_F(CodeReaderClient, ReaderThatNeverAnswersTimesOutAfterThreeSeconds) {
  // The listener is filled before the clock is read, so its own short connect attempts stay out of
  // the measured three seconds.
  FullListener silent;
  ASSERT_TRUE(silent.IsFull()) << "the loopback queue could not be filled";
  CNetCommClient client;
  const uint64_t before = clock.TickMs();
  EXPECT_FALSE(client.Connect("127.0.0.1", silent.Port()));
  EXPECT_EQ(clock.TickMs() - before, 3000u);
  EXPECT_NE(log.Warnings().find("连接服务器超时!"), std::string::npos) << log.Text();
}

TEST_F(CodeReaderClient, AddressThatIsNotDottedIsRefusedWithoutLookingItUp) {
  CNetCommClient client;
  // inet_pton accepts none of these: a name, an empty text, and an address whose first number is
  // above 255. Each ends as EINVAL before the socket tries to connect.
  for (const char* address : {"localhost", "", "300.1.1.1"}) {
    EXPECT_FALSE(client.Connect(address, 5000)) << address;
  }
  EXPECT_NE(log.Warnings().find("连接服务器错误:" + std::to_string(EINVAL)), std::string::npos) << log.Text();
}

TEST_F(CodeReaderClient, ASecondConnectReplacesTheFirstConnection) {
  platform::net::ScriptedPeer reader([](const std::string&) { return std::string(); });
  // This test uses the shared instance, which outlives it; the refused connect at the end also
  // leaves it closed for whatever runs next.
  CNetCommClient& client = CNetCommClient::Instance();
  EXPECT_EQ(&client, &CNetCommClient::Instance());
  ASSERT_TRUE(client.Connect(platform::net::ScriptedPeer::Host(), reader.Port()));
  ASSERT_TRUE(client.Connect(platform::net::ScriptedPeer::Host(), reader.Port()));
  EXPECT_TRUE(client.IsConnected());
  // The first connection was closed when the second began: the reader saw two.
  for (int i = 0; i < 1000 && reader.Connections() < 2; ++i) ::usleep(1000);
  EXPECT_EQ(reader.Connections(), 2);
  EXPECT_FALSE(client.Connect("127.0.0.1", FreePort()));
  EXPECT_FALSE(client.IsConnected()) << "a failed reconnect leaves no old connection behind";
}

}  // namespace
