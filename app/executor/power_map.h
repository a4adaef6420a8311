#pragma once
// The power map's rules without a window: the 30 rows of one frequency table (rows 0..14
// analog output 1, 15..29 output 2), their save into the power map settings, the check
// before an acquisition, the acquisition itself (drive the laser at a series of analog
// voltages and read the power meter at each) and the fit of step-mode measurements to
// the rows' target powers. The dialog shows them; its worker runs Acquire.

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CParaStore;
class DVCutter;

/// What the acquisition needs of the machine.
class IPowerMapMachine {
public:
    virtual ~IPowerMapMachine() = default;
    /// Moves the platform to the detector of an analog output; false when it did not get there.
    virtual bool MoveToDetector(int output) = 0;
    /// Frequency (Hz) and power (percent) on the laser(s).
    virtual void SetLaser(int frequency, double percent) = 0;
    /// The analog voltage of an output.
    virtual void SetAnalog(int output, double volts) = 0;
    virtual void LaserOn() = 0;
    virtual void LaserOff() = 0;
    /// One power meter reading (W).
    virtual double ReadPower() = 0;
    /// Both analog outputs back to 0 V.
    virtual void AnalogOff() = 0;
    virtual void SleepMs(int ms) = 0;
};

/// The machine through the executor and a power meter reader.
class CPowerMapMachine : public IPowerMapMachine {
public:
    CPowerMapMachine(DVCutter& cutter, std::function<double()> meter) : m_cutter(cutter), m_meter(std::move(meter)) {}
    bool MoveToDetector(int output) override;
    void SetLaser(int frequency, double percent) override;
    void SetAnalog(int output, double volts) override;
    void LaserOn() override;
    void LaserOff() override;
    double ReadPower() override { return m_meter ? m_meter() : 0.0; }
    void AnalogOff() override;
    void SleepMs(int ms) override;

private:
    DVCutter& m_cutter;
    std::function<double()> m_meter;
};

/// What the acquisition and the save step show.
class IPowerMapView {
public:
    virtual ~IPowerMapView() = default;
    virtual void ShowRowPower(int /*row*/, const std::string& /*text*/) {}
    virtual void ShowRowAnalog(int /*row*/, const std::string& /*text*/) {}
    virtual void ShowRowPercent(int /*row*/, const std::string& /*text*/) {}
    virtual void ShowMessage(const std::string& /*text*/, bool /*warning*/, int /*timeoutMs*/) {}
    virtual void SetAcquireText(const std::string& /*text*/) {}
    virtual void EnableSave(bool /*on*/) {}
    virtual void Log(const std::string& /*text*/) {}
};

struct TPowerMapRow {
    double volts = 0;
    double percent = 0;  ///< of MaxAnalogVolt
    double power = 0;    ///< W
};

class CPowerMapRules {
public:
    static constexpr int kRows = 30;
    static constexpr int kRowsPerOutput = 15;
    /// Frequencies of the five tables, kHz.
    static constexpr std::array<int, 5> kFrequencyKHz{500, 1000, 1500, 2000, 3000};

    explicit CPowerMapRules(CParaStore& settings);

    /// Loads the settings and fills the rows from the current frequency table.
    void Load();
    /// Fills the rows from frequency table index (0..4, others limited).
    void SelectFrequency(int index);
    int FrequencyIndex() const { return m_frequencyIndex; }

    // The members the dialog exchanges with its controls.
    std::array<TPowerMapRow, kRows> rows{};
    int output = 1;  ///< analog output 1 or 2
    double stabilisationMs = 500, coolingMs = 500, step = 0.1;
    int testMode = 1;  ///< 0 table mode, 1 step mode
    int duty = 50;

    /// The save step: settings, tables, percentages; messages through the view. True
    /// when the settings file was written.
    bool Save(IPowerMapView& view);
    /// The check before an acquisition; empty when it may start, else the message.
    std::string CheckStart() const;
    /// The acquisition (worker thread). stop: asked by the dialog, checked after every
    /// measurement. Answers 1.
    int Acquire(IPowerMapMachine& machine, IPowerMapView& view, const std::atomic<bool>& stop);
    /// The fit of the step-mode measurements to the current output's rows.
    void Fit(IPowerMapView& view);

    /// Step-mode measurements (power, volts) of the last acquisition.
    std::vector<std::pair<double, double>> Measurements() const;
    /// The acquisition flag: set from the start of an acquisition to the end of its save.
    bool Acquiring() const { return m_acquiring; }
    void SetAcquiring(bool on) { m_acquiring = on; }
    double MaxVolts() const;
    int Language() const;

    /// "%f" with trailing zeros (and a trailing point) removed: 2.500000 -> 2.5.
    static std::string Trim(double value);

private:
    CParaStore& m_settings;
    int m_frequencyIndex = 0;
    std::atomic<bool> m_acquiring{false};
    mutable std::mutex m_mutex;  // the measurements, written by the worker
    std::vector<std::pair<double, double>> m_measurements;
};
