#pragma once
// The program's abstract laser source and the connection interface through which the
// factories and the executor set a laser's serial link. Every operation has the answer
// of a driver that does not support it; drivers override what they implement.
// (The interface's reserved slots have no callers and are left out.)

#include "app/devices/device.h"
#include "app/devices/rs232.h"

class XIMCC;
class XIScanner;
struct TLaserUVPara;
class TLaserUVStatus;

/// How the factories and the executor reach a laser's serial link.
class IConnectedDevice {
public:
    virtual ~IConnectedDevice() = default;
    /// Copies port, window, message number and monitor into the link unless the link is
    /// already initialised.
    virtual void Attach(const TRS232Para& para) = 0;
    /// The driver's embedded link.
    virtual XIRS232* GetLink() = 0;
};

class XILaser : public CDevice, public IConnectedDevice {
public:
    virtual int SetPower(double /*percent*/) { return 0; }
    /// Takes the driver's parameter record; drivers without one accept anything.
    virtual int SetPara(const TLaserUVPara* /*para*/) { return 1; }
    /// Fills the requested fields (flags of TLaserUVStatus); 1 when every query worked.
    virtual int GetStatus(TLaserUVStatus* /*status*/, int /*flags*/) { return 0; }
    virtual int SetDiode(int /*on*/) { return 0; }
    virtual int GetDiodeState() { return -1; }
    virtual int SetCurrent(double /*amperes*/) { return 0; }
    virtual double GetCurrent() { return -1.0; }
    virtual double GetPower() { return -1.0; }
    virtual int SetFrequency(int /*hz*/) { return 0; }
    virtual int GetFrequency() { return -1; }
    virtual int SetDivider(int /*count*/) { return 0; }
    virtual int SetStandbyCurrent(int /*value*/) { return 0; }
    virtual double GetActualCurrent() { return -1.0; }
    virtual int SetBlazerRegister(int /*value*/) { return 0; }
    virtual int SetRedPointer(int /*on*/) { return 0; }
    virtual int SetPulseWidth(int /*value*/) { return 0; }
    virtual int SetBurst(int /*count*/) { return 0; }
    virtual int SetChannel(int /*channel*/) { return 0; }
    virtual int SetModeFlag(int /*flag*/) { return 0; }
    virtual int GetAowValue() { return 0; }
    virtual int SetSwitchA(int /*on*/) { return 0; }
    virtual int SetSwitchB(int /*on*/) { return 0; }
    virtual int SetSelector(int /*which*/) { return 0; }
    virtual int SetControlModes(int /*a*/, int /*b*/, int /*c*/, int /*d*/) { return 0; }
    virtual int SetEmission(int /*on*/) { return 0; }
    virtual int SetShutter(int /*open*/) { return 0; }
    virtual int SetExternalTrigger(int /*on*/) { return 0; }
    virtual double GetTemperature() { return -1.0; }
    virtual int GetErrorCode() { return 0; }

    void SetConnectedMcc(XIMCC* mcc) { m_mcc = mcc; }
    XIMCC* ConnectedMcc() const { return m_mcc; }
    void SetConnectedScanner(XIScanner* scanner) { m_scanner = scanner; }
    XIScanner* ConnectedScanner() const { return m_scanner; }

private:
    XIMCC* m_mcc = nullptr;
    XIScanner* m_scanner = nullptr;
};

class XILaserBase : public XILaser {};
class XILaserUV : public XILaserBase {};
