/*
 * Lets the operator edit the parameters of two-dimensional on-the-fly cutting, prepare the cutting
 * data and trace the contours in red light. The controls sit in maps keyed by numeric id;
 * ShowValues fills them from the settings record, ReadControls copies them back and Apply saves
 * the record. Editing is locked until the unlock succeeds, and locked again whenever the page is
 * shown. Readying the data collects the drills that planning needs; planning then works on its own
 * thread, while tracing feeds the controller from the interface thread. Export and import keep a
 * drawing together with two parameter files.
 */
#include "app/executor/dialogs/fly_2d_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <QFileDialog>

#include <cmath>
#include <filesystem>
#include <system_error>

#include "app/executor/cutter.h"
#include "app/executor/executor_texts.h"
#include "app/executor/fly_scan_2d.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/shell/core/logger.h"
#include "platform/core/clock.h"
#include "platform/core/file_replace.h"
#include "platform/core/text.h"

namespace {

using namespace fly_2d_ids;
using platform::FormatC;

// The numeric id doubles as the Qt object name, so a control can be found by its number.
QString PageId(int id) { return QString::number(id); }

// Six significant digits without trailing zeros: 30.0 is shown as 30, and 1234.5678 as 1234.57.
QString PageNumber(double v) { return QString::fromStdString(FormatC("%g", v)); }

double PageValue(const QLineEdit* e) { return platform::ParseRealPrefix(e->text().toStdString()); }

// Edits of the page: id, label, and whether the unlock enables it (the fill length is
// shown but stays read-only, as the unlock list leaves it out). The fields are labelled
// by their FlyCutPara.ini keys; the fill angle, a plain word, is worded in the language.
struct TPageEdit {
    int id;
    const char* label;
    bool unlocks;
};
// The order here is the order on the page and also the order of the value list in ShowValues. A
// new edit needs its value at the same place there and a line of its own in ReadControls. The
// entry without a label is the fill angle.
constexpr TPageEdit kPageEdits[] = {
    {2150, "BlockSizeX", true},          {2151, "BlockSizeY", true},   {2152, "ScannerSizeX", true},
    {2153, "ScannerSizeY", true},        {2154, "XYRatio", true},      {2156, "FlyMaxInterpAcc", true},
    {2079, "Fly2DJumpVelX", true},       {2085, "Galvo2DFollowTimeUs", true},
    {2160, "StartFlyPosX", true},        {2155, "StartFlyPosY", true}, {2184, "FillDist", true},
    {2185, nullptr, true},               {2186, "FillLength", false},
};

}  // namespace

// Turns one contour into program lines: the speed, a move to the first vertex, M1, one line for
// each further vertex, M2 and the speed again. Vertices count from 1, and the arc data at index i
// describe the segment that ends at vertex i. An empty list gives no lines at all.
std::vector<std::string> Fly2DTraceLines(const DVVertexList& list, const std::string& motorSpeedX) {
    std::vector<std::string> lines;
    if (list.Length() < 1) return lines;
    lines.push_back("G06D" + motorSpeedX);
    TPoint2d prev = list.Point(1);
    lines.push_back(FormatC("G01X%3.4fY%3.4f", prev.x, prev.y));
    lines.push_back("M1");
    for (int i = 2; i <= list.Length(); ++i) {
        const TPoint2d p = list.Point(i);
        const TArcData arc = list.Arc(i);
        // A coordinate that did not change is left out of the line. The tolerance of 1e-6 is finer
        // than the four decimals printed, so a difference that would show in the text is not lost.
        const bool sameX = std::fabs(p.x - prev.x) <= 1e-6, sameY = std::fabs(p.y - prev.y) <= 1e-6;
        if (arc.nSense == SENSE_LINE) {
            // A repeated point still gets both coordinates, as the line would otherwise be a bare
            // G01.
            if (sameX && sameY)
                lines.push_back(FormatC("G01X%3.4fY%3.4f", p.x, p.y));
            else if (sameX)
                lines.push_back(FormatC("G01Y%3.4f", p.y));
            else if (sameY)
                lines.push_back(FormatC("G01X%3.4f", p.x));
            else
                lines.push_back(FormatC("G01X%3.4fY%3.4f", p.x, p.y));
        } else {
            // The direction decides the code whatever the end coordinates do.
            const std::string code = arc.nSense == SENSE_CW ? "G02" : "G03";
            // The centre is given relative to the start of the arc, not as a position: starting at
            // 10, 0 around a centre at 0, 0 this gives I-10.0000J0.0000.
            const double i0 = arc.fCx - prev.x, j0 = arc.fCy - prev.y;
            // An arc that ends where it starts is a full circle, described by its centre alone.
            if (sameX && sameY)
                lines.push_back(code + FormatC("I%3.4fJ%3.4f", i0, j0));
            else if (sameX)
                lines.push_back(code + FormatC("Y%3.4fI%3.4fJ%3.4f", p.y, i0, j0));
            else if (sameY)
                lines.push_back(code + FormatC("X%3.4fI%3.4fJ%3.4f", p.x, i0, j0));
            else
                lines.push_back(code + FormatC("X%3.4fY%3.4fI%3.4fJ%3.4f", p.x, p.y, i0, j0));
        }
        // The next segment starts here; both the comparison of coordinates and the centre offset
        // depend on it.
        prev = p;
    }
    lines.push_back("M2");
    lines.push_back("G06D" + motorSpeedX);
    return lines;
}

CFly2DCutParaDlg::CFly2DCutParaDlg(CFlyCutRules& rules, CParaStore& settings, XIMCC* mcc, DVCutter* cutter,
                                   TUnlockServices services, Sink sink, QWidget* parent)
    : QWidget(parent),
      m_rules(rules),
      m_settings(settings),
      m_mcc(mcc),
      m_cutter(cutter),
      m_services(std::move(services)),
      m_sink(std::move(sink)),
      m_planRunner(this, "fly data planning") {
    setObjectName(PageId(573));
    // File dialogs are used when the caller brought no chooser of its own. A cancelled dialog
    // gives an empty string, which export and import take as nothing to do. When saving, a name
    // without an extension gets one: part becomes part.dxf, while part.v2 stays, since .v2 counts
    // as an extension.
    if (!m_services.chooseFile) {
        m_services.chooseFile = [this](bool save) {
            const QString filter = "Corvane Files (*.dxf);;All Files(*.*)";
            const QString path = save ? QFileDialog::getSaveFileName(this, {}, {}, filter)
                                      : QFileDialog::getOpenFileName(this, {}, {}, filter);
            if (path.isEmpty()) return std::string();
            std::string chosen = path.toStdString();
            if (save && std::filesystem::path(chosen).extension().empty()) chosen += ".dxf";
            return chosen;
        };
    }
    // Closing the box in any way other than Yes counts as a refusal.
    m_ask = [this](const std::string& text) {
        return QMessageBox::warning(this, "Corvane", QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    top->addLayout(form);
    for (const TPageEdit& e : kPageEdits) {
        auto* edit = new QLineEdit;
        edit->setObjectName(PageId(e.id));
        m_edits[e.id] = edit;
        const QString label =
            e.label ? QString(e.label) : QString::fromStdString(Text("填充角度", "Fill angle", "填充角度"));
        form->addRow(label, edit);
    }
    const struct {
        int id;
        const char* label;
    } checks[] = {{2157, "WriteDebugData"}, {kLayerOrder, "LayerOrderCut"}, {kEnable, "UseOnTheFly"}};
    for (const auto& c : checks) {
        auto* box = new QCheckBox(c.label);
        box->setObjectName(PageId(c.id));
        m_checks[c.id] = box;
        form->addRow(box);
    }
    // The combo entries are Chinese or English by the language; the traditional interface
    // gets them in traditional Chinese.
    const int language = m_rules.Language();
    // Language 1 takes the simplified texts, 2 the traditional ones, and any other number the
    // English ones.
    const auto entries = [&](std::vector<const char*> simplified, std::vector<const char*> english,
                             std::vector<const char*> traditional) {
        return language == 1 ? simplified : language == 2 ? traditional : english;
    };
    const struct {
        int id;
        std::string label;
        std::vector<const char*> items;
    } combos[] = {
        {kWorkMode, "FlyScanWorkMode",
         entries({"无限视野模式", "智能分块模式", "路径填充模式"},
                 {"FlyScanWorkModeIFOV", "FlyScanWorkModeSplitBlock", "FlyScanWorkModePathFill"},
                 {"無限視野模式", "智慧分塊模式", "路徑填充模式"})},
        {kFillAngleType, "FillAngleType",
         entries({"保持固定角度", "跟随路径方向"}, {"FillAngleTypeKeepFixed", "FillAngleTypeFollowPathDir"},
                 {"保持固定角度", "跟隨路徑方向"})},
        {kFillPattern, Text("填充图形", "Fill pattern", "填充圖形"),
         entries({"线段", "圆形", "方形"}, {"Line", "Circle", "Rect"}, {"線段", "圓形", "方形"})},
    };
    for (const auto& c : combos) {
        // The position of an entry is the number stored in the settings, so the entries must keep
        // their order and be the same in all three languages. The second work mode, for example,
        // is saved as 1.
        auto* box = new QComboBox;
        box->setObjectName(PageId(c.id));
        for (const char* item : c.items) box->addItem(QString::fromUtf8(item));
        m_combos[c.id] = box;
        form->addRow(QString::fromStdString(c.label), box);
    }
    // The buttons are made without a parent; they come to belong to the page when their row is
    // added to its layout.
    auto button = [&](int id, const char* simplified, const char* english, const char* traditional) {
        auto* b = new QPushButton(QString::fromStdString(Text(simplified, english, traditional)));
        b->setObjectName(PageId(id));
        return b;
    };
    auto* row1 = new QHBoxLayout;
    auto* unlock = button(1376, "解锁", "Unlock", "解鎖");
    m_defaults = button(kDefaults, "默认参数", "Defaults", "預設參數");
    auto* take = button(kTakePosition, "取当前位置", "Take position", "取當前位置");
    auto* apply = button(1612, "应用", "Apply", "應用");
    for (QPushButton* b : {unlock, m_defaults, take, apply}) row1->addWidget(b);
    auto* row2 = new QHBoxLayout;
    m_planButton = button(kPlan, "数据规划", "Plan data", "資料規劃");
    auto* ready = button(kReady, "准备数据", "Ready data", "準備資料");
    // The light's caption is one text in every language: the button reads it back to
    // know which action it offers.
    m_redLight = new QPushButton(QString::fromUtf8("红光开"));
    m_redLight->setObjectName(PageId(kRedLight));
    auto* trace = button(kTrace, "轮廓跟踪", "Trace", "輪廓跟蹤");
    auto* stop = button(kStopTrace, "停止跟踪", "Stop trace", "停止跟蹤");
    auto* exportButton = button(kExport, "导出", "Export", "匯出");
    auto* importButton = button(kImport, "导入", "Import", "匯入");
    for (QPushButton* b : {m_planButton, ready, m_redLight, trace, stop, exportButton, importButton})
        row2->addWidget(b);
    connect(exportButton, &QPushButton::clicked, this, &CFly2DCutParaDlg::OnExport);
    connect(importButton, &QPushButton::clicked, this, &CFly2DCutParaDlg::OnImport);
    top->addLayout(row1);
    top->addLayout(row2);
    connect(unlock, &QPushButton::clicked, this, &CFly2DCutParaDlg::OnUnlock);
    connect(m_defaults, &QPushButton::clicked, this, &CFly2DCutParaDlg::OnDefaults);
    connect(take, &QPushButton::clicked, this, &CFly2DCutParaDlg::OnTakePosition);
    connect(apply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(m_planButton, &QPushButton::clicked, this, &CFly2DCutParaDlg::OnPlan);
    connect(ready, &QPushButton::clicked, this, &CFly2DCutParaDlg::OnReady);
    connect(m_redLight, &QPushButton::clicked, this, &CFly2DCutParaDlg::OnRedLight);
    connect(trace, &QPushButton::clicked, this, &CFly2DCutParaDlg::OnTrace);
    connect(stop, &QPushButton::clicked, this, &CFly2DCutParaDlg::OnStopTrace);
    // Connected to clicked, which Qt sends for the user's action but not for setChecked.
    // ShowValues can therefore fill the box without causing a save.
    connect(m_checks[kEnable], &QCheckBox::clicked, this, &CFly2DCutParaDlg::OnEnable);
    // Both calls go through the control maps and the defaults button, so they have to come after
    // everything above has been created.
    ShowValues();
    Lock();
}

CFly2DCutParaDlg::~CFly2DCutParaDlg() {
    // The planning worker is asked to end and waited for; it is never killed.
    if (m_planRunner.IsRunning()) m_planRunner.Terminate();
    // Run uses this object and the executor, so the page should not go away under it. The wait is
    // bounded by the runner's default stop time.
    m_planRunner.WaitFinished(CThreadRunner::kDefaultStopWaitMs);
}

std::string CFly2DCutParaDlg::Text(const char* simplified, const char* english, const char* traditional) const {
    return SelectLangText(m_rules.Language(), simplified, english, traditional);
}

// The box that switches on-the-fly cutting on or off stays usable while the page is locked. Of the
// buttons, the defaults button alone is disabled, as it would overwrite the locked fields.
void CFly2DCutParaDlg::Lock() {
    for (auto& [id, e] : m_edits) e->setEnabled(false);
    for (auto& [id, c] : m_checks) c->setEnabled(id == kEnable);
    for (auto& [id, c] : m_combos) c->setEnabled(false);
    m_defaults->setEnabled(false);
}

// The state is read from a single edit and not kept separately. This works because the table lets
// the unlock enable 2150; that entry has to keep its true.
bool CFly2DCutParaDlg::Locked() const { return !m_edits.at(2150)->isEnabled(); }

// An unlock lasts until the page is next shown.
void CFly2DCutParaDlg::showEvent(QShowEvent* event) {
    Lock();
    QWidget::showEvent(event);
}

void CFly2DCutParaDlg::ShowValues() {
    const TFlyCutParaInfo& f = m_settings.FlyCutPara.Info;
    // Matched with kPageEdits index by index. A value out of place would raise no error but appear
    // in a neighbouring field, and the next Apply would store it there.
    const double values[] = {f.BlockSizeX, f.BlockSizeY,    f.ScannerSizeX, f.ScannerSizeY, f.XYRatio,
                             f.FlyMaxInterpAcc, f.Fly2DJumpVelX, static_cast<double>(f.Galvo2DFollowTimeUs),
                             f.StartFlyPosX, f.StartFlyPosY, f.FillDist, f.Angle, f.FillLength};
    for (size_t i = 0; i < std::size(kPageEdits); ++i) m_edits[kPageEdits[i].id]->setText(PageNumber(values[i]));
    m_checks[2157]->setChecked(f.WriteDebugData != 0);
    m_checks[kLayerOrder]->setChecked(f.LayerOrderCut != 0);
    m_checks[kEnable]->setChecked(f.UseOnTheFly != 0);
    m_combos[kWorkMode]->setCurrentIndex(f.FlyScanWorkMode);
    m_combos[kFillAngleType]->setCurrentIndex(f.FillAngleType);
    m_combos[kFillPattern]->setCurrentIndex(f.FillDrillType);
}

// Takes over every control, enabled or not, with one exception: UseOnTheFly, which OnEnable stores
// at the moment of the click.
void CFly2DCutParaDlg::ReadControls() {
    TFlyCutParaInfo& f = m_settings.FlyCutPara.Info;
    f.BlockSizeX = PageValue(m_edits[2150]);
    f.BlockSizeY = PageValue(m_edits[2151]);
    f.ScannerSizeX = PageValue(m_edits[2152]);
    f.ScannerSizeY = PageValue(m_edits[2153]);
    f.XYRatio = PageValue(m_edits[2154]);
    f.FlyMaxInterpAcc = PageValue(m_edits[2156]);
    f.Fly2DJumpVelX = PageValue(m_edits[2079]);
    // The fraction is cut off, not rounded: 100.9 is stored as 100.
    f.Galvo2DFollowTimeUs = static_cast<int>(PageValue(m_edits[2085]));
    f.StartFlyPosX = PageValue(m_edits[2160]);
    f.StartFlyPosY = PageValue(m_edits[2155]);
    f.FillDist = PageValue(m_edits[2184]);
    f.Angle = PageValue(m_edits[2185]);
    f.FillLength = PageValue(m_edits[2186]);
    f.WriteDebugData = m_checks[2157]->isChecked() ? 1 : 0;
    f.LayerOrderCut = m_checks[kLayerOrder]->isChecked() ? 1 : 0;
    f.FlyScanWorkMode = m_combos[kWorkMode]->currentIndex();
    f.FillAngleType = m_combos[kFillAngleType]->currentIndex();
    f.FillDrillType = m_combos[kFillPattern]->currentIndex();
}

// The record in memory changes before the file is written. After a false result the program
// therefore works with the new values although the file does not hold them.
bool CFly2DCutParaDlg::Apply() {
    ReadControls();
    return m_settings.FlyCutPara.Save() != 0;
}

// Success enables the fields the table allows, but the debug box, the fill pattern and the fill
// length remain disabled. For any other result the rules supply the text and how long it is shown;
// an empty text shows nothing.
void CFly2DCutParaDlg::OnUnlock() {
    const auto result = m_rules.TryUnlock(m_services, false);
    if (result == CFlyCutRules::Unlock::Unlocked) {
        for (const TPageEdit& e : kPageEdits) m_edits[e.id]->setEnabled(e.unlocks);
        m_checks[kLayerOrder]->setEnabled(true);
        m_combos[kWorkMode]->setEnabled(true);
        m_combos[kFillAngleType]->setEnabled(true);
        m_defaults->setEnabled(true);
        return;
    }
    int timeoutMs = 0;
    const std::string message = m_rules.UnlockMessage(result, &timeoutMs);
    if (!message.empty()) m_sink(message, timeoutMs);
}

// Stores the page first, so the layer-order test and the planning both use what the operator sees.
// If the file cannot be written this is reported, and planning goes on with the values in memory.
void CFly2DCutParaDlg::OnPlan() {
    if (!Apply()) m_sink(m_rules.SaveFailedMessage(), 0);
    if (m_settings.FlyCutPara.Info.LayerOrderCut) {
        m_sink(Text("按层切割不需要手动数据规划", "Cutting in layer order needs no manual data planning",
                     "按層切割不需要手動資料規劃"), 0);
        return;
    }
    if (!m_cutter) return;
    // Disabled for as long as a plan is being made, so that a second one cannot be started
    // meanwhile. Each way out from here has to enable it again: the two failures below do so
    // themselves, a started run does it at its end.
    m_planButton->setEnabled(false);
    CLogger::GetInstance()->WriteLine(CLogger::INFO, "设置飞行参数");
    // The records follow the layer parameters as they are now, not as the last job took them.
    if (m_services.applyLayerParameters) m_services.applyLayerParameters();
    NS_QOR_QFS2::TFlyScanPara fly;
    fly.Init();
    NS_QOR_QFS2::TLayersPara layers;
    NS_QOR_QFS2::TMachinePara machine;
    // The three records are filled from the present settings and handed over together, before the
    // worker starts reading them.
    m_cutter->BuildFly2DPara(fly, layers, machine);
    m_cutter->FlyScan2D().SetInitPara(fly, layers, machine);
    // Drills are collected by OnReady, not here, so planning before the data were readied ends
    // with this message.
    if (m_cutter->FlyScan2D().Drills().empty()) {
        m_sink(Fly2DNoDataText(m_rules.Language()), 0);
        m_planButton->setEnabled(true);
        return;
    }
    if (!m_planRunner.Start()) {
        m_sink(Text("启动数据优化失败", "The data planning could not start", "啟動資料優化失敗"), 0);
        m_planButton->setEnabled(true);
    }
}

// Executes on the planning thread, so it may not touch the widgets directly.
int CFly2DCutParaDlg::Run(CThreadRunner* /*runner*/) {
    CLogger::GetInstance()->WriteLine(CLogger::INFO, "数据规划");
    const int result = m_cutter->FlyScan2D().Prepare();
    // The queued call is carried out by the interface thread. Should the page be destroyed before
    // that, Qt drops the call along with it.
    QMetaObject::invokeMethod(this, [this] { m_planButton->setEnabled(true); }, Qt::QueuedConnection);
    return result;
}

void CFly2DCutParaDlg::OnReady() {
    // Looks at the stored setting and not at the box on the page, so a tick that was not yet
    // applied has no effect here.
    if (m_settings.FlyCutPara.Info.LayerOrderCut) {
        m_sink(Text("按层切割不需要准备数据", "Cutting in layer order needs no data preparation", "按層切割不需要準備資料"), 0);
        return;
    }
    if (!m_cutter) return;
    if (m_services.readyDrills) {
        // The drawing's selection becomes the drills to cut; the panel's block sequence
        // of an earlier run has no part in it.
        std::vector<Handle(DVDrill)> drills = m_services.readyDrills();
        m_cutter->ClearBlocks();
        m_cutter->FlyScan2D().Drills() = std::move(drills);
    } else {
        // Without a drawing to supply the drills, the executor gathers them itself.
        m_cutter->CollectFly2DDrills(0);
    }
    CLogger::GetInstance()->WriteLine(CLogger::INFO, "Ready data");
    // Each contour's passes are its layer's count as it is now: before the first job the
    // executor holds no layer parameters of its own.
    if (m_services.applyLayerParameters) m_services.applyLayerParameters();
    if (!m_cutter->AddDrillsToFly2D())
        m_sink(Fly2DPrepareFailedText(m_rules.Language()), 0);
}

// Takes effect and is saved at once, without Apply. Other edits still waiting on the page are not
// part of this save, as the controls are not read.
void CFly2DCutParaDlg::OnEnable(bool on) {
    m_settings.FlyCutPara.Info.UseOnTheFly = on ? 1 : 0;
    if (!m_settings.FlyCutPara.Save()) m_sink(m_rules.SaveFailedMessage(), 0);
}

// Fills seven fields of the page and stores nothing until Apply. The start position, the XY ratio
// and the fill settings keep what they show.
void CFly2DCutParaDlg::OnDefaults() {
    if (!m_ask || !m_ask(Text("点'是(Y)'使用默认参数，点‘否(N)’取消操作",
                              "Click 'Yes(Y)' to use the default parameters, 'No(N)' to cancel",
                              "點'是(Y)'使用預設參數，點‘否(N)’取消操作")))
        return;
    m_edits[2085]->setText("100");
    m_edits[2150]->setText("255");
    m_edits[2151]->setText("255");
    m_edits[2152]->setText("30");
    m_edits[2153]->setText("30");
    m_edits[2156]->setText("2000");
    m_edits[2079]->setText("100");
}

void CFly2DCutParaDlg::OnTakePosition() {
    // With an executor, its serving controller is asked; the page's own controller is used when
    // there is no executor.
    XIMCC* mcc = m_cutter ? m_cutter->ServingMcc() : m_mcc;
    if (!mcc) return;
    double x = 0, y = 0, z = 0, w = 0;
    // Each platform has its own position call, and without an executor platform 1 is assumed.
    const bool second = m_cutter && m_cutter->CurrentPlatform() == 2;
    if (second)
        mcc->GetPosition2(&x, &y, &z, &w);
    else
        mcc->GetPosition1(&x, &y, &z, &w);
    m_edits[2160]->setText(QString::fromStdString(FormatC("%.4f", x)));
    m_edits[2155]->setText(QString::fromStdString(FormatC("%.4f", y)));
}

// The caption is the only record of the light's state, so text and command have to change
// together. It changes even when there is no controller to send to.
void CFly2DCutParaDlg::OnRedLight() {
    // The button offers the next action: "红光开" switches the light on.
    if (m_redLight->text() != QString::fromUtf8("红光开")) {
        m_redLight->setText(QString::fromUtf8("红光开"));
        if (m_mcc) m_mcc->Send("FLC RL,0");
    } else {
        m_redLight->setText(QString::fromUtf8("红光关"));
        if (m_mcc) m_mcc->Send("FLC RL,1");
    }
}

// Drives the red light along the contours and returns when the program is done or a stop was asked
// for. It runs on the interface thread and handles events while it waits; that is how a click can
// set m_traceStop during the run.
void CFly2DCutParaDlg::OnTrace() {
    if (!m_mcc) return;
    // Cleared at the start, or a stop left from the previous trace would end this one before its
    // first line.
    m_traceStop = 0;
    double ox = 0, oy = 0;
    if (m_cutter && m_cutter->CurrentPlatform() == 2)
        m_mcc->GetOrigin2(&ox, &oy);
    else
        m_mcc->GetOrigin1(&ox, &oy);
    const std::string speed = m_settings.DevicePara.Info.MotorSpeedX.Get();
    std::vector<std::string> lines;
    if (m_services.traceDrills) {
        // A stop already asked for ends the walk too.
        for (const Handle(DVDrill)& drill : m_services.traceDrills([this] { return m_traceStop != 0; })) {
            // A contour needs at least two vertices to give a path; drills of layer 7 are not
            // traced.
            if (drill.IsNull() || drill->m_seqVertex.Length() < 2 || drill->m_nLayerId == 7) continue;
            // The contour in machine coordinates: the platform origin added.
            DVVertexList moved = drill->m_seqVertex;
            DVDrill::TranslateVertices(moved, ox, oy);
            for (std::string& l : Fly2DTraceLines(moved, speed)) lines.push_back(std::move(l));
        }
    }
    m_mcc->Send("FLC RL,1");
    // Whatever buffer was open is closed and coordinate system 1 selected before the new buffer is
    // opened.
    m_mcc->Send("close buffer");
    m_mcc->Send("&1");
    if (!m_mcc->OpenBuffer()) {
        m_sink(Text("电机缓冲区打开失败！", "The motor buffer could not be opened!", "電機緩衝區打開失敗！"), 0,
               EDeviceNoticeIcon::Error);
        return;
    }
    // processEvents returns as soon as nothing is pending, so the sleep is what paces the waiting
    // loops. Without it they would query the controller without a pause.
    auto pump = [](uint32_t ms) {
        QApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(ms));
        platform::SleepMs(ms);
    };
    for (const char* l : {"R", "gatgat", "M2"}) m_mcc->SendLine(l);
    m_mcc->SendLine(FormatC("G07X%.4f", 1000.0).c_str());
    m_mcc->SendLine(("G06D" + speed).c_str());
    m_mcc->SendLine(FormatC("G12X%.3fY%.3f", 0.5, 0.5).c_str());
    bool stopped = false;
    for (const std::string& l : lines) {
        while (!m_traceStop && m_mcc->IsBufferFull()) pump(20);
        // Tested after the wait, because the flag may have been set during it; the line at hand is
        // then not sent.
        if (m_traceStop) {
            stopped = true;
            break;
        }
        m_mcc->SendLine(l.c_str());
    }
    while (!stopped && !m_traceStop && !m_mcc->IsProgramDone()) pump(50);
    // Reached after a stop as well as after a complete run. On a complete run the wait above has
    // let the program finish first, since the final "a" aborts motion and would otherwise cut the
    // contour short.
    m_mcc->SendLine("endgat");
    m_mcc->CloseBuffer();
    m_mcc->Send("FLC RL,0");
    m_mcc->Send("a");
}

namespace {

/// Copies one exchange file whole or not at all (the target keeps its old bytes);
/// false, logged with the reason, when it failed.
bool CopyExchangeFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    platform::TReplaceError error;
    if (platform::ReplaceFileByCopy(from, to, &error)) return true;
    CLogger::GetInstance()->WriteLine(CLogger::WARNING, "Copying %s to %s failed: %s", from.string().c_str(),
                                      to.string().c_str(), platform::ReplaceErrorText(error).c_str());
    return false;
}

}  // namespace

// Puts the parameter files beside the drawing under its name: part.dxf gets partFlyCutPara.ini and
// partLayerPara.ini. Edits not yet applied are left out, because the controls are not read here.
void CFly2DCutParaDlg::OnExport() {
    const std::string chosen = m_services.chooseFile ? m_services.chooseFile(true) : std::string();
    if (chosen.empty()) return;
    const std::filesystem::path path(chosen);
    if (m_services.saveDrawing) m_services.saveDrawing(chosen);
    TFlyCutParaInfo& f = m_settings.FlyCutPara.Info;
    if (m_mcc) {
        double ox = 0, oy = 0;
        // The origin of platform 1 travels with the parameters, so that an import can set it
        // again.
        m_mcc->GetOrigin1(&ox, &oy);
        f.AbsZeroPosX = ox;
        f.AbsZeroPosY = oy;
    }
    // Has to come before the copying, which takes the file from disk and not the record in memory.
    if (!m_settings.FlyCutPara.Save()) m_sink(m_rules.SaveFailedMessage(), 0);
    // The layer file is looked for in the same folder as the fly-cutting file.
    const std::filesystem::path program = std::filesystem::path(m_settings.FlyCutPara.Path()).parent_path();
    const std::string stem = path.stem().string();
    for (const char* name : {"FlyCutPara.ini", "LayerPara.ini"}) {
        const std::filesystem::path target = path.parent_path() / (stem + name);
        // A file that cannot be copied is reported with its target, and the other one is still
        // tried.
        if (!CopyExchangeFile(program / name, target)) m_sink(CopyFailedText(target.string()), 0);
    }
}

std::string CFly2DCutParaDlg::CopyFailedText(const std::string& target) const {
    return Text("文件无法写入，原文件保持不变：", "The file cannot be written; the file there is unchanged: ",
                "檔案無法寫入，原檔案保持不變：") +
           target;
}

// The reverse of the export: the drawing is opened, each parameter file found beside it replaces
// the program's own and is loaded, then the page and the layer panes are refreshed. The refresh
// comes last because it shows what was loaded.
void CFly2DCutParaDlg::OnImport() {
    const std::string chosen = m_services.chooseFile ? m_services.chooseFile(false) : std::string();
    if (chosen.empty()) return;
    const std::filesystem::path path(chosen);
    if (m_services.resetView) m_services.resetView();
    if (m_services.openDrawing) m_services.openDrawing(chosen);
    const std::filesystem::path program = std::filesystem::path(m_settings.FlyCutPara.Path()).parent_path();
    const std::string stem = path.stem().string();
    // A drawing without its parameter files keeps the program's (logged); one whose
    // files could not be copied in says so.
    const auto take = [&](const char* name) {
        const std::filesystem::path source = path.parent_path() / (stem + name);
        std::error_code ec;
        // A failed copy is reported when the source exists; a missing source is no error for the
        // operator. The form with an error code does not throw, and if the check itself fails no
        // message is shown.
        if (!CopyExchangeFile(source, program / name) && std::filesystem::exists(source, ec))
            m_sink(CopyFailedText((program / name).string()), 0);
    };
    take("FlyCutPara.ini");
    // Loaded even when nothing was copied; the program's own file is then read again, and changes
    // held only in memory are replaced.
    m_settings.FlyCutPara.Load();
    take("LayerPara.ini");
    if (m_services.reloadLayerParameters) m_services.reloadLayerParameters();
    ShowValues();
    if (m_services.refreshLayerPanes) m_services.refreshLayerPanes();
    const TFlyCutParaInfo& f = m_settings.FlyCutPara.Info;
    // Sets the origin of platform 1 from the loaded record, the counterpart of what the export
    // stored.
    if (m_mcc) m_mcc->SetOrigin1(f.AbsZeroPosX, f.AbsZeroPosY);
}
