#pragma once
// The maker's motion controller, reached through its library (varnel_binding.h). Every
// command exchange and programme line holds the controller's own named mutex
// ("Cmd<n>", numbered per controller constructed), so a command and its reply are never
// interleaved with another thread's.

#include <atomic>
#include <string>

#include "app/motion/mcc.h"

class MCC_TEST_BASIC : public XIMCC {
public:
    /// Lines at which the motion-programme buffer counts as full.
    static constexpr int kBufferLimit = 13;

    MCC_TEST_BASIC();
    ~MCC_TEST_BASIC() override;

    const char* GetName() override { return "MCC_TEST_BASIC"; }
    int Init() override;
    int Open() override;
    int Close() override;

    int SetPara(const TMCCPara* para) override;
    int SetSoftLimitEnable(const TSoftLimitEnables& enables) override;
    int OpenBuffer() override;
    void CloseBuffer() override;
    int Query(char* reply, int capacity, const char* command) override;
    int Send(const char* command) override;
    int SendLine(const char* line) override;
    int GetProgramRemaining() override;
    int IsBufferFull() override;
    int IsProgramDone() override;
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
    const std::string& MutexName() const { return m_mutexName; }
    int ControllerNumber() const { return m_card; }

private:
    struct Limits {
        int minimum = 0, maximum = 0, minEnable = 0, maxEnable = 0;
    };

    /// An exchange straight with the library: no mutex, no observer (set-up sequences).
    int Exchange(const char* command);
    void TakeScales(const TMCCPara& para);
    void TakeLimits(const TMCCPara& para);
    void SendAxisDefinitions();
    /// Mode 1 without separate platform-2 axes sends axes 5 and 6 to 1 and 4.
    int Redirect(int axis) const;
    /// Reads the motor position of an axis in counts; false when the query failed.
    bool ReadCounts(int axis, double& counts);
    /// An axis position in mm less an origin; 1 when the query succeeded, else 0.
    int ReadMm(int axis, double origin, double& mm);
    double OriginFor(int axis) const;
    const Limits* LimitsOf(int axis) const;

    std::string m_mutexName;
    Limits m_limits[4];
    int m_axisCtrlMode = 0;
    int m_separatePlatform2 = 0;
    IMccObserver* m_observer = nullptr;
    int m_spare = 0;
    // Set from the UI thread, read by the job and monitor threads.
    std::atomic<double> m_origin1X{0}, m_origin1Y{0}, m_origin2X{0}, m_origin2Y{0};
    int m_port = 0;
    std::string m_address;
    int m_card = 1;
    bool m_loadedLibrary = false;
};
