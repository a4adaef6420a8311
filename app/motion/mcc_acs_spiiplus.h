#pragma once
// The ACS SPiiPlus controller through the ACS library. The rest of the program speaks
// the maker's command language, so Query translates the few texts it is sent (IO
// variables, speeds, accelerations, abort, homing) into ACS calls; moves and readings
// call ACS directly. No motion-programme buffer and no IO words of its own.
//
// Scales: the factories give +1 or -1 per axis, so the values are the controller's own
// units with a direction sign.

#include <atomic>
#include <string>

#include "app/motion/mcc.h"
#include "platform/acsc/acsc.h"

class MCC_ACS_SPIIPLUS : public XIMCC {
public:
    static constexpr const char* kMutexName = "MCC_ACS_SPIIPLUS_Cmd";

    MCC_ACS_SPIIPLUS();
    ~MCC_ACS_SPIIPLUS() override;

    const char* GetName() override { return "MCC_ACS_SPIIPLUS"; }
    int Init() override { return 1; }
    int Open() override;
    int Close() override;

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
    int MoveXY2(double x, double y) override;
    int JogAxis(int axis, int direction) override;
    int MoveAxisRelative(int axis, double distance) override;
    void KillMotor(int axis) override;
    void AbortAll() override;
    void StopAxis(int axis) override;
    /// Asks nothing: 0 when open, -1 when closed.
    int QueryVariable(char letter, int number) override;
    void SetOrigin1Here(double* x, double* y) override;
    void SetOrigin2Here(double* x, double* y) override;
    void SetOrigin1(double x, double y) override;
    void SetOrigin2(double x, double y) override;
    void GetOrigin1(double* x, double* y) override;
    void GetOrigin2(double* x, double* y) override;
    void StopJog(int axis, int waitMs) override;
    int ConfigureAxes(TMCCPara para) override;
    int ReadGpIn(int* value, int port) override;
    int ReadGpOut(int* value, int port) override;
    int WriteGpOut(int value, int port) override;
    int ReadExIn(int* value, int port) override;
    int WriteExOut(int value, int port) override;
    int ReadExOut(int* value, int port) override;
    int ReadH24ExIn(int* value, int port) override;
    int WriteH24ExOut(int value, int port) override;

    std::recursive_timed_mutex* CommandMutex() override;
    /// The ACS axis of an axis index 1..8 (-1 for another index).
    int AcsAxis(int axis) const { return axis >= 1 && axis <= 8 ? m_acsAxes[axis - 1] : -1; }
    double LastSpeed(int axisIndex) const { return axisIndex >= 1 && axisIndex <= 3 ? m_speeds[axisIndex - 1] : 0.0; }

private:
    struct Limits {
        int minimum = 0, maximum = 0, minEnable = 0, maxEnable = 0;
    };

    std::string Translate(const std::string& command);
    std::string TranslateM(const std::string& command);
    void TakeScales(const TMCCPara& para);
    void TakeLimits(const TMCCPara& para);
    int Redirect(int axis) const;
    const Limits* LimitsOf(int axis) const;
    /// "APOS" element of an ACS axis, in the controller's units.
    double Apos(int element);
    double FPosition(int axis);
    double Clamp(double counts, const Limits* l) const;

    ACSC_HANDLE m_handle = nullptr;
    int m_acsAxes[8] = {0, 2, 4, 3, 4, 5, 6, 7};
    Limits m_limits[4];
    int m_axisCtrlMode = 0;
    IMccObserver* m_observer = nullptr;
    int m_spare = 0;
    int m_port = 0;
    std::string m_address;
    std::atomic<double> m_origin1X{0}, m_origin1Y{0}, m_origin2X{0}, m_origin2Y{0};
    double m_speeds[3] = {0, 0, 0};
};
