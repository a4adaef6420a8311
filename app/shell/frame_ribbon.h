#pragma once
// The main frame's ribbon: a tabbed tool bar whose categories hold panels of buttons
// that carry command ids. A button only sends its id; the view's dispatch decides what
// it does, so a command works the same from a button, a key or a test. Each button's
// objectName is its id.

#include <QTabWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/frame_user_level.h"

class CParaStore;
class QMenu;
class QToolButton;

struct TRibbonButton {
  int id = 0;
  std::string english;
  std::string chinese;
};

struct TRibbonPanel {
  std::string english;
  std::string chinese;
  std::vector<TRibbonButton> buttons;
};

struct TRibbonCategory {
  std::string english;
  std::string chinese;
  std::vector<TRibbonPanel> panels;
};

/// The program's ribbon layout (categories "开始", "视图", "设备", "控制", "工具").
std::vector<TRibbonCategory> DefaultRibbonLayout();

/// The machine-dependent changes to the layout and the operator category, worked out
/// from the settings alone.
struct TRibbonPlan {
  std::vector<int> removed;                             // buttons taken off
  std::vector<std::pair<int, std::string>> retitled;    // id, new text
  std::string operatorCategory;                         // "操作员" / "操作員" / "Operator"
  std::string operatorPanel;                            // "常用功能" / "Common"
  std::vector<TRibbonButton> operatorButtons;           // texts already in the language
  bool qrCodeOff = false;                               // UseQrcodeMode is cleared
};
TRibbonPlan PlanRibbon(const CParaStore& params);

class CFrameRibbon : public QTabWidget, public IRibbonCategories {
  Q_OBJECT

 public:
  /// language: 1 simplified, 2 traditional Chinese (both take the Chinese texts), else English.
  explicit CFrameRibbon(int language, QWidget* parent = nullptr);

  /// Adds the categories in order.
  void Build(const std::vector<TRibbonCategory>& layout);
  /// Applies a plan: removals, new texts, and the operator category appended last.
  void Apply(const TRibbonPlan& plan);

  QToolButton* Button(int id) const;
  void RemoveButton(int id);
  void SetButtonText(int id, const QString& text);
  int OperatorCategoryIndex() const { return m_nOperatorIndex; }
  /// The menu a right click on the ribbon opens (its "customise" entry sends 156); null
  /// before the first right click.
  QMenu* ContextMenu() const { return m_contextMenu; }

  /// A button was pressed.
  std::function<void(int id)> onCommand;
  /// The active category changed (the operator guard listens).
  std::function<void()> onCategoryChanged;

  // IRibbonCategories
  void ShowOperatorCategory(bool show) override;
  void RecalcLayout() override;
  void ActivateOperatorCategory() override;
  void ActivateFirstCategory() override;
  bool OperatorCategoryActive() const override;

 private:
  /// name: the category page's objectName (its English title).
  QWidget* AddCategory(const QString& title, const std::vector<TRibbonPanel>& panels, const std::string& name);
  QString Text(const std::string& english, const std::string& chinese) const;

  void OpenContextMenu(const QPoint& at);

  int m_nLanguage;
  int m_nOperatorIndex = -1;
  QMenu* m_contextMenu = nullptr;
};
