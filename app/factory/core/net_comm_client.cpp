#include "app/factory/core/net_comm_client.h"

#include <arpa/inet.h>

#include <cerrno>
#include <mutex>

#include "app/shell/core/logger.h"
#include "platform/core/sync.h"

CNetCommClient& CNetCommClient::Instance() {
  static CNetCommClient client;
  return client;
}

bool CNetCommClient::Connect(const std::string& socketIp, int socketPort) {
  m_socket.Close();
  // Other parts of the program may hold the reader's line by this name.
  (void)platform::NamedMutex("NetCommClient");
  CLogger* log = CLogger::GetInstance();
  // The reader is addressed by a dotted IPv4 address only; a name is not looked up.
  in_addr address{};
  if (::inet_pton(AF_INET, socketIp.c_str(), &address) != 1 || socketPort <= 0 || socketPort > 65535) {
    log->WriteLine(CLogger::WARNING, "连接服务器错误:%d", EINVAL);
    return false;
  }
  if (m_socket.Connect(socketIp, socketPort, kConnectTimeoutMs)) {
    log->WriteLine(CLogger::INFO, "连接服务器成功...");
    return true;
  }
  if (m_socket.LastStatus() == platform::net::NetStatus::TimedOut)
    log->WriteLine(CLogger::WARNING, "连接服务器超时!");
  else
    log->WriteLine(CLogger::WARNING, "连接服务器错误:%d", m_socket.LastError());
  return false;
}
