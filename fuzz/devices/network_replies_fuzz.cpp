// What the network peers answer: the laser reached over TCP and the AOI station, each
// talking to a loopback peer that answers from the input. The first byte picks the
// peer (see scripts/fuzz); the rest is the peer's replies, each a length byte and that
// many bytes, one reply for each request the program sends (a peer that has no reply
// left closes the connection). Every operation that reads a reply runs once.
//
// The clock is the paced virtual clock the loopback peer takes part in, so the
// drivers' pauses between request and reading cost no real time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "app/devices/device_notice.h"
#include "app/devices/laser_bellin_telnet.h"
#include "app/devices/laser_para.h"
#include "app/devices/laser_status.h"
#include "app/executor/aoi_client.h"
#include "app/shell/core/logger.h"
#include "platform/core/clock.h"
#include "platform/net/scripted_peer.h"
#include "platform/serial/scripted_peer.h"

namespace {

// The input's replies, handed out one per request.
class Replies {
 public:
  void Load(const std::uint8_t* data, std::size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    data_ = data;
    size_ = size;
    at_ = 0;
  }
  // The next reply; false when none is left.
  bool Next(std::string& reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (at_ >= size_) return false;
    const std::size_t length = data_[at_++];
    const std::size_t n = std::min(length, size_ - at_);
    reply.assign(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return true;
  }

 private:
  std::mutex mutex_;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t at_ = 0;
};

Replies& TheReplies() {
  static Replies replies;
  return replies;
}

// Both drivers end their requests with a line break; the peer closes the connection
// when the input has no reply left, as a vanished peer would.
platform::net::ScriptedPeer& ThePeer() {
  static platform::net::ScriptedPeer peer(
      [](const std::string&) {
        std::string reply;
        if (!TheReplies().Next(reply)) ThePeer().HangUpOnNextRequest();
        return reply;
      },
      "\n");
  return peer;
}

void BellinLaser() {
  LASER_BELLIN_TELNET laser;
  BellinTelAmberNxPara para;
  para.host = platform::net::ScriptedPeer::Host();
  para.tcpPort = ThePeer().Port();
  laser.SetPara(&para);
  if (laser.InitAndOpen() != 1) return;
  laser.SetModeFlag(0);
  laser.SetPower(50);
  laser.SetFrequency(80000);
  laser.SetBurst(3);
  laser.SetDivider(2);
  laser.SetEmission(1);
  laser.SetExternalTrigger(1);
  laser.SetChannel(1);
  TLaserUVStatus status;
  laser.GetStatus(&status, 0xFFFF);
  laser.SetModeFlag(1);
  laser.SetPower(60);
  laser.SetDivider(1);
  laser.SetEmission(0);
}

void AoiStation() {
  CAoiClient aoi;
  if (!aoi.Connect(platform::net::ScriptedPeer::Host(), ThePeer().Port())) return;
  std::string reply;
  for (int i = 0; i < 4 && aoi.Exchange("AOI,1,panel\r\n", reply); ++i) {
    if (reply.size() > 100) std::abort();
  }
  aoi.Close();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
  // A lost connection is told to the operator; here nobody is there to read it.
  SetDeviceNoticeHandler([](const std::string&, const std::string&, int) {});
  static platform::serial::PacedVirtualClock clock;
  platform::Clock::SetCurrent(&clock);
  return ThePeer().IsListening() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  TheReplies().Load(data + 1, size - 1);
  if (data[0] % 2 == 0) {
    BellinLaser();
  } else {
    AoiStation();
  }
  ThePeer().DropConnection();
  return 0;
}
