#pragma once
// The device factories: one per hardware number of HwConf.dat (7, 9, 11 to 49). A
// factory makes every device of the machine on request, fills each device's parameter
// record from the device settings, and names the controller outputs and input signals
// the machine uses. It does not own what it makes; it only remembers the controllers it
// made last, which the scanner, IO and fiber-laser records need.
//
// Class tree: CDeviceFactory1 <- CDeviceFactory7 <- 9, 11 to 15, 17; 15 <- 16, 18, 19;
// 19 <- 20 to 49. What differs between numbers of one class is the laser row
// (app/devices/laser_factory.h).

#include <memory>
#include <string>

#include "app/devices/device.h"
#include "app/devices/laser.h"
#include "app/devices/laser_inngu.h"

class CParaStore;
class XIIO;
class XIIR;
class XIMCC;
class XIScanner;

class CBaseDeviceFactory {
public:
    virtual ~CBaseDeviceFactory() = default;

    /// The hardware number this factory serves.
    virtual int HardwareNumber() const = 0;

    /// Reserved; none in every factory.
    virtual std::unique_ptr<CDevice> CreateSMDevice() { return nullptr; }
    /// The primary controller (MCC_TEST_BASIC, or MCC_ACS_SPIIPLUS on axis control mode
    /// 9), remembered as the factory's controller; null when its record is refused.
    virtual std::unique_ptr<XIMCC> CreateMotionController();
    /// The scanner card of the machine type, configured; null when configuring fails.
    virtual std::unique_ptr<XIScanner> CreateScanner() = 0;
    /// Builds the card's record from the settings and hands it over; SetPara's result.
    virtual int ConfigureScanner(XIScanner* scanner);
    /// The laser source of the machine type; none for a machine without one.
    virtual std::unique_ptr<XILaser> CreateLaser() = 0;
    /// A second UV laser (factories 19 to 49).
    virtual std::unique_ptr<XILaser> CreateLaser2() { return nullptr; }
    /// The binary-frame laser (factories 26 and 36) with its record; null for other
    /// numbers or when the driver refuses its record.
    virtual std::unique_ptr<XILaserInngu> CreateInnguLaser();
    virtual std::unique_ptr<XIIO> CreateIO();
    virtual std::unique_ptr<XIIR> CreateVision();
    /// The second controller of axis control modes 6 (ACS) and 8 (XPS); else none.
    virtual std::unique_ptr<XIMCC> CreateMotionController2();

    /// The controller text that switches output 1..7 on (on non-zero) or off, as "M40=1".
    virtual std::string GetOutputCmd(int output, int on) const = 0;
    /// The variable that carries input signal 1..13; level, when given, receives the
    /// active level (0 for the 13th, else 1).
    virtual std::string GetSignalName(int signal, int* level = nullptr) const = 0;

    /// The class CreateInnguLaser makes (null for numbers without one).
    const char* InnguLaserClass() const;

    XIMCC* Controller() const { return m_controller; }
    XIMCC* Controller2() const { return m_controller2; }
    /// The owner destroyed the controllers it was given.
    void ForgetControllers() {
        m_controller = nullptr;
        m_controller2 = nullptr;
    }
    CParaStore* Settings() const { return m_settings; }
    void SetSettings(CParaStore* settings) { m_settings = settings; }
    /// The window device links notify (the application's main window).
    void SetNotifyWindow(void* window) { m_notifyWindow = window; }

protected:
    CParaStore* m_settings = nullptr;
    XIMCC* m_controller = nullptr;
    XIMCC* m_controller2 = nullptr;
    void* m_notifyWindow = nullptr;
};

class CDeviceFactory1 : public CBaseDeviceFactory {};

/// Factories 7, 9, 11 to 14 and 17: an RTC4 card always, outputs M40 to M46.
class CDeviceFactory7 : public CDeviceFactory1 {
public:
    int HardwareNumber() const override { return 7; }
    std::unique_ptr<XIScanner> CreateScanner() override;
    std::unique_ptr<XILaser> CreateLaser() override;
    std::string GetOutputCmd(int output, int on) const override;
    std::string GetSignalName(int signal, int* level = nullptr) const override;

protected:
    /// The output variables 1..7 and the signal variables 1..13 of this family.
    virtual const char* const* Outputs() const;
    virtual const char* const* Signals() const;
};

/// Factories 15, 16 and 18: the scanner card chosen by the settings, output 4 M44.
class CDeviceFactory15 : public CDeviceFactory7 {
public:
    int HardwareNumber() const override { return 15; }
    std::unique_ptr<XIScanner> CreateScanner() override;

protected:
    const char* const* Outputs() const override;
    const char* const* Signals() const override;
};

/// Factories 19 to 49: a second UV laser, outputs from M47.
class CDeviceFactory19 : public CDeviceFactory15 {
public:
    int HardwareNumber() const override { return 19; }
    std::unique_ptr<XILaser> CreateLaser2() override;

protected:
    const char* const* Outputs() const override;
    const char* const* Signals() const override;
};

/// A factory that is its base under another hardware number.
template <int Number, class Base>
class TNumberedFactory : public Base {
public:
    int HardwareNumber() const override { return Number; }
};

using CDeviceFactory9 = TNumberedFactory<9, CDeviceFactory7>;
using CDeviceFactory11 = TNumberedFactory<11, CDeviceFactory7>;
using CDeviceFactory12 = TNumberedFactory<12, CDeviceFactory7>;
using CDeviceFactory13 = TNumberedFactory<13, CDeviceFactory7>;
using CDeviceFactory14 = TNumberedFactory<14, CDeviceFactory7>;
using CDeviceFactory17 = TNumberedFactory<17, CDeviceFactory7>;
using CDeviceFactory16 = TNumberedFactory<16, CDeviceFactory15>;
using CDeviceFactory18 = TNumberedFactory<18, CDeviceFactory15>;

/// The factory of a hardware number, with the settings stored in it; null for numbers
/// without one (anything but 7, 9 and 11 to 49).
std::unique_ptr<CBaseDeviceFactory> CreateDeviceFactory(int hardwareNumber, CParaStore* settings);

/// The process-wide factory: made on the first call from the hardware number of the
/// settings' HwConf.dat and kept for the life of the program (later calls return it,
/// whatever settings they pass). Null when the number has no factory.
CBaseDeviceFactory* GetDeviceFactory(CParaStore& settings);
/// Drops the process-wide factory, so the next GetDeviceFactory reads the number again
/// (tests).
void ResetDeviceFactory();
