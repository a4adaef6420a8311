/*
 * Holds the default table of categories, panels and buttons, works out from the settings which
 * buttons go, change their text or join the operator category, and turns both into tabs.
 * PlanRibbon touches no widget; it returns a TRibbonPlan that Apply carries out. Build has to run
 * before Apply, because removing and retitling reach only buttons that already exist and the
 * operator tab is taken to be the last one. Buttons are found again by objectName, and one id may
 * sit on several tabs, so the lookups differ in taking the first match or all of them. Clicks
 * leave through onCommand, which is read at click time and may be set after Build.
 */
#include "app/shell/frame_ribbon.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QTabBar>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>

#include "app/params/para_store.h"
#include "app/shell/about_box.h"
#include "app/res/dialog_texts.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"

namespace {
// Command ids the plan changes.
constexpr int kCapParaCommand = 1950;
constexpr int kFlyParaCommand = 1952;
constexpr int kOffsetCommand = 1861;
constexpr int kCodeMarkCommand = 33056;
// DefaultRibbonLayout has no button with this id; the operator category brings it in.
constexpr int kAdministrationCommand = 1923;
// This id and the next also stand in the "Common" panel of "Start", so after Apply the ribbon
// holds two buttons for each of them.
constexpr int kCameraCommand = 32878;
constexpr int kArrayCommand = 1825;

TRibbonButton RibbonBtn(int id, const char* english, const char* chinese) { return {id, english, chinese}; }

// Ids run on from the Mark button: k = 3 gives id 1935 with "Layer3" and "图层3". The number has to
// stay at the end of the Chinese text, since Text splits it off there before the traditional
// lookup.
std::vector<TRibbonButton> LayerButtons() {
  std::vector<TRibbonButton> buttons{RibbonBtn(1932, "Mark", "Mark层")};
  for (int k = 1; k <= 12; ++k)
    buttons.push_back({1932 + k, "Layer" + std::to_string(k), "图层" + std::to_string(k)});
  return buttons;
}
}  // namespace

// The order here is the tab order, and Button searches in that order. Each entry carries an
// English and a simplified Chinese text; the traditional one is looked up from the Chinese text
// when the widgets are made. The English category and panel titles also become objectNames, so
// changing one changes the name by which the widget is found.
std::vector<TRibbonCategory> DefaultRibbonLayout() {
  return {
      {"Start", "开始",
       {{"File", "文件", {RibbonBtn(1970, "CVN file", "文件管理")}},
        {"Common", "常用",
         {RibbonBtn(33042, "Split block", "分块"), RibbonBtn(220, "Layer map", "图层映射"), RibbonBtn(1792, "Laser control", "激光器控制"),
          RibbonBtn(1825, "Array cut", "阵列加工"), RibbonBtn(1833, "Copy offset", "复制偏移"), RibbonBtn(32902, "Show centre", "显示中心"),
          RibbonBtn(1861, "Offset expand", "偏移缩放"), RibbonBtn(32878, "CCD", "显示相机")}},
        {"Select drill", "选择",
         {RibbonBtn(1795, "All", "全选"), RibbonBtn(1819, "Select Cuted", "选择已切割"), RibbonBtn(1820, "Select not cut", "选择未切割"),
          RibbonBtn(1886, "Reverse select", "反选"), RibbonBtn(1931, "Select layer", "选层"), RibbonBtn(1888, "Sub", "去除"),
          RibbonBtn(1893, "Clear", "全清"), RibbonBtn(2045, "Select area", "按面积选")}},
        // The block tools together: hand-made, custom and chosen blocks and their order.
        {"Block", "分块",
         {RibbonBtn(1948, "Manual bLock", "手动分块"), RibbonBtn(2107, "Custom split", "自定义分块"), RibbonBtn(1988, "Select block", "选块"),
          RibbonBtn(1924, "Manual block sort", "手动块排序")}},
        {"Layers", "图层", LayerButtons()},
        {"Para", "工艺参数",
         {RibbonBtn(1950, "Cap parameter", "卷料参数"), RibbonBtn(1952, "Fly parameter", "飞行参数"),
          RibbonBtn(1767, "Layer parameter", "工艺参数")}},
        {"Moto", "运动",
         {RibbonBtn(32899, "ZFCC", "Z轴到焦点"), RibbonBtn(1884, "CCD->Scaner", "相机->振镜"), RibbonBtn(1885, "Scaner->CCD", "振镜->相机")}}}},
      {"View", "视图",
       {{"Data set", "数据",
         {RibbonBtn(1797, "Set zero to left", "左上角设零"), RibbonBtn(32914, "Set zero top right", "右上角设零"),
          RibbonBtn(1799, "Set zero bottom left", "左下角设零"), RibbonBtn(1800, "Set zero bottom right", "右下角设零"),
          RibbonBtn(1801, "Set zero centre", "中心设零"), RibbonBtn(1827, "Show vertexs", "显示顶点"),
          RibbonBtn(1828, "Clear vertexs", "清除顶点"), RibbonBtn(1829, "Erase data", "删除数据"), RibbonBtn(1830, "Undo", "撤销"),
          RibbonBtn(1831, "Redo", "重做"), RibbonBtn(2046, "Break drill", "拆分孔"), RibbonBtn(1978, "Hide", "隐藏"),
          RibbonBtn(1954, "Show area", "显示范围")}},
        {"Rotate", "旋转",
         {RibbonBtn(1804, "X mirror", "X镜像"), RibbonBtn(1805, "Y mirror", "Y镜像"), RibbonBtn(1808, "Rotate 90°", "旋转90°"),
          RibbonBtn(1806, "Rotate 180°", "旋转180°"), RibbonBtn(1807, "Rotate 270°", "旋转270°")}}}},
      {"Device", "设备",
       {{"Device", "设备",
         {RibbonBtn(1816, "Moto", "电机"), RibbonBtn(1811, "Scaner", "振镜"), RibbonBtn(1783, "Laser", "激光器"), RibbonBtn(1812, "CCD", "相机"),
          RibbonBtn(1813, "Plat", "平台")}},
        // The laser switch: the view reads its caption to choose the sequence, so it
        // carries the Chinese text in every language.
        {"Laser switch", "激光开关", {RibbonBtn(1889, "打开激光器", "打开激光器")}}}},
      {"Control", "控制",
       {{"Device control", "设备控制", {RibbonBtn(1810, "Mcc commad", "控制器命令"), RibbonBtn(1817, "Moto control", "电机控制"),
          RibbonBtn(1960, "Debug log", "调试日志")}},
        {"Device cali", "设备校正", {RibbonBtn(1784, "Scanner cali", "振镜校正"), RibbonBtn(1814, "CCD focus", "相机对焦"),
          RibbonBtn(1956, "Auto focus", "相机寻焦"), RibbonBtn(1990, "District cali", "2D校正")}},
        {"IO status", "IO状态", {RibbonBtn(1803, "IO status", "IO状态")}}}},
      {"Tool", "工具",
       {{"Tool", "工具",
         {RibbonBtn(kCodeMarkCommand, "Code", "打码"), RibbonBtn(32945, "Move test", "运动测试"), RibbonBtn(1864, "Create data", "生成数据"),
          RibbonBtn(1865, "Free Split block", "自由分块"), RibbonBtn(394, "Cutting test", "切割测试"),
          RibbonBtn(32911, "Measure", "测量距离"), RibbonBtn(1896, "Fill", "填充"), RibbonBtn(2050, "Reduce expand", "内缩外扩"),
          RibbonBtn(1957, "Data optimize", "数据优化")}},
        {"Locate module", "定位模块",
         {RibbonBtn(1821, "Enter locate module", "进入定位模块模式"), RibbonBtn(1822, "Remove from locate  module", "移出定位模块"),
          RibbonBtn(1823, "Add locate module", "添加定位模块"), RibbonBtn(1824, "Delete locate module", "删除定位模块"),
          RibbonBtn(1985, "Select locate mudule", "选择定位模块"), RibbonBtn(2010, "One key add", "一键添加定位模块")}},
        {"Help", "帮助", {RibbonBtn(1955, "Instructions", "软件说明"), RibbonBtn(ID_APP_ABOUT, "About", "关于")}},
        {"Style", "外观",
         {RibbonBtn(ID_LANGUAGE_SIMPLIFIED, "Chinese-Simple", "中文-简体"), RibbonBtn(ID_LANGUAGE_ENGLISH, "English-US", "英文-美国"),
          RibbonBtn(ID_LANGUAGE_TRADITIONAL, "Chinese-Traditional(TW)", "中文-繁体（台湾）"),
          RibbonBtn(151, "Office 2007 (Blue)(&B)", "Office 2007 (蓝色)"), RibbonBtn(152, "Office 2007 (Black)(&L)", "Office 2007 (黑色)"),
          RibbonBtn(153, "Office 2007 (Silvery)(&S)", "Office 2007 (银色)"),
          RibbonBtn(154, "Office 2007 (Water green)(&A)", "Office 2007 (水绿色)"), RibbonBtn(155, "Windows 7(&D)", "Windows 7")}}}},
  };
}

// Reads the settings and records decisions only, so it can run without a ribbon. Example:
// AxisCtrlMode 0 with no fly cut and UseAutoStardardCut set removes 1952, gives 1950 the
// automation text and adds 1950 as a fourth operator button.
TRibbonPlan PlanRibbon(const CParaStore& params) {
  const auto& dev = params.DevicePara.Info;
  const auto& global = params.GlobalPara.Info;
  const int mode = dev.AxisCtrlMode.Get();
  const int language = params.Settings.Info.Language.Get();
  const bool flyCut = dev.SupportFlyCut.Get() != 0;
  const bool autoCut = global.UseAutoStardardCut.Get() != 0;
  // Either setting is enough, but DoubleAdgMode counts only at exactly 1 while the other counts at
  // any non-zero value.
  const bool twoHeads = dev.DoubleAdgMode.Get() == 1 || dev.DoubleCutContourNewWindow.Get() != 0;
  TRibbonPlan plan;

  // In these modes the button 1950 stays only when UseAutoStardardCut is set, and then under
  // another text. In the remaining modes it is never removed: 1, 5 and 2 with twoHeads give it a
  // new text, while 3, for instance, leaves the default one.
  if (mode == 0 || mode == 4 || mode == 6 || mode == 8 || mode == 9) {
    if (!flyCut) plan.removed.push_back(kFlyParaCommand);
    if (autoCut) {
      plan.retitled.push_back({kCapParaCommand, res::LoadText(IDS_FRAME_PARAM_AUTOMATION, language)});
    } else {
      plan.removed.push_back(kCapParaCommand);
    }
  } else {
    if (!flyCut) plan.removed.push_back(kFlyParaCommand);
    if (mode == 1) plan.retitled.push_back({kCapParaCommand, res::LoadText(IDS_FRAME_PARAM_DUAL_PLATFORM, language)});
    if (mode == 5) plan.retitled.push_back({kCapParaCommand, res::LoadText(IDS_FRAME_PARAM_AUTOMATION, language)});
    if (mode == 2 && twoHeads)
      plan.retitled.push_back(
          {kCapParaCommand, res::SelectLangText(language, "双头切割参数", "Double cut parameter", "雙頭切割參數")});
  }
  // Only language 1 gets this text; with any other language the button keeps the caption from the
  // default layout.
  if ((mode == 2 || mode == 3) && language == 1) plan.retitled.push_back({kOffsetCommand, "整体偏移"});

  // The panel title is written alike in simplified and traditional characters, so one literal
  // serves both languages.
  const bool chinese = language == 1 || language == 2;
  plan.operatorCategory = res::SelectLangText(language, "操作员", "Operator", "操作員");
  plan.operatorPanel = chinese ? "常用功能" : "Common";
  // These texts are already in the chosen language and sit in the english field; the chinese field
  // stays empty because Apply copies english into both.
  plan.operatorButtons = {
      {kAdministrationCommand, res::SelectLangText(language, "权限管理", "Administration", "許可權管理"), ""},
      {kCameraCommand, res::SelectLangText(language, "显示相机", "CCD", "顯示相機"), ""},
      {kArrayCommand, res::SelectLangText(language, "阵列加工", "Array cut", "陣列加工"), ""},
  };
  // The conditions are narrower than those for retitling above: modes 4, 5, 6, 8 and 9 leave this
  // empty and the operator gets three buttons. Modes 2 and 3 always fill it, with the text
  // depending on twoHeads.
  std::string fourth;
  if (mode == 0 && autoCut) {
    fourth = res::LoadText(IDS_FRAME_PARAM_AUTOMATION, language);
  } else if (mode == 1) {
    fourth = res::LoadText(IDS_FRAME_PARAM_DUAL_PLATFORM, language);
  } else if (mode == 2 || mode == 3) {
    fourth = twoHeads ? res::SelectLangText(language, "双头切割参数", "Double cut parameter", "雙頭切割參數")
                      : res::SelectLangText(language, "卷料参数", "Cap parameter", "卷料參數");
  }
  if (!fourth.empty()) plan.operatorButtons.push_back({kCapParaCommand, fourth, ""});

  // The settings come in as const, so the plan can only report through qrCodeOff that
  // UseQrcodeMode is to be cleared. Apply does not look at that flag; it belongs to the caller.
  if (!dev.HaveQRCode.Get()) {
    plan.removed.push_back(kCodeMarkCommand);
    plan.qrCodeOff = true;
  }
  return plan;
}

CFrameRibbon::CFrameRibbon(int language, QWidget* parent) : QTabWidget(parent), m_nLanguage(language) {
  setObjectName("59398");
  setDocumentMode(true);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Qt also emits this when the first tab is added, so the handler can run during Build, before an
  // operator tab exists. OperatorCategoryActive answers false then.
  connect(this, &QTabWidget::currentChanged, this, [this](int) {
    if (onCategoryChanged) onCategoryChanged();
  });
  // A right click on the tabs or on a category offers the customisation, as ribbons do.
  for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(tabBar())}) {
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position comes in the coordinates of the widget that was clicked, so that same widget
    // has to map it to the screen.
    connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& at) {
      OpenContextMenu(w->mapToGlobal(at));
    });
  }
}

// The menu is made on the first right click and reused afterwards, owned by the ribbon. popup
// returns at once instead of waiting for a choice.
void CFrameRibbon::OpenContextMenu(const QPoint& at) {
  if (!m_contextMenu) {
    m_contextMenu = new QMenu(this);
    m_contextMenu->setObjectName("RibbonMenu");
    QAction* customise = m_contextMenu->addAction(QString::fromUtf8(res::SelectLangText(
        m_nLanguage, "自定义快速访问工具栏(&C)...", "Customize Quick Access Toolbar(&C)...", "自訂快速存取工具列(&C)...")));
    customise->setObjectName(QString::number(ID_RIBBON_CUSTOMISE));
    // Queued: the window opens modally once the menu has closed.
    connect(customise, &QAction::triggered, this, [this] {
      QMetaObject::invokeMethod(this, [this] {
        if (onCommand) onCommand(ID_RIBBON_CUSTOMISE);
      }, Qt::QueuedConnection);
    });
  }
  m_contextMenu->popup(at);
}

// Picks the caption for the ribbon's language. English is used for any language other than 1 and
// 2, and also when there is no Chinese text.
QString CFrameRibbon::Text(const std::string& english, const std::string& chinese) const {
  const bool useChinese = (m_nLanguage == 1 || m_nLanguage == 2) && !chinese.empty();
  if (!useChinese) return QString::fromStdString(english);
  if (m_nLanguage == 1) return QString::fromStdString(chinese);
  // Traditional Chinese from the dialog table; a numbered text ("图层3") by its stem.
  const std::size_t digits = chinese.find_last_not_of("0123456789") + 1;
  // "图层12" is split after its sixth byte into "图层" and "12", so the table needs one entry for all
  // the layers. For a text of digits alone the search gives npos, which wraps to 0 when 1 is
  // added, so substr stays in range.
  const std::string stem = chinese.substr(0, digits);
  return QString::fromUtf8(res::DialogText(stem.c_str(), 2)) + QString::fromStdString(chinese.substr(digits));
}

// Title is what the user sees and may be translated; name stays English. The widgets start without
// a parent and get one through the layouts, the scroll area and finally addTab, so the tab widget
// ends up owning them all.
QWidget* CFrameRibbon::AddCategory(const QString& title, const std::vector<TRibbonPanel>& panels,
                                   const std::string& name) {
  auto* page = new QWidget;
  page->setObjectName(QString::fromStdString(name));
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(4, 2, 4, 2);
  row->setSpacing(6);
  for (const auto& panel : panels) {
    auto* box = new QGroupBox(Text(panel.english, panel.chinese));
    // Known by its English name in every language, as the category page is.
    box->setObjectName(QString::fromStdString(panel.english));
    auto* buttons = new QHBoxLayout(box);
    buttons->setContentsMargins(2, 2, 2, 2);
    buttons->setSpacing(2);
    for (const auto& entry : panel.buttons) {
      auto* button = new QToolButton;
      // This name is the key by which Button, RemoveButton and SetButtonText find the button.
      button->setObjectName(QString::number(entry.id));
      button->setText(Text(entry.english, entry.chinese));
      button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
      button->setAutoRaise(true);
      // A button keeps its whole caption; a category wider than the window scrolls.
      button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
      // Copied because the click handler outlives entry, which refers to the caller's layout.
      const int id = entry.id;
      connect(button, &QToolButton::clicked, this, [this, id] {
        if (onCommand) onCommand(id);
      });
      buttons->addWidget(button);
    }
    row->addWidget(box);
  }
  // Takes up the spare width, so the panels stay together on the left.
  row->addStretch(1);
  auto* scroller = new QScrollArea;
  scroller->setWidget(page);
  scroller->setWidgetResizable(true);
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Measured only now, since the hint depends on the finished panels. The vertical bar is off, so
  // anything below the visible height could not be scrolled to. A hint of 80 gives a minimum of
  // 96.
  scroller->setMinimumHeight(page->sizeHint().height() + 16);
  addTab(scroller, title);
  return page;
}

// Appends to the tabs already there; a second call would add the categories again.
void CFrameRibbon::Build(const std::vector<TRibbonCategory>& layout) {
  for (const auto& category : layout)
    AddCategory(Text(category.english, category.chinese), category.panels, category.english);
}

// The order matters. RemoveButton and SetButtonText act on every button with the id, so the
// operator category is added after them and keeps its own buttons and texts. Each call appends
// another operator tab, so one call after Build is expected.
void CFrameRibbon::Apply(const TRibbonPlan& plan) {
  for (int id : plan.removed) RemoveButton(id);
  for (const auto& [id, text] : plan.retitled) SetButtonText(id, QString::fromStdString(text));
  TRibbonPanel panel{plan.operatorPanel, plan.operatorPanel, {}};
  for (const auto& button : plan.operatorButtons) panel.buttons.push_back({button.id, button.english, button.english});
  AddCategory(QString::fromStdString(plan.operatorCategory), {panel}, "Operator");
  // Stays right as long as no tab is inserted or removed before it; hiding a tab does not shift
  // the indexes.
  m_nOperatorIndex = count() - 1;
  // The operator's buttons share ids with buttons of other categories; each carries the
  // category in its property so tests and the guard can tell them apart.
  for (QToolButton* button : widget(m_nOperatorIndex)->findChildren<QToolButton*>())
    button->setProperty("operatorCategory", true);
}

// For an id that stands twice, such as 32878, this gives the button in "Start" and not the
// operator's, which comes last. The answer is null when no tab holds the id.
QToolButton* CFrameRibbon::Button(int id) const {
  const QString name = QString::number(id);
  // The first category that holds the id, in tab order.
  for (int i = 0; i < count(); ++i) {
    if (auto* button = widget(i)->findChild<QToolButton*>(name)) return button;
  }
  return nullptr;
}

// Repeats until no tab holds the id. The button has to be gone before the next search, or the loop
// would find it again without end, so it is deleted at once and not with deleteLater. For the same
// reason this must not run from the click of the button being removed.
void CFrameRibbon::RemoveButton(int id) {
  while (QToolButton* button = Button(id)) {
    button->hide();
    button->setParent(nullptr);
    delete button;
  }
}

// Changes every button with the id on all tabs, where Button would reach just the first.
void CFrameRibbon::SetButtonText(int id, const QString& text) {
  const QString name = QString::number(id);
  for (int i = 0; i < count(); ++i)
    for (QToolButton* button : widget(i)->findChildren<QToolButton*>(name)) button->setText(text);
}

// Does nothing before Apply, while the index is still -1. Hiding the tab that is current makes Qt
// choose another, which fires onCategoryChanged.
void CFrameRibbon::ShowOperatorCategory(bool show) {
  if (m_nOperatorIndex >= 0) setTabVisible(m_nOperatorIndex, show);
}

// Only tells the parent's layout that the size hint may have changed; the new layout follows later
// from the event loop.
void CFrameRibbon::RecalcLayout() { updateGeometry(); }

// When this changes the tab, onCategoryChanged runs before the call returns, so a handler that
// calls back here has to expect re-entry. Nothing fires if the tab is already current.
void CFrameRibbon::ActivateOperatorCategory() {
  if (m_nOperatorIndex >= 0) setCurrentIndex(m_nOperatorIndex);
}

void CFrameRibbon::ActivateFirstCategory() { setCurrentIndex(0); }

bool CFrameRibbon::OperatorCategoryActive() const {
  // Without the first test a ribbon with no tabs would answer true, as currentIndex is then -1 as
  // well.
  return m_nOperatorIndex >= 0 && currentIndex() == m_nOperatorIndex;
}
