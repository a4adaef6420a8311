#pragma once
// The executor's four monitor threads, each the work of a CThreadRunner with a pointer
// back to the executor: zeroing (moves the current platform to its origin), buttons
// (turns edges of the machine's inputs into messages to the main frame), temperature
// (reads and shows the laser temperature every 15 s) and return home (homes the axes).

#include <array>
#include <cstdint>

#include "app/shell/core/thread_runner.h"

class DVCutter;

class CZeroThreadCallback : public IThreadCallback {
public:
    explicit CZeroThreadCallback(DVCutter* cutter) : m_cutter(cutter) {}
    int Run(CThreadRunner* runner) override;

private:
    DVCutter* m_cutter;
};

class CChkBtnThreadCallback : public IThreadCallback {
public:
    static constexpr int kWatchedBits = 16;

    explicit CChkBtnThreadCallback(DVCutter* cutter) : m_cutter(cutter) {}
    int Run(CThreadRunner* runner) override;

private:
    /// The 16 input bits by majority of 8 reads of "M69".
    std::array<int, kWatchedBits> ReadInputs();
    /// Compares with the previous states and posts the messages of the axis control mode.
    void PostEdges(const std::array<int, kWatchedBits>& now);
    void LightCurtain(int previous, int now);
    void CentreOnClick();

    DVCutter* m_cutter;
    std::array<int, kWatchedBits> m_previous{};
    int m_ioBit8 = 0;           // bit 8 of the IO device's input word (axis control mode 2)
    bool m_curtainLatch = true;  // lives for the whole program and starts set
};

class CTempCheckCallback : public IThreadCallback {
public:
    static constexpr uint32_t kPeriodMs = 15000;
    static constexpr uint32_t kStopSliceMs = 500;

    explicit CTempCheckCallback(DVCutter* cutter) : m_cutter(cutter) {}
    int Run(CThreadRunner* runner) override;

private:
    DVCutter* m_cutter;
};

class CReturnHomeThreadCallback : public IThreadCallback {
public:
    explicit CReturnHomeThreadCallback(DVCutter* cutter) : m_cutter(cutter) {}
    int Run(CThreadRunner* runner) override;

private:
    int HomeThroughHomingController(CThreadRunner* runner);
    int HomeOtherController();
    int HomeMakersController(CThreadRunner* runner);

    DVCutter* m_cutter;
};
