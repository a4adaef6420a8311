#pragma once
// CNetCommClient: the station's one connection to the code reader. The MES settings
// window connects it; nothing is exchanged over it yet. A connect waits at most three
// seconds and reports its outcome in the program log only.

#include <cstdint>
#include <string>

#include "platform/net/tcp_socket.h"

class CNetCommClient {
 public:
  static constexpr uint32_t kConnectTimeoutMs = 3000;

  /// The process's code-reader client, made on first use.
  static CNetCommClient& Instance();

  /// Closes the previous connection, then connects to the dotted IPv4 address and port
  /// of the settings ("SocketIP", "SocketPort"). Logs "连接服务器成功..." on success and a
  /// WARNING ("连接服务器超时!" or "连接服务器错误:%d") on failure.
  bool Connect(const std::string& socketIp, int socketPort);
  bool IsConnected() const { return m_socket.IsConnected(); }
  /// The descriptor of the connection (tests: a reconnect must replace it).
  int Descriptor() const { return m_socket.Descriptor(); }

 private:
  platform::net::TcpSocket m_socket;
};
