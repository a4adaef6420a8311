#pragma once
// A Newport XPS controller through the vendor's command component: one motion group
// "XY" with the positioners "XY.X" and "XY.Y". Like the ACS class it translates the few
// command texts it is sent (speed, acceleration, abort, homing). Made by the factories
// as the second controller of axis control mode 8.

#include <atomic>
#include <memory>
#include <string>

#include "app/motion/mcc.h"
#include "platform/xps/xps.h"

class MCC_NEWPORT_XPS : public XIMCC {
public:
    static constexpr const char* kMutexName = "MCC_NEWPORT_XPS_Cmd";

    /// Creates the command component (none when it is not installed).
    MCC_NEWPORT_XPS();
    ~MCC_NEWPORT_XPS() override;

    const char* GetName() override { return "MCC_NEWPORT_XPS"; }
    int Init() override { return 1; }
    /// The two connection calls, the information calls and the group's initialisation;
    /// 0 only when the component is missing.
    int Open() override;
    int Close() override { return 1; }

    int SetPara(const TMCCPara* para) override;
    int SetSoftLimitEnable(const TSoftLimitEnables& enables) override;
    int OpenBuffer() override;
    void CloseBuffer() override { m_bufferOpen = 0; }
    int Query(char* reply, int capacity, const char* command) override;
    int Send(const char* command) override;
    int SendLine(const char* line) override { return Send(line); }
    int GetProgramRemaining() override { return 0; }
    int IsBufferFull() override { return 0; }
    int IsProgramDone() override { return 1; }
    int GetAxisPosition(int axis, double* position) override;
    int GetPosition1(double* x, double* y, double* third, double* fourth) override;
    int GetPosition2(double* x2, double* y2, double* z, double* axis8) override;
    int MoveXY1(double x, double y) override;
    int MoveAxis(int axis, double position) override;
    int MoveXY2(double, double) override { return 1; }
    int JogAxis(int axis, int direction) override;
    int MoveAxisRelative(int axis, double distance) override;
    void KillMotor(int axis) override;
    void AbortAll() override;
    void StopAxis(int) override {}
    int QueryVariable(char letter, int number) override;
    void SetOrigin1Here(double* x, double* y) override;
    void SetOrigin2Here(double* x, double* y) override;
    void SetOrigin1(double x, double y) override;
    void SetOrigin2(double x, double y) override;
    void GetOrigin1(double* x, double* y) override;
    void GetOrigin2(double* x, double* y) override;
    void StopJog(int axis, int waitMs) override;
    int ConfigureAxes(TMCCPara para) override;
    int ReadGpIn(int*, int) override { return IsOpened() ? 1 : 0; }
    int ReadGpOut(int*, int) override { return IsOpened() ? 1 : 0; }
    int WriteGpOut(int, int) override { return IsOpened() ? 1 : 0; }
    int ReadExIn(int*, int) override { return IsOpened() ? 1 : 0; }
    int WriteExOut(int, int) override { return IsOpened() ? 1 : 0; }
    int ReadExOut(int*, int) override { return IsOpened() ? 1 : 0; }
    int ReadH24ExIn(int*, int) override { return IsOpened() ? 1 : 0; }
    int WriteH24ExOut(int, int) override { return IsOpened() ? 1 : 0; }

    std::recursive_timed_mutex* CommandMutex() override;
    bool HasComponent() const { return m_component != nullptr; }
    double LastSpeed() const { return m_speed; }
    double LastAcceleration() const { return m_acceleration; }

private:
    struct Limits {
        int minimum = 0, maximum = 0, minEnable = 0, maxEnable = 0;
    };

    std::string Translate(const std::string& command);
    /// The reading of a positioner or group; 0 when it cannot be read.
    double Read(const char* name);
    void TakeScales(const TMCCPara& para);
    void TakeLimits(const TMCCPara& para);
    int Redirect(int axis) const;
    double OriginFor(int axis) const;

    std::unique_ptr<platform::xps::IXPSCommand> m_component;
    Limits m_limits[4];
    int m_axisCtrlMode = 0;
    IMccObserver* m_observer = nullptr;
    int m_spare = 0;
    int m_port = 0;
    std::string m_address;
    std::atomic<double> m_origin1X{0}, m_origin1Y{0}, m_origin2X{0}, m_origin2Y{0};
    double m_speed = 0;
    double m_acceleration = 0;
};
