// The laser operations' machine on the cutting executor: its lasers (or, on hardware
// numbers 26 and 36, its binary-interface laser), its scanner card and analog output.

#include <memory>
#include <string>
#include <type_traits>

#include "app/devices/laser.h"
#include "app/devices/laser_inngu.h"
#include "app/devices/laser_status.h"
#include "app/executor/cutter.h"
#include "app/motion/scanner.h"
#include "app/params/para_store.h"
#include "app/settings/laser_operations.h"
#include "platform/core/clock.h"

namespace settings {
namespace {

// The status record of the laser's class, filled with every item.
template <class Laser>
std::string StatusOf(Laser& laser, const std::string& name) {
  // The record is chosen by the exact name before the query, because GetStatus fills the object it
  // is handed. A name not listed, the empty one included, gets the plain record.
  std::unique_ptr<TLaserUVStatus> record;
  if (name == "LASER_HUAEAYSPRUCE_POPLAR355" || name == "LASER_HUAEAYSPRUCE_35512")
    record = std::make_unique<TLaserStatus_HUARAYSPRUCE>();
  else if (name == "LASER_SP_PULSEO355")
    record = std::make_unique<TLaserUVStatus_Pulseo355>();
  else if (name == "LASER_AIO_DSH355")
    record = std::make_unique<TLaserStatus_AIODSH355>();
  else
    record = std::make_unique<TLaserUVStatus>();
  laser.GetStatus(record.get(), -1);
  std::string text;
  record->ToString(text);
  return text;
}

// Wraps one laser without owning it. The calls pass straight through with the device's return
// value; the mode of the current goes to the laser's selector.
class CXLaserUnit : public ILaserUnit {
 public:
  explicit CXLaserUnit(XILaser& laser) : m_laser(laser) {}
  std::string Name() override { return m_laser.GetName(); }
  int SetDiode(int on) override { return m_laser.SetDiode(on); }
  int SetCurrent(double a) override { return m_laser.SetCurrent(a); }
  int SetShutter(int open) override { return m_laser.SetShutter(open); }
  int SetEmission(int on) override { return m_laser.SetEmission(on); }
  // The AIO laser's Pockels cell and AOM are its two switch registers.
  int SetPcSwitch(int on) override { return m_laser.SetSwitchA(on); }
  int SetAom(int on) override { return m_laser.SetSwitchB(on); }
  int SetExternalTrigger(int on) override { return m_laser.SetExternalTrigger(on); }
  int SetFrequency(int hz) override { return m_laser.SetFrequency(hz); }
  int SetPower(double p) override { return m_laser.SetPower(p); }
  int SetDivider(int n) override { return m_laser.SetDivider(n); }
  int SetChannel(int c) override { return m_laser.SetChannel(c); }
  int SetPulseWidth(int v) override { return m_laser.SetPulseWidth(v); }
  int SetCurrentMode(int mode) override { return m_laser.SetSelector(mode); }
  std::string StatusText() override { return StatusOf(m_laser, Name()); }

 private:
  XILaser& m_laser;
};

// The counterpart for the binary-interface laser. Operations it does not forward return 0 and send
// nothing, so a 0 from them is no proof that a device acted. The Pockels cell call and the
// emission call both end in SetEmission, so the later of the two decides the state.
class CInnguUnit : public ILaserUnit {
 public:
  explicit CInnguUnit(XILaserInngu& laser) : m_laser(laser) {}
  std::string Name() override { return m_laser.GetName(); }
  int SetDiode(int on) override { return m_laser.SetDiode(on); }
  int SetCurrent(double a) override { return m_laser.SetCurrent(a); }
  int SetShutter(int open) override { return m_laser.SetShutter(open); }
  int SetEmission(int on) override { return m_laser.SetEmission(on); }
  int SetPcSwitch(int on) override { return m_laser.SetEmission(on); }
  int SetAom(int) override { return 0; }
  int SetExternalTrigger(int on) override { return m_laser.SetExternalTrigger(on); }
  int SetFrequency(int hz) override { return m_laser.SetFrequency(hz); }
  int SetPower(double p) override { return m_laser.SetPower(p); }
  int SetDivider(int) override { return 0; }
  int SetChannel(int c) override { return m_laser.SetChannel(c); }
  int SetPulseWidth(int) override { return 0; }
  int SetCurrentMode(int) override { return 0; }
  // Inngu machines always use the plain record.
  std::string StatusText() override { return StatusOf(m_laser, std::string()); }

 private:
  XILaserInngu& m_laser;
};

// Chooses between the two laser interfaces by hardware number and hands out wrapped units. The
// lasers are looked up anew at each request, so a laser the executor has replaced in the meantime
// is noticed.
class CCutterLaserMachine : public ILaserMachine {
 public:
  CCutterLaserMachine(CParaStore& params, DVCutter& cutter) : m_params(params), m_cutter(cutter) {}

  bool Inngu() override {
    const int n = m_params.DeviceFactoryPara.HardwareNumber;
    return n == 26 || n == 36;
  }
  ILaserUnit* First() override {
    if (Inngu()) {
      // A laser of another class makes the cast give null, which Keep passes on as "no laser".
      auto* laser = dynamic_cast<XILaserInngu*>(m_cutter.InnguLaser());
      return Keep(m_first, laser);
    }
    return Keep(m_first, m_cutter.Laser());
  }
  ILaserUnit* Second() override {
    // The two slots are separate, so fetching the second unit leaves a pointer to the first one
    // valid.
    if (Inngu()) return Keep(m_second, dynamic_cast<XILaserInngu*>(m_cutter.InnguLaser2()));
    return Keep(m_second, m_cutter.Laser2());
  }
  void SelectHead() override {
    if (XIScanner* scanner = m_cutter.Scanner()) scanner->SelectHead(m_cutter.CurrentHead());
  }
  void SetAnalogPower(double percent) override { m_cutter.SetAnalogPower(percent); }
  void ScannerLaser(bool on) override {
    if (XIScanner* scanner = m_cutter.Scanner()) on ? scanner->LaserOn() : scanner->LaserOff();
  }
  // With pumping the executor's wait, which handles messages, is used; otherwise the thread just
  // sleeps. ms must not be negative: the cast to unsigned would turn -1 into over four billion
  // milliseconds.
  void Wait(int ms, bool pumping) override {
    if (pumping) m_cutter.WaitWithMessages(static_cast<uint32_t>(ms));
    else platform::SleepMs(static_cast<uint32_t>(ms));
  }

 private:
  struct TSlot {
    // Serves as an identity to compare and is not used to call the laser, so a void pointer can
    // stand for either class.
    const void* device = nullptr;
    std::unique_ptr<ILaserUnit> unit;
  };
  // Reuses the wrapper as long as the same laser comes back, and builds a new one when the address
  // differs. The slot owns the unit: a pointer from an earlier call ends with that change or with
  // the machine, so callers should ask again and not store it. A null laser gives null and leaves
  // the slot as it was.
  template <class Laser>
  ILaserUnit* Keep(TSlot& slot, Laser* laser) {
    if (!laser) return nullptr;
    if (slot.device != laser) {
      slot.device = laser;
      // The choice has to be made at compile time, as each wrapper's constructor accepts just its
      // own laser class and the other branch would not compile.
      if constexpr (std::is_same_v<Laser, XILaserInngu>) slot.unit = std::make_unique<CInnguUnit>(*laser);
      else slot.unit = std::make_unique<CXLaserUnit>(*laser);
    }
    return slot.unit.get();
  }

  CParaStore& m_params;
  DVCutter& m_cutter;
  TSlot m_first;
  TSlot m_second;
};

}  // namespace

std::unique_ptr<ILaserMachine> MakeCutterLaserMachine(CParaStore& params, DVCutter& cutter) {
  // The machine keeps references to both arguments, so they must live longer than the returned
  // object.
  return std::make_unique<CCutterLaserMachine>(params, cutter);
}

}  // namespace settings

namespace settings {
// True when a laser is present that is not one of the two named fiber types. A laser on the
// separate interface is enough by itself and its name is not examined; no executor or no laser
// gives false.
bool LaserPartActive(DVCutter* cutter) {
  if (!cutter) return false;
  if (cutter->InnguLaser()) return true;
  XILaser* laser = cutter->Laser();
  if (!laser) return false;
  const std::string name = laser->GetName();
  return name != "LASER_FIBER" && name != "LASER_JPT_FIBER";
}
}  // namespace settings
