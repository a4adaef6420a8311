/*
 * Shows the power map table, lets it be edited and fills it by a measurement on a worker thread.
 * ReadControls copies the fields into m_rules and ShowMembers copies them back, so handlers read
 * before they act and show afterwards. OnAcquire starts the runner, whose Run gives the rules the
 * machine, this dialog as their view, and m_stop. What the worker reports to the controls passes
 * through OnUi, which queues it to the UI thread. Closing or destroying the dialog goes through
 * StopAcquisition first, because the worker uses members of this object.
 */
#include "app/executor/dialogs/power_map_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "app/executor/executor_texts.h"
#include "app/params/para_store.h"
#include "app/shell/core/logger.h"
#include "platform/core/text.h"

namespace {

using namespace power_map_ids;

// A closing dialog waits this long for the worker's current measurement to end.
constexpr uint32_t kStopWaitMs = 10000;

QString Q(const std::string& s) { return QString::fromStdString(s); }

double Number(const QLineEdit* edit) { return platform::ParseRealPrefix(edit->text().trimmed().toStdString()); }

}  // namespace

CPowerMapDialog::CPowerMapDialog(CParaStore& settings, IPowerMapMachine& machine, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_machine(machine), m_rules(settings), m_runner(this, "power map") {
    // Object names hold the numeric control ids, so a control can be looked up with findChild by
    // its number.
    setObjectName(QString::number(kDialog));
    const int lang = m_rules.Language();
    const auto t = [lang](const char* zh, const char* en, const char* tw) { return Q(SelectLangText(lang, zh, en, tw)); };
    setWindowTitle(t("功率映射对照表", "Powe map", "功率對映對照表"));
    auto* top = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;
    top->addLayout(groups);
    for (int g = 0; g < 2; ++g) {
        auto* box = new QGroupBox;
        auto* grid = new QGridLayout(box);
        const char* n = g == 0 ? "1" : "2";
        grid->addWidget(new QLabel(t(g ? "模拟量2(V)" : "模拟量1(V)", g ? "Analog 2(V)" : "Analog 1(V)",
                                     g ? "模擬量2(V)" : "模擬量1(V)")), 0, 1);
        grid->addWidget(new QLabel(t(g ? "功率因子2(%)" : "功率因子1(%)", g ? "Power factor 2(%)" : "Power factor1(%)",
                                     g ? "功率因子2(%)" : "功率因子1(%)")), 0, 2);
        grid->addWidget(new QLabel(t(g ? "功率2(W)" : "功率1(W)", g ? "Power 2(W)" : "Power 1(W)", g ? "功率2(W)" : "功率1(W)")),
                        0, 3);
        (void)n;
        for (int i = 0; i < CPowerMapRules::kRowsPerOutput; ++i) {
            // Rows of both outputs share one index. With 15 rows per output, the third row of the
            // second group is r = 15 + 2 = 17, and its analog field has id 2213 + 17 = 2230. The
            // three id ranges start 30 apart, so more than 30 rows would make ids collide.
            const int r = g * CPowerMapRules::kRowsPerOutput + i;
            grid->addWidget(new QLabel(QString("%1:").arg(i + 1)), i + 1, 0);
            m_analog[static_cast<size_t>(r)] = new QLineEdit;
            m_percent[static_cast<size_t>(r)] = new QLineEdit;
            m_power[static_cast<size_t>(r)] = new QLineEdit;
            m_analog[static_cast<size_t>(r)]->setObjectName(QString::number(kAnalogFirst + r));
            m_percent[static_cast<size_t>(r)]->setObjectName(QString::number(kPercentFirst + r));
            // The percentage is a result, not an input: ReadControls does not read this column, so
            // typed text would be lost.
            m_percent[static_cast<size_t>(r)]->setReadOnly(true);
            m_power[static_cast<size_t>(r)]->setObjectName(QString::number(kPowerFirst + r));
            grid->addWidget(m_analog[static_cast<size_t>(r)], i + 1, 1);
            grid->addWidget(m_percent[static_cast<size_t>(r)], i + 1, 2);
            grid->addWidget(m_power[static_cast<size_t>(r)], i + 1, 3);
        }
        groups->addWidget(box);
    }
    auto* settingsRow = new QHBoxLayout;
    top->addLayout(settingsRow);
    settingsRow->addWidget(new QLabel(t("频率：", "Freq：", "頻率：")));
    m_frequency = new QComboBox;
    m_frequency->setObjectName(QString::number(kFrequency));
    for (int k : CPowerMapRules::kFrequencyKHz) m_frequency->addItem(QString::number(k));
    settingsRow->addWidget(m_frequency);
    settingsRow->addWidget(new QLabel("khz"));
    m_output1 = new QRadioButton(t("模拟量1", "Analog1", "模擬量1"));
    m_output2 = new QRadioButton(t("模拟量2", "Analog2", "模擬量2"));
    m_output1->setObjectName(QString::number(kOutput1));
    m_output2->setObjectName(QString::number(kOutput2));
    settingsRow->addWidget(m_output1);
    settingsRow->addWidget(m_output2);
    // Takes the member pointer by reference, so the new field is stored in the class. A null unit
    // adds no label after it.
    const auto edit = [&](QLineEdit*& e, int id, const QString& label, const char* unit) {
        settingsRow->addWidget(new QLabel(label));
        e = new QLineEdit;
        e->setObjectName(QString::number(id));
        settingsRow->addWidget(e);
        if (unit) settingsRow->addWidget(new QLabel(unit));
    };
    edit(m_stabilisation, kStabilisation, t("稳定时间：", "Steady time：", "穩定時間："), "ms");
    edit(m_cooling, kCooling, t("冷却时间：", "Cold time：", "冷卻時間："), "ms");
    m_stepLabel = new QLabel(t("步长：", "Step：", "步長："));
    m_stepLabel->setObjectName(QString::number(kStepLabel));
    settingsRow->addWidget(m_stepLabel);
    m_step = new QLineEdit;
    m_step->setObjectName(QString::number(kStep));
    settingsRow->addWidget(m_step);
    m_stepUnit = new QLabel("V");
    m_stepUnit->setObjectName(QString::number(kStepUnit));
    settingsRow->addWidget(m_stepUnit);
    edit(m_duty, kDuty, t("占空比：", "Duty：", "佔空比："), nullptr);
    auto* buttons = new QHBoxLayout;
    top->addLayout(buttons);
    m_save = new QPushButton(t("保存", "Save", "儲存"));
    m_acquire = new QPushButton(t("一键获取", "One key", "一鍵獲取"));
    m_localFit = new QPushButton(t("本地获取", "Get data", "本地獲取"));
    m_save->setObjectName(QString::number(kSave));
    m_acquire->setObjectName(QString::number(kAcquire));
    m_localFit->setObjectName(QString::number(kLocalFit));
    m_localFit->hide();
    buttons->addWidget(m_save);
    buttons->addWidget(m_acquire);
    buttons->addWidget(m_localFit);

    // Uses clicked, which setChecked does not emit, so ShowMembers can select a button without
    // running this handler.
    connect(m_output1, &QRadioButton::clicked, this, [this] { m_rules.output = 1; });
    connect(m_output2, &QRadioButton::clicked, this, [this] { m_rules.output = 2; });
    // Uses activated, which only a user's choice emits. With currentIndexChanged, the
    // setCurrentIndex in ShowMembers would call OnFrequencyChanged again.
    connect(m_frequency, qOverload<int>(&QComboBox::activated), this, &CPowerMapDialog::OnFrequencyChanged);
    connect(m_save, &QPushButton::clicked, this, &CPowerMapDialog::OnSave);
    connect(m_acquire, &QPushButton::clicked, this, &CPowerMapDialog::OnAcquire);
    connect(m_localFit, &QPushButton::clicked, this, [this] {
        if (m_rules.Measurements().empty()) {
            ShowMessage(SelectLangText(m_rules.Language(), "本地没有查询到数据！", "No local data found!",
                                       "本地沒有查詢到資料！"),
                        false, 0);
            return;
        }
        // Fit gets only the view and not the machine, so it works from the measurements already
        // held.
        m_rules.Fit(*this);
    });

    m_sink = [this](const std::string& text, bool warning, int timeoutMs) {
        auto* box = new QMessageBox(warning ? QMessageBox::Warning : QMessageBox::Information, "Corvane", Q(text),
                                    QMessageBox::Ok, this);
        // The box is opened without blocking, so it must outlive this call and delete itself when
        // closed.
        box->setAttribute(Qt::WA_DeleteOnClose);
        // The box is the timer's context object, so a box the user closes and deletes early also
        // cancels its timer. A time-out of 0 leaves it open until dismissed.
        if (timeoutMs > 0) QTimer::singleShot(timeoutMs, box, &QMessageBox::close);
        box->open();
    };
    // Comes last because ShowMembers writes to every field, and those pointers are null until the
    // code above has created them.
    m_rules.Load();
    ShowMembers();
}

CPowerMapDialog::~CPowerMapDialog() { StopAcquisition(); }

void CPowerMapDialog::StopAcquisition() {
    // Without a running worker nothing is sent to the machine, so calling this from reject and
    // again from the destructor does no harm.
    if (!m_runner.IsRunning()) return;
    m_stop = true;
    m_runner.stopFlag = 1;
    // The worker ends after its current measurement; no thread is killed.
    if (!m_runner.WaitFinished(kStopWaitMs))
        CLogger::GetInstance()->WriteLine(CLogger::ERROR, "The power map acquisition did not stop in time");
    // Sent after the wait, because a worker still in its measurement could switch the laser on
    // again after an earlier command. They go out even when the wait timed out.
    m_machine.LaserOff();
    m_machine.AnalogOff();
}

// Escape and the window's close button also arrive here, since QDialog turns both into reject.
void CPowerMapDialog::reject() {
    StopAcquisition();
    QDialog::reject();
}

bool CPowerMapDialog::WaitForAcquisition(int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (m_runner.IsRunning() && timer.elapsed() < timeoutMs) {
        // The worker's updates are queued to this thread, so events must be processed while
        // waiting or the table would not change.
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    // One last pass delivers updates the worker queued just before it ended; callers can then read
    // the final texts.
    QApplication::processEvents();
    return !m_runner.IsRunning();
}

void CPowerMapDialog::ReadControls() {
    for (int r = 0; r < CPowerMapRules::kRows; ++r) {
        m_rules.rows[static_cast<size_t>(r)].volts = Number(m_analog[static_cast<size_t>(r)]);
        m_rules.rows[static_cast<size_t>(r)].power = Number(m_power[static_cast<size_t>(r)]);
    }
    // Anything other than a checked second button means output 1.
    m_rules.output = m_output2->isChecked() ? 2 : 1;
    m_rules.stabilisationMs = Number(m_stabilisation);
    m_rules.coolingMs = Number(m_cooling);
    m_rules.step = Number(m_step);
    // The cast drops the fraction: 12.7 becomes 12.
    m_rules.duty = static_cast<int>(Number(m_duty));
}

void CPowerMapDialog::ShowMembers() {
    for (int r = 0; r < CPowerMapRules::kRows; ++r) {
        const TPowerMapRow& row = m_rules.rows[static_cast<size_t>(r)];
        m_analog[static_cast<size_t>(r)]->setText(Q(CPowerMapRules::Trim(row.volts)));
        // Shown without decimals: 3.5 V of a 5 V maximum appears as 70. The full value stays in
        // the rules.
        m_percent[static_cast<size_t>(r)]->setText(Q(platform::FormatC("%.0f", row.percent)));
        m_power[static_cast<size_t>(r)]->setText(Q(CPowerMapRules::Trim(row.power)));
    }
    m_frequency->setCurrentIndex(m_rules.FrequencyIndex());
    (m_rules.output == 1 ? m_output1 : m_output2)->setChecked(true);
    m_stabilisation->setText(Q(CPowerMapRules::Trim(m_rules.stabilisationMs)));
    m_cooling->setText(Q(CPowerMapRules::Trim(m_rules.coolingMs)));
    m_step->setText(Q(CPowerMapRules::Trim(m_rules.step)));
    m_duty->setText(QString::number(m_rules.duty));
    // The step width matters only in step mode; in table mode (0) its label, field and unit are
    // hidden together.
    const bool stepMode = m_rules.testMode != 0;
    m_stepLabel->setVisible(stepMode);
    m_step->setVisible(stepMode);
    m_stepUnit->setVisible(stepMode);
}

void CPowerMapDialog::OnFrequencyChanged(int index) {
    // Takes in the operator's edits before the switch, because ShowMembers below overwrites every
    // field.
    ReadControls();
    m_rules.SelectFrequency(index);
    ShowMembers();
}

void CPowerMapDialog::OnSave() {
    // During an acquisition the worker fills the table, so the fields are neither read before the
    // save nor rewritten after it.
    if (!m_rules.Acquiring()) ReadControls();
    m_rules.Save(*this);
    if (!m_rules.Acquiring()) ShowMembers();
}

void CPowerMapDialog::OnAcquire() {
    const int lang = m_rules.Language();
    // The same button stops a running worker. This only requests the stop and returns; until the
    // current measurement ends, IsRunning stays true and further clicks come here again.
    if (m_runner.IsRunning()) {
        m_rules.SetAcquiring(true);
        m_stop = true;
        m_runner.stopFlag = 1;
        m_acquire->setText(Q(SelectLangText(lang, "一键获取", "One key", "一鍵獲取")));
        return;
    }
    ReadControls();
    // An empty text means the start is allowed; otherwise it is the reason shown to the operator.
    const std::string bad = m_rules.CheckStart();
    if (!bad.empty()) {
        ShowMessage(bad, true, 0);
        return;
    }
    m_rules.SetAcquiring(true);
    // Clears the request left by an earlier stop. It must precede Start, or the new worker could
    // see the old flag and end at once.
    m_stop = false;
    if (m_runner.Start() != 1) {
        // No worker exists to clear the flag after a failed start, and OnSave would go on skipping
        // the fields.
        m_rules.SetAcquiring(false);
        return;
    }
    // A label sent by the worker is queued and lands after this handler returns, so even a very
    // short run cannot end with this text left on the button.
    m_acquire->setText(Q(SelectLangText(lang, "停止", "Stop", "停止")));
}

// Runs on the worker thread. OnAcquire and StopAcquisition end it early by setting m_stop.
int CPowerMapDialog::Run(CThreadRunner*) { return m_rules.Acquire(m_machine, *this, m_stop); }

void CPowerMapDialog::OnUi(std::function<void()> f) {
    // On the UI thread the call runs at once, so a message raised by OnSave is delivered before
    // OnSave returns.
    if (QThread::currentThread() == thread()) {
        f();
    } else {
        // Queued rather than blocking: the UI thread may be waiting for the worker in
        // StopAcquisition, and a worker waiting in turn for the UI thread would deadlock. Calls
        // still pending when the dialog is destroyed are dropped by Qt.
        QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
    }
}

void CPowerMapDialog::ShowRowPower(int row, const std::string& text) {
    // The text is captured by copy, because the caller's string may be gone when the queued call
    // runs.
    OnUi([this, row, text] { m_power[static_cast<size_t>(row)]->setText(Q(text)); });
}

void CPowerMapDialog::ShowRowAnalog(int row, const std::string& text) {
    OnUi([this, row, text] { m_analog[static_cast<size_t>(row)]->setText(Q(text)); });
}

void CPowerMapDialog::ShowRowPercent(int row, const std::string& text) {
    OnUi([this, row, text] { m_percent[static_cast<size_t>(row)]->setText(Q(text)); });
}

void CPowerMapDialog::ShowMessage(const std::string& text, bool warning, int timeoutMs) {
    OnUi([this, text, warning, timeoutMs] {
        // The sink is looked up when the call runs, on the UI thread. An empty sink drops the
        // message.
        if (m_sink) m_sink(text, warning, timeoutMs);
    });
}

void CPowerMapDialog::SetAcquireText(const std::string& text) {
    OnUi([this, text] { m_acquire->setText(Q(text)); });
}

void CPowerMapDialog::EnableSave(bool on) {
    OnUi([this, on] { m_save->setEnabled(on); });
}

// Writes on the calling thread without OnUi, as no widget is touched. The "%s" keeps percent signs
// in the text from being read as format codes.
void CPowerMapDialog::Log(const std::string& text) { CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", text.c_str()); }
