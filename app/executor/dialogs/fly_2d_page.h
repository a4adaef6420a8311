#pragma once
// The two-dimensional fly page (573) of the fly-cutting dialog: the fly-scan settings of
// FlyCutPara.ini [PLATFLY], the library's data planning (on a worker) and hand-over, the
// red pilot light, the contour trace under the red light and the data start position.

#include <QWidget>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/cam/drill.h"
#include "app/executor/dialogs/fly_cut_rules.h"
#include "app/executor/dialogs/fly_message_sink.h"
#include "app/shell/core/thread_runner.h"

class CParaStore;
class DVCutter;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class XIMCC;

namespace fly_2d_ids {
constexpr int kPlan = 2158, kReady = 2159, kEnable = 1937, kDefaults = 1626, kTakePosition = 2067;
constexpr int kRedLight = 2568, kTrace = 2569, kStopTrace = 2570, kExport = 2572, kImport = 2571;
constexpr int kLayerOrder = 1953, kWorkMode = 2177, kFillAngleType = 2178, kFillPattern = 2179;
}  // namespace fly_2d_ids

/// The controller programme of a trace of one contour (translated by the platform origin
/// already): speed, a move to the start, "M1", a line or arc per vertex, "M2", speed.
std::vector<std::string> Fly2DTraceLines(const DVVertexList& list, const std::string& motorSpeedX);

class CFly2DCutParaDlg : public QWidget, public IThreadCallback {
    Q_OBJECT
public:
    using Sink = FlyMessageSink;
    using Ask = std::function<bool(const std::string& text)>;

    CFly2DCutParaDlg(CFlyCutRules& rules, CParaStore& settings, XIMCC* mcc, DVCutter* cutter,
                     TUnlockServices services, Sink sink, QWidget* parent);
    ~CFly2DCutParaDlg() override;

    void Lock();
    bool Locked() const;
    void ShowValues();
    void ReadControls();
    /// Controls into the settings and FlyCutPara.ini saved; false when the save failed.
    bool Apply();
    void OnUnlock();
    void OnPlan();
    void OnReady();
    void OnEnable(bool on);
    void OnDefaults();
    void OnTakePosition();
    void OnRedLight();
    /// Traces the drawing's selected contours with the stage under the red light.
    void OnTrace();
    void OnStopTrace() { m_traceStop = 1; }
    /// The drawing with copies of FlyCutPara.ini and LayerPara.ini beside it.
    void OnExport();
    /// A drawing exported so, with its parameter files over the program's.
    void OnImport();
    /// The data planning worker: the library's preparation.
    int Run(CThreadRunner* runner) override;
    CThreadRunner& PlanRunner() { return m_planRunner; }
    /// The yes/no question of the defaults (tests answer it).
    void SetAsk(Ask ask) { m_ask = std::move(ask); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    /// One of the three texts by the interface language.
    std::string Text(const char* simplified, const char* english, const char* traditional) const;
    /// The operator's word that a parameter file could not be copied to target.
    std::string CopyFailedText(const std::string& target) const;

    CFlyCutRules& m_rules;
    CParaStore& m_settings;
    XIMCC* m_mcc;
    DVCutter* m_cutter;
    TUnlockServices m_services;
    Sink m_sink;
    Ask m_ask;
    std::map<int, QLineEdit*> m_edits;
    std::map<int, QCheckBox*> m_checks;
    std::map<int, QComboBox*> m_combos;
    QPushButton* m_planButton = nullptr;
    QPushButton* m_redLight = nullptr;
    QPushButton* m_defaults = nullptr;
    std::atomic<int> m_traceStop{0};
    CThreadRunner m_planRunner;
};
