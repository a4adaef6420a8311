/*
 * Builds the fly-cutting dialog in three layers: a container with one or two tabs, the
 * one-dimensional page, and an advanced page opened from it. The layers work on one CFlyCutRules
 * object owned by the container: controls are filled from its values, and Apply reads them back
 * and asks the rules to save. Fields are locked on show and opened through TryUnlock. Messages
 * from the pages run through a forwarder to the container's current sink. With two tabs the
 * container's Apply gathers both pages before saving and reports once; with one it hands the work
 * to the page.
 */
#include "app/executor/dialogs/fly_cut_dialog.h"

#include "app/executor/dialogs/fly_2d_page.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/params/para_store.h"
#include "app/res/string_table.h"
#include "platform/core/text.h"

namespace {

using namespace fly_cut_ids;

// Object names are the control numbers in decimal, so findChild can look a control up by its
// number.
QString Id(int id) { return QString::number(id); }

double Value(const QLineEdit* e) { return platform::ParseRealPrefix(e->text().trimmed().toStdString()); }

// Twelve significant digits keep binary rounding noise out of the field: 0.1 shows as "0.1" and
// 2.5 as "2.5".
QString Show(double v) { return QString::number(v, 'g', 12); }

// The box is opened without blocking the caller, so it lives on the heap and deletes itself when
// closed; the owner as parent deletes it if the dialog goes first. A timeout of 0 starts no timer
// and leaves the box up until the operator closes it.
FlyMessageSink DefaultSink(QWidget* owner) {
    return [owner](const std::string& text, int timeoutMs, EDeviceNoticeIcon icon) {
        // Any icon other than Error or Warning is shown as Information.
        const QMessageBox::Icon shown = icon == EDeviceNoticeIcon::Error     ? QMessageBox::Critical
                                        : icon == EDeviceNoticeIcon::Warning ? QMessageBox::Warning
                                                                             : QMessageBox::Information;
        auto* box = new QMessageBox(shown, "Corvane", QString::fromStdString(text), QMessageBox::Ok, owner);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // With the box as the timer's receiver, a box the operator has already closed and deleted
        // is not called when the time runs out.
        if (timeoutMs > 0) QTimer::singleShot(timeoutMs, box, &QMessageBox::close);
        box->open();
    };
}

}  // namespace

// ---- advanced page ----

CFlyAdvanceParaDlg::CFlyAdvanceParaDlg(CFlyCutRules& rules, TUnlockServices services, FlyMessageSink sink,
                                       QWidget* parent)
    : QDialog(parent), m_rules(rules), m_services(std::move(services)), m_sink(std::move(sink)) {
    setObjectName(Id(kAdvance));
    auto* form = new QFormLayout(this);
    // The order of these rows must match the values array further down, which is paired with them
    // by position alone.
    const struct {
        int id;
        const char* label;
    } rows[] = {{2072, "MainBowBandLen"},     {2073, "MinorBowBandLen"},    {2075, "FlyVelCompThreshold"},
                {2076, "FlyVelCompFactor"},   {2081, "FlyAccVelAreaDistX"}, {2082, "FlyDecVelAreaDistX"},
                {2083, "FlyAccVelAreaDistY"}, {2084, "FlyDecVelAreaDistY"}};
    for (const auto& r : rows) {
        auto* e = new QLineEdit;
        e->setObjectName(Id(r.id));
        m_edits[r.id] = e;
        form->addRow(r.label, e);
    }
    const int l = m_rules.Language();
    auto* apply = new QPushButton(QString::fromUtf8(res::SelectLangText(l, "应用", "Apply", "應用")));
    auto* unlock = new QPushButton(QString::fromUtf8(res::SelectLangText(l, "解锁", "Unlock", "解鎖")));
    apply->setObjectName(Id(kApply));
    unlock->setObjectName(Id(kUnlock));
    form->addRow(unlock, apply);
    connect(apply, &QPushButton::clicked, this, &CFlyAdvanceParaDlg::OnApply);
    connect(unlock, &QPushButton::clicked, this, &CFlyAdvanceParaDlg::OnUnlock);
    const TFlyAdvanceValues& a = m_rules.advance;
    const double values[] = {a.MainBowBandLen,     a.MinorBowBandLen,    a.FlyVelCompThreshold, a.FlyVelCompFactor,
                             a.FlyAccVelAreaDistX, a.FlyDecVelAreaDistX, a.FlyAccVelAreaDistY,  a.FlyDecVelAreaDistY};
    // The index steps through values together with rows: i = 2 puts FlyVelCompThreshold into edit
    // 2075. A row added in only one of the two lists shifts each later value into the wrong field.
    int i = 0;
    for (const auto& r : rows) m_edits[r.id]->setText(Show(values[i++]));
}

// Only the edits are in the map, so the Apply and Unlock buttons stay usable.
void CFlyAdvanceParaDlg::Lock() {
    for (auto& [id, e] : m_edits) e->setEnabled(false);
}

// An unlock lasts for one showing only: the dialog object is kept after closing, so its edits
// would otherwise still be open the next time.
void CFlyAdvanceParaDlg::showEvent(QShowEvent* event) {
    Lock();
    QDialog::showEvent(event);
}

// The true asks for the user's right on top of the password, where the one-dimensional page passes
// false and gets by with the password.
void CFlyAdvanceParaDlg::OnUnlock() {
    const auto result = m_rules.TryUnlock(m_services, true);
    if (result == CFlyCutRules::Unlock::Unlocked) {
        for (auto& [id, e] : m_edits) e->setEnabled(true);
        return;
    }
    int timeout = 0;
    const std::string text = m_rules.UnlockMessage(result, &timeout);
    // An empty text marks an outcome that needs no message, such as a cancelled password prompt.
    if (!text.empty()) m_sink(text, timeout);
}

void CFlyAdvanceParaDlg::OnApply() {
    TFlyAdvanceValues& a = m_rules.advance;
    // The braces fill the struct by position, so this list must follow the field order of
    // TFlyAdvanceValues. Each number must also be one the constructor created: operator[] on an
    // absent key would insert a null pointer, which Value would then dereference.
    a = {Value(m_edits[2072]), Value(m_edits[2073]), Value(m_edits[2075]), Value(m_edits[2076]),
         Value(m_edits[2081]), Value(m_edits[2082]), Value(m_edits[2083]), Value(m_edits[2084])};
    // A save that failed says so; only a good one is reported as saved.
    if (m_rules.ApplyAdvance()) {
        // A success notice closes by itself after 500 ms, while the failure notice passes 0 and
        // waits for the operator when the default sink shows it.
        m_sink(m_rules.SavedMessage(), 500);
    } else {
        m_sink(m_rules.SaveFailedMessage(), 0);
    }
}

// ---- one-dimensional page ----

CFlyCutParaDlg::CFlyCutParaDlg(CFlyCutRules& rules, bool embedded, TUnlockServices services, FlyMessageSink sink,
                               QWidget* parent)
    : QWidget(parent), m_rules(rules), m_embedded(embedded), m_services(std::move(services)), m_sink(std::move(sink)) {
    setObjectName(Id(kPage));
    auto* form = new QFormLayout(this);
    // The numbers here are the keys that ShowValues and ReadControls use, so a control added to a
    // table needs a line in both of them as well.
    const struct {
        int id;
        const char* label;
    } checks[] = {{1937, "UseOnTheFly"},    {1938, "UseSpotMoveFly"}, {1953, "BlockMoveOrderXOrYPrior"},
                  {2088, "UseTurnCnt"},     {2111, "UseFlyCutCount"}, {2186, "FlyCutCountToLayerPara"},
                  {1939, "DynamicCutMode"}, {2089, "EnhancedFly"}};
    const struct {
        int id;
        const char* label;
    } edits[] = {{2071, "FlyDist"},     {2074, "FlySegDrillTimeRestNew"}, {2077, "FlyProcVelMaxX"},
                 {2078, "FlyProcVelMaxY"}, {2079, "FlyJumpVelX"},          {2080, "FlyJumpVelY"},
                 {2085, "GalvoFollowTimeUs"}, {2184, "FlyCutCount"}};
    for (const auto& c : checks) {
        auto* box = new QCheckBox(c.label);
        box->setObjectName(Id(c.id));
        m_checks[c.id] = box;
        form->addRow(box);
    }
    for (const auto& e : edits) {
        auto* edit = new QLineEdit;
        edit->setObjectName(Id(e.id));
        m_edits[e.id] = edit;
        form->addRow(e.label, edit);
    }
    // Inside the container its own switch is the container's.
    if (m_embedded) m_checks[1937]->hide();
    auto* buttons = new QHBoxLayout;
    const int l = m_rules.Language();
    auto* unlock = new QPushButton(QString::fromUtf8(res::SelectLangText(l, "解锁", "Unlock", "解鎖")));
    auto* advance = new QPushButton(QString::fromUtf8(res::SelectLangText(l, "高级", "Advanced", "進階")));
    auto* apply = new QPushButton(QString::fromUtf8(res::SelectLangText(l, "应用", "Apply", "應用")));
    unlock->setObjectName(Id(kUnlock));
    advance->setObjectName(Id(kAdvanceButton));
    apply->setObjectName(Id(kApply));
    buttons->addWidget(unlock);
    buttons->addWidget(advance);
    buttons->addWidget(apply);
    form->addRow(buttons);
    connect(unlock, &QPushButton::clicked, this, &CFlyCutParaDlg::OnUnlock);
    connect(advance, &QPushButton::clicked, this, &CFlyCutParaDlg::OnAdvance);
    // The lambda is needed because clicked carries a bool that is false for a plain button;
    // connected directly, it would arrive as message = false and silence the saved notice.
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(true); });
    // The signal is clicked and not toggled, so setChecked in ShowValues or in this handler does
    // not run it again. On a refusal the box is cleared before OnApply, because OnApply reads the
    // controls anew and would otherwise store the refused 1. OnApply gets false so that a good
    // save adds no notice of its own.
    connect(m_checks[kEnhanced], &QCheckBox::clicked, this, [this](bool on) {
        ReadControls();
        std::string message;
        if (!m_rules.ToggleEnhancedFly(on, m_services, &message)) m_checks[kEnhanced]->setChecked(false);
        if (!message.empty()) m_sink(message, 0);
        OnApply(false);
    });
    ShowValues();
    Lock();
}

// Works on the child controls and not on the page itself, since disabling the page would take its
// Unlock button along.
void CFlyCutParaDlg::Lock() {
    for (auto& [id, e] : m_edits) e->setEnabled(false);
    for (auto& [id, c] : m_checks) c->setEnabled(false);
}

// One edit answers for the whole page because Lock and OnUnlock switch all of its controls
// together.
bool CFlyCutParaDlg::Locked() const { return !m_edits.at(2071)->isEnabled(); }

// The tab widget hides a page when another tab is chosen, so coming back to this tab is a new show
// and locks it again.
void CFlyCutParaDlg::showEvent(QShowEvent* event) {
    Lock();
    QWidget::showEvent(event);
}

void CFlyCutParaDlg::ShowValues() {
    const TFlyPageValues& p = m_rules.page;
    // When embedded, the hidden box stays unchecked and means nothing; the container's switch
    // shows the real value.
    m_checks[1937]->setChecked(m_embedded ? false : p.UseOnTheFly != 0);
    m_checks[1938]->setChecked(p.UseSpotMoveFly != 0);
    m_checks[1953]->setChecked(p.BlockMoveOrderXOrYPrior != 0);
    m_checks[2088]->setChecked(p.UseTurnCnt != 0);
    m_checks[2111]->setChecked(p.UseFlyCutCount != 0);
    m_checks[2186]->setChecked(p.FlyCutCountToLayerPara != 0);
    m_checks[1939]->setChecked(p.DynamicCutMode != 0);
    m_checks[2089]->setChecked(p.EnhancedFly != 0);
    m_edits[2071]->setText(Show(p.FlyDist));
    m_edits[2074]->setText(Show(p.FlySegDrillTimeRestNew));
    m_edits[2077]->setText(Show(p.FlyProcVelMaxX));
    m_edits[2078]->setText(Show(p.FlyProcVelMaxY));
    m_edits[2079]->setText(Show(p.FlyJumpVelX));
    m_edits[2080]->setText(Show(p.FlyJumpVelY));
    m_edits[2085]->setText(QString::number(p.GalvoFollowTimeUs));
    m_edits[2184]->setText(QString::number(p.FlyCutCount));
}

// Copies the controls into the shared page values without saving. The container calls it alone so
// that it can save both tabs together.
void CFlyCutParaDlg::ReadControls() {
    TFlyPageValues& p = m_rules.page;
    // Skipped when embedded, because the hidden box is always unchecked there and would overwrite
    // the value with 0.
    if (!m_embedded) p.UseOnTheFly = m_checks[1937]->isChecked();
    p.UseSpotMoveFly = m_checks[1938]->isChecked();
    p.BlockMoveOrderXOrYPrior = m_checks[1953]->isChecked();
    p.UseTurnCnt = m_checks[2088]->isChecked();
    p.UseFlyCutCount = m_checks[2111]->isChecked();
    p.FlyCutCountToLayerPara = m_checks[2186]->isChecked();
    p.DynamicCutMode = m_checks[1939]->isChecked();
    p.EnhancedFly = m_checks[2089]->isChecked();
    p.FlyDist = Value(m_edits[2071]);
    p.FlySegDrillTimeRestNew = Value(m_edits[2074]);
    p.FlyProcVelMaxX = Value(m_edits[2077]);
    p.FlyProcVelMaxY = Value(m_edits[2078]);
    p.FlyJumpVelX = Value(m_edits[2079]);
    p.FlyJumpVelY = Value(m_edits[2080]);
    // The cast drops the fraction, so 12.9 is stored as 12.
    p.GalvoFollowTimeUs = static_cast<int>(Value(m_edits[2085]));
    p.FlyCutCount = static_cast<int>(Value(m_edits[2184]));
}

// The flag mutes only the success notice; a failed save is reported even when message is false.
void CFlyCutParaDlg::OnApply(bool message) {
    ReadControls();
    // Only a save that succeeded is reported as one.
    if (!m_rules.ApplyPage(m_embedded)) {
        m_sink(m_rules.SaveFailedMessage(), 0);
    } else if (message) {
        m_sink(m_rules.SavedMessage(), 500);
    }
}

void CFlyCutParaDlg::OnUnlock() {
    const auto result = m_rules.TryUnlock(m_services, false);
    if (result == CFlyCutRules::Unlock::Unlocked) {
        for (auto& [id, e] : m_edits) e->setEnabled(true);
        for (auto& [id, c] : m_checks) c->setEnabled(true);
        return;
    }
    int timeout = 0;
    const std::string text = m_rules.UnlockMessage(result, &timeout);
    if (!text.empty()) m_sink(text, timeout);
}

// Created on first use and then kept as a child of the page. Each later click shows the same
// object, whose showEvent locks it again.
void CFlyCutParaDlg::OnAdvance() {
    if (!m_advance) m_advance = new CFlyAdvanceParaDlg(m_rules, m_services, m_sink, this);
    m_advance->show();
    m_advance->raise();
}

// ---- container ----

CFlyCutParameterDlg::CFlyCutParameterDlg(CParaStore& settings, XIMCC* mcc, TUnlockServices services, QWidget* parent)
    : QDialog(parent), m_rules(std::make_unique<CFlyCutRules>(settings, mcc)) {
    // The pages hold references to the rules object. On destruction m_rules is released before
    // QWidget deletes the child pages, so a page's destructor must not touch the rules.
    setObjectName(Id(kContainer));
    m_sink = DefaultSink(this);
    // The pages store this forwarder and not a copy of m_sink, so a sink set later through
    // SetMessageSink also reaches pages that already exist.
    auto sink = [this](const std::string& text, int timeoutMs, EDeviceNoticeIcon icon) {
        m_sink(text, timeoutMs, icon);
    };
    auto* top = new QVBoxLayout(this);
    auto* switches = new QHBoxLayout;
    m_useOnTheFly = new QCheckBox(QString::fromUtf8(
        res::SelectLangText(m_rules->Language(), "启用平台飞行", "Enable platform fly", "啟用平臺飛行")));
    m_one = new QRadioButton(QString::fromStdString(m_rules->TabName(0)));
    m_two = new QRadioButton(QString::fromStdString(m_rules->TabName(1)));
    m_useOnTheFly->setObjectName(Id(kUseOnTheFly));
    m_one->setObjectName(Id(kOneDimensional));
    m_two->setObjectName(Id(kTwoDimensional));
    switches->addWidget(m_useOnTheFly);
    switches->addWidget(m_one);
    switches->addWidget(m_two);
    top->addLayout(switches);
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(Id(kTabs));
    top->addWidget(m_tabs);
    // The same flag decides the second tab and the embedded mode of the first page, so there is
    // one visible platform fly switch in either layout.
    const bool two = m_rules->TwoTabs();
    // No parent is given because addTab takes the page over.
    m_page = new CFlyCutParaDlg(*m_rules, two, services, sink, nullptr);
    m_tabs->addTab(m_page, QString::fromStdString(m_rules->TabName(0)));
    if (two) {
        m_page2D = new CFly2DCutParaDlg(*m_rules, settings, mcc, services.cutter, services, sink, nullptr);
        m_tabs->addTab(m_page2D, QString::fromStdString(m_rules->TabName(1)));
        m_useOnTheFly->setChecked(settings.FlyCutPara.Info.UseOnTheFly != 0);
        (m_rules->flyCutType == 1 ? m_two : m_one)->setChecked(true);
    } else {
        // With one tab the page is not embedded and shows its own switch, so the container's three
        // controls are hidden.
        m_useOnTheFly->hide();
        m_one->hide();
        m_two->hide();
    }
    auto* apply = new QPushButton(QString::fromUtf8(res::SelectLangText(m_rules->Language(), "应用", "Apply", "應用")));
    apply->setObjectName(Id(kApply));
    top->addWidget(apply);
    connect(apply, &QPushButton::clicked, this, &CFlyCutParameterDlg::OnApply);
}

void CFlyCutParameterDlg::SetMessageSink(FlyMessageSink sink) { m_sink = std::move(sink); }

void CFlyCutParameterDlg::ShowFirstTab() {
    m_tabs->setCurrentIndex(0);
    // Setting index 0 does nothing when that tab is already current; hiding and showing the page
    // forces a fresh show. The Lock call afterwards also covers a dialog that is not visible,
    // where the page receives no show event.
    m_page->hide();
    m_page->show();
    m_page->Lock();
}

void CFlyCutParameterDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ShowFirstTab();
}

// The dialog closes through accept whether the save worked or not, so the message is what tells
// the operator of a failure.
void CFlyCutParameterDlg::OnApply() {
    if (!m_rules->TwoTabs()) {
        m_page->OnApply(true);
        accept();
        return;
    }
    // ReadControls is used and not the page's OnApply, which would save and report for itself.
    m_page->ReadControls();
    m_rules->flyCutType = m_two->isChecked() ? 1 : 0;
    // Apply runs before the condition so that neither save is skipped. If it returns false and
    // ApplyContainer returns true, both have run and the operator sees the failure message.
    const bool page2D = m_page2D->Apply();
    if (m_rules->ApplyContainer(m_useOnTheFly->isChecked() ? 1 : 0) && page2D) {
        m_sink(m_rules->SavedMessage(), 500);
    } else {
        m_sink(m_rules->SaveFailedMessage(), 0);
    }
    accept();
}

QWidget* CreateFlyCutParameterDlg(QWidget* parent, CParaStore& settings, XIMCC* mcc,
                                  std::function<bool(int right)> hasRight, DVCutter* cutter,
                                  const TUnlockServices& exchange) {
    // The copy keeps the other services from exchange, but its hasRight and cutter are replaced by
    // the arguments, even when those are empty or null.
    TUnlockServices services = exchange;
    services.hasRight = std::move(hasRight);
    services.cutter = cutter;
    return new CFlyCutParameterDlg(settings, mcc, services, parent);
}
