#pragma once
// The SM device of hardware number 4: a stepper board that drives motor 3 (Z) of that
// machine and reports its state in status words of its own. No device factory makes
// one; the executor takes it from its owner (SetSmDevice), and the simulated board
// below stands in for it off the machine.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "app/devices/device.h"

class XISM : public CDevice {
public:
    const char* GetName() override { return "SM"; }
    /// Status word `index` of the board (0 the first): bit 1 negative limit, bit 2
    /// positive limit, bit 9 home complete; the other bits are the board's own.
    virtual uint16_t StatusWord(int index) = 0;
    /// Sends one command line; the drive's protocol ends it with CR LF. 1 when sent.
    virtual int SendLine(const std::string& line) = 0;
};

/// The board off the machine: its status words are what the caller set.
class CSimulatedSM : public XISM {
public:
    int Init() override { return 1; }
    int Open() override { return 1; }
    int Close() override { return 1; }
    uint16_t StatusWord(int index) override {
        return index >= 0 && index < static_cast<int>(m_words.size()) ? m_words[static_cast<size_t>(index)].load() : 0;
    }
    int SendLine(const std::string& line) override {
        std::lock_guard<std::mutex> guard(m_linesLock);
        m_lines.push_back(line + "\r\n");
        return 1;
    }
    /// The lines sent, each with its CR LF.
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> guard(m_linesLock);
        return m_lines;
    }
    void SetStatusWord(int index, uint16_t word) {
        if (index >= 0 && index < static_cast<int>(m_words.size())) m_words[static_cast<size_t>(index)] = word;
    }

private:
    std::array<std::atomic<uint16_t>, 4> m_words{};
    std::mutex m_linesLock;
    std::vector<std::string> m_lines;
};
