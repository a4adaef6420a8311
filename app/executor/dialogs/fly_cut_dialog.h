#pragma once
// The fly-cutting parameter dialog (615) with its one-dimensional page (493) and the
// advanced page (648): FlyCutPara.ini [PLATFLY] and the fly switches of PrefDev.ini,
// read-only until the operator unlocks them with the settings password.

#include <QDialog>
#include <functional>
#include <map>
#include <memory>

#include "app/executor/dialogs/fly_cut_rules.h"
#include "app/executor/dialogs/fly_message_sink.h"

class CFly2DCutParaDlg;
class DVCutter;
class QCheckBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QPushButton;

namespace fly_cut_ids {
constexpr int kContainer = 615, kPage = 493, kPage2D = 573, kAdvance = 648;
constexpr int kTabs = 2507, kUseOnTheFly = 1937, kOneDimensional = 2508, kTwoDimensional = 2509;
constexpr int kApply = 1612, kUnlock = 1376, kEnhanced = 2089, kAdvanceButton = 2568;
}  // namespace fly_cut_ids


class CFlyAdvanceParaDlg : public QDialog {
    Q_OBJECT
public:
    CFlyAdvanceParaDlg(CFlyCutRules& rules, TUnlockServices services, FlyMessageSink sink, QWidget* parent);
    void Lock();
    void OnApply();
    void OnUnlock();

protected:
    void showEvent(QShowEvent* event) override;

private:
    CFlyCutRules& m_rules;
    TUnlockServices m_services;
    FlyMessageSink m_sink;
    std::map<int, QLineEdit*> m_edits;
};

class CFlyCutParaDlg : public QWidget {
    Q_OBJECT
public:
    CFlyCutParaDlg(CFlyCutRules& rules, bool embedded, TUnlockServices services, FlyMessageSink sink,
                   QWidget* parent);
    /// Disables every value control (each show starts locked).
    void Lock();
    bool Locked() const;
    void ReadControls();
    void ShowValues();
    /// Apply: controls into the settings, FlyCutPara.ini saved; message on success.
    void OnApply(bool message = true);
    void OnUnlock();
    void OnAdvance();
    CFlyAdvanceParaDlg* Advance() const { return m_advance; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    CFlyCutRules& m_rules;
    bool m_embedded;
    TUnlockServices m_services;
    FlyMessageSink m_sink;
    std::map<int, QLineEdit*> m_edits;
    std::map<int, QCheckBox*> m_checks;
    CFlyAdvanceParaDlg* m_advance = nullptr;
};

class CFlyCutParameterDlg : public QDialog {
    Q_OBJECT
public:
    CFlyCutParameterDlg(CParaStore& settings, XIMCC* mcc, TUnlockServices services, QWidget* parent = nullptr);
    void SetMessageSink(FlyMessageSink sink);
    CFlyCutRules& Rules() { return *m_rules; }
    CFlyCutParaDlg* Page() const { return m_page; }
    /// The two-dimensional page (573), or null with one tab.
    CFly2DCutParaDlg* Page2D() const { return m_page2D; }
    /// What command 1952 does on every open: the first tab, its page current and shown.
    void ShowFirstTab();
    void OnApply();

protected:
    /// Every open through its command starts on the first tab, locked.
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<CFlyCutRules> m_rules;
    FlyMessageSink m_sink;
    QTabWidget* m_tabs = nullptr;
    CFlyCutParaDlg* m_page = nullptr;
    CFly2DCutParaDlg* m_page2D = nullptr;
    QCheckBox* m_useOnTheFly = nullptr;
    QRadioButton* m_one = nullptr;
    QRadioButton* m_two = nullptr;
};

/// The factory of template 615 the program registers: the dialog over the executor's
/// controller, unlocked with the password prompt and the user's rights.
QWidget* CreateFlyCutParameterDlg(QWidget* parent, CParaStore& settings, XIMCC* mcc,
                                  std::function<bool(int right)> hasRight, DVCutter* cutter = nullptr,
                                  const TUnlockServices& exchange = {});
