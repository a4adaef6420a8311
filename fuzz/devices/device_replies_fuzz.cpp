// What the serial peers answer: the laser drivers of every hardware number, the light
// controller, the displacement sensors and the power meters, each talking to a
// pseudo-terminal whose far end answers from the input. The first byte picks the
// device (see scripts/fuzz); the rest is the peer's replies, each a length byte and
// that many bytes, one reply for each request the device writes (a device that asks
// after the last one hears nothing). Every operation that reads a reply runs once.
//
// The clock is virtual: each sleep of a driver (the pause between its request and its
// reading) hands the next reply to the line and waits until the driver's end holds it.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/devices/device_notice.h"
#include "app/devices/displacement_sensor.h"
#include "app/devices/laser.h"
#include "app/devices/laser_factory.h"
#include "app/devices/laser_inngu.h"
#include "app/devices/laser_para.h"
#include "app/devices/laser_status.h"
#include "app/devices/light_control.h"
#include "app/devices/power_check.h"
#include "app/shell/core/logger.h"
#include "platform/core/clock.h"

namespace {

constexpr int kPort = 61;

// The far end of the line, played from the input's replies.
class Peer {
 public:
  bool Start() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
    const char* name = ptsname(master_);
    if (!name) return false;
    path_ = name;
    // A descriptor of the driver's end kept open: the pair survives the drivers' closes,
    // and it tells how much has arrived there.
    watch_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (watch_ < 0) return false;
    termios tio{};
    if (tcgetattr(watch_, &tio) == 0) {
      cfmakeraw(&tio);
      tcsetattr(watch_, TCSANOW, &tio);
    }
    setenv(("CORVANE_COM" + std::to_string(kPort)).c_str(), path_.c_str(), 1);
    return true;
  }

  void Script(const std::uint8_t* data, std::size_t size) {
    data_ = data;
    size_ = size;
    at_ = 0;
    Drain();
    tcflush(watch_, TCIOFLUSH);
  }

  // Called for each sleep of the driver: what it wrote since is a request, answered by
  // the next reply once it has arrived at the driver's end.
  void Turn() {
    if (!Drain() || at_ >= size_) return;
    const std::size_t length = data_[at_++];
    const std::size_t n = std::min(length, size_ - at_);
    const std::uint8_t* reply = data_ + at_;
    at_ += n;
    if (n == 0) return;
    std::size_t written = 0;
    while (written < n) {
      const ssize_t w = ::write(master_, reply + written, n - written);
      if (w <= 0) break;
      written += static_cast<std::size_t>(w);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int waiting = 0;
    while (::ioctl(watch_, FIONREAD, &waiting) == 0 && static_cast<std::size_t>(waiting) < written &&
           std::chrono::steady_clock::now() < end) {
      std::this_thread::yield();
    }
  }

 private:
  // Reads what the driver wrote; true when it wrote anything.
  bool Drain() {
    bool any = false;
    std::uint8_t buffer[4096];
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
      const ssize_t r = ::read(master_, buffer, sizeof buffer);
      if (r <= 0) break;
      any = true;
    }
    return any;
  }

  int master_ = -1;
  int watch_ = -1;
  std::string path_;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t at_ = 0;
};

Peer& ThePeer() {
  static Peer peer;
  return peer;
}

class PeerClock : public platform::Clock {
 public:
  uint64_t TickMs() override { return inner_.TickMs(); }
  void SleepMs(uint32_t ms) override {
    inner_.SleepMs(ms);
    ThePeer().Turn();
  }
  platform::LocalDateTime LocalTimeMs() override { return inner_.LocalTimeMs(); }
  bool IsVirtual() const override { return true; }

 private:
  platform::VirtualClock inner_;
};

int g_window = 0;

void Prepare(XIRS232& link) {
  link.Para().port = kPort;
  link.Para().notifyWindow = &g_window;
  if (link.Para().messageNumber == 0) link.Para().messageNumber = 192;
}

void AskLaser(XILaser& laser) {
  if (auto* connected = dynamic_cast<IConnectedDevice*>(&laser)) Prepare(*connected->GetLink());
  if (laser.InitAndOpen() != 1) return;
  TLaserUVStatus status;
  laser.GetStatus(&status, 0xFF);
  std::string text;
  status.ToString(text);
  laser.GetDiodeState();
  laser.GetCurrent();
  laser.GetActualCurrent();
  laser.GetPower();
  laser.GetFrequency();
  laser.GetTemperature();
  laser.GetErrorCode();
  laser.GetAowValue();
  laser.SetDiode(1);
  laser.SetPower(50);
  laser.SetFrequency(50000);
  laser.SetCurrent(10);
  laser.SetShutter(1);
  laser.SetEmission(1);
  laser.SetExternalTrigger(1);
  laser.Close();
}

void AskInngu(XILaserInngu& laser) {
  if (laser.InitAndOpen() != 1) return;
  TLaserUVStatus status;
  laser.GetStatus(&status, 0xFF);
  std::string text;
  status.ToString(text);
  laser.GetDiode();
  laser.GetCurrent();
  laser.GetPulseSetting();
  laser.GetFrequency();
  laser.GetStateRegister();
  laser.SetDiode(1);
  laser.SetShutter(1);
  laser.SetEmission(1);
  laser.SetFrequency(50000);
  laser.Close();
}

// The devices, in the order the first byte picks them: a hardware number of each laser
// driver the factories make (in number order), then the second UV laser and the
// peripherals.
std::vector<int>& LaserNumbers() {
  static std::vector<int> numbers;
  return numbers;
}

void AskDevice(int pick) {
  const std::vector<int>& lasers = LaserNumbers();
  const int count = static_cast<int>(lasers.size());
  TLaserFactorySettings settings;
  settings.laserPort = kPort;
  settings.laserCommPara = "9600,N,8,1";
  settings.laserIS = 10;
  settings.notifyWindow = &g_window;
  if (pick < count) {
    const TFactoryLaser* row = FindFactoryLaser(lasers[pick]);
    if (row && row->innguClass) {
      if (auto laser = CreateFactoryInnguLaser(lasers[pick], settings)) AskInngu(*laser);
    } else if (auto laser = CreateFactoryLaser(lasers[pick], settings)) {
      AskLaser(*laser);
    }
    return;
  }
  switch (pick - count) {
    case 0: {
      if (auto laser = CreateSecondUvLaser(settings)) AskLaser(*laser);
      break;
    }
    case 1: {
      CDlcLightControl light;
      if (light.Connect(kPort, &g_window, 193) && light.Open()) {
        for (int channel = 1; channel <= 4; ++channel) light.GetChannel(channel);
        light.SetChannel(2, 128);
      }
      light.Close();
      break;
    }
    case 2: {
      CDisplacementSensor sensor;
      if (sensor.Open(kPort, "9600,N,8,1", 194)) sensor.ReadHeight();
      break;
    }
    case 3: {
      CDisplacementSensorZhonghaoSD33 sensor;
      if (sensor.Open(kPort, "9600,N,8,1", 194)) sensor.ReadHeight();
      break;
    }
    case 4: {
      CPowerCheckCaiHuang meter;
      if (meter.Open(kPort, "9600,N,8,1", 195)) meter.ReadPower();
      meter.Close();
      break;
    }
    case 5: {
      CPowerCheckHuayi meter;
      if (meter.Open(kPort, "9600,N,8,1", 195)) meter.ReadPower();
      meter.Close();
      break;
    }
    default: {
      CPowerCheckPCPlug meter;
      if (meter.Open(kPort, "9600,N,8,1", 195)) meter.ReadPower();
      meter.Close();
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
  SetDeviceNoticeHandler([](const std::string&, const std::string&, int) {});
  static PeerClock clock;
  platform::Clock::SetCurrent(&clock);
  if (!ThePeer().Start()) {
    std::fprintf(stderr, "no pseudo-terminal for the peer\n");
    std::exit(2);
  }
  // One hardware number of each driver; the network-connected laser talks to a host of
  // the settings, not to a serial peer.
  std::vector<std::string> seen;
  for (int number = 0; number < 64; ++number) {
    const TFactoryLaser* row = FindFactoryLaser(number);
    if (!row) continue;
    const std::string driver = row->laserClass ? row->laserClass : row->innguClass ? row->innguClass : "";
    if (driver.empty() || driver == "LASER_BELLIN_TELNET" || std::find(seen.begin(), seen.end(), driver) != seen.end())
      continue;
    seen.push_back(driver);
    LaserNumbers().push_back(number);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int devices = static_cast<int>(LaserNumbers().size()) + 7;
  const int pick = data[0] % devices;
  ThePeer().Script(data + 1, size - 1);
  AskDevice(pick);
  return 0;
}
