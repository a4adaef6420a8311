#pragma once
// CPowerMapDialog (dialog 634): shows and edits the analog power map of one frequency
// and fills it automatically: its worker drives the laser at a series of voltages over
// the power meter and writes the readings into the table, which it then saves.

#include <QDialog>
#include <array>
#include <atomic>
#include <functional>
#include <memory>

#include "app/executor/power_map.h"
#include "app/shell/core/thread_runner.h"

class CParaStore;
class DVCutter;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

/// Control ids of dialog 634.
namespace power_map_ids {
constexpr int kDialog = 634;
constexpr int kAnalogFirst = 2213;   ///< + row
constexpr int kPercentFirst = 2243;  ///< + row, read-only
constexpr int kPowerFirst = 2273;    ///< + row
constexpr int kFrequency = 2177;
constexpr int kOutput1 = 3326, kOutput2 = 3327;
constexpr int kStabilisation = 3329, kCooling = 3328, kStep = 3330, kDuty = 3333;
constexpr int kSave = 2103, kAcquire = 3332, kLocalFit = 3331;
constexpr int kStepLabel = 2563, kStepUnit = 2564;
}  // namespace power_map_ids

class CPowerMapDialog : public QDialog, public IThreadCallback, public IPowerMapView {
    Q_OBJECT

public:
    /// machine: what the acquisition drives (not owned, outlives the dialog).
    CPowerMapDialog(CParaStore& settings, IPowerMapMachine& machine, QWidget* parent = nullptr);
    /// Asks a running acquisition to stop and waits for it (bounded); the laser is then
    /// off and the analog outputs at 0.
    ~CPowerMapDialog() override;

    CPowerMapRules& Rules() { return m_rules; }
    bool Acquiring() const { return m_runner.IsRunning(); }
    /// Waits (pumping events) until the worker has ended; false after timeoutMs.
    bool WaitForAcquisition(int timeoutMs);

    /// The save step (button 2103).
    void OnSave();
    /// Starts or stops the acquisition (button 3332).
    void OnAcquire();
    void OnFrequencyChanged(int index);
    /// Controls into the members and back.
    void ReadControls();
    void ShowMembers();

    // IPowerMapView: called from the worker, carried out on the UI thread.
    void ShowRowPower(int row, const std::string& text) override;
    void ShowRowAnalog(int row, const std::string& text) override;
    void ShowRowPercent(int row, const std::string& text) override;
    void ShowMessage(const std::string& text, bool warning, int timeoutMs) override;
    void SetAcquireText(const std::string& text) override;
    void EnableSave(bool on) override;
    void Log(const std::string& text) override;

    /// The message boxes (tests replace them); the default shows a box that closes itself.
    using MessageSink = std::function<void(const std::string& text, bool warning, int timeoutMs)>;
    void SetMessageSink(MessageSink sink) { m_sink = std::move(sink); }

    /// Closing: a running acquisition is stopped first.
    void reject() override;

protected:
    int Run(CThreadRunner* runner) override;

private:
    void StopAcquisition();
    void OnUi(std::function<void()> f);

    CParaStore& m_settings;
    IPowerMapMachine& m_machine;
    CPowerMapRules m_rules;
    std::atomic<bool> m_stop{false};
    MessageSink m_sink;
    std::array<QLineEdit*, CPowerMapRules::kRows> m_analog{};
    std::array<QLineEdit*, CPowerMapRules::kRows> m_percent{};
    std::array<QLineEdit*, CPowerMapRules::kRows> m_power{};
    QComboBox* m_frequency = nullptr;
    QRadioButton* m_output1 = nullptr;
    QRadioButton* m_output2 = nullptr;
    QLineEdit* m_stabilisation = nullptr;
    QLineEdit* m_cooling = nullptr;
    QLineEdit* m_step = nullptr;
    QLineEdit* m_duty = nullptr;
    QLabel* m_stepLabel = nullptr;
    QLabel* m_stepUnit = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_acquire = nullptr;
    QPushButton* m_localFit = nullptr;
    CThreadRunner m_runner;
};
