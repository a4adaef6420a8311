/*
 * Holds the process panel's fixed data in function-local static tables: id lists for switching
 * controls on and off, label texts per language, and the jog step strings. A table is built on the
 * first call that needs it and the lists are handed out by const reference, so a caller may keep
 * the reference while the program runs. The tables do not refer to one another, so an id that
 * belongs to several run states has to be edited in each list that names it.
 */
#include "app/process/process_dialog_rules.h"

#include <map>
#include <utility>

namespace process_panel {

// Holds the same ids as IdleEnabled without 1001 and 1033, since 1033 must stay usable while it
// offers to stop a repeat. An id added here but not there would be switched off by a run and not
// switched on again by that list.
const std::vector<int>& RunningDisabled() {
  static const std::vector<int> ids = {1025, 1036, 1464, 1043, 1048, 1052, 1046, 1054, 1038, 1092, 1121,
                                       1079, 1114, 1479, 1102, 1123, 1108, 1125, 1482, 1328, 1326, 1526,
                                       1869, 1937, 2061, 2062, 2060, 1848, 1757, 1377, 1542};
  return ids;
}

const std::vector<int>& IdleEnabled() {
  static const std::vector<int> ids = {1001, 1033, 1025, 1036, 1464, 1043, 1048, 1052, 1046, 1054, 1038, 1092,
                                       1121, 1079, 1114, 1479, 1102, 1123, 1108, 1125, 1482, 1328, 1326, 2061,
                                       2062, 2060, 1848, 1757, 1542, 1377, 1526, 1869, 1937};
  return ids;
}

// Leaves out the C buttons 1108 and 1125, which RunningDisabled and IdleEnabled carry. The X, Y
// and Z buttons and 2060 to 2062 stand in those lists as well, so the later of two calls decides
// their state.
const std::vector<int>& JogControls() {
  static const std::vector<int> ids = {1092, 1121, 1079, 1114, 1479, 1102, 1123, 1482, 1002, 1021, 1024, 1031,
                                       1026, 1032, 1027, 1029, 1003, 1493, 1494, 1034, 2061, 2062, 2060};
  return ids;
}

// Not the mirror image of CommandsDisabled: 1542 is listed here but not there, while 1009, 1013
// and 1377 are listed there but not here. Switching off and on again with the two lists therefore
// does not touch those three on the way back.
const std::vector<int>& CommandsEnabled() {
  static const std::vector<int> ids = {1001, 1033, 1940, 1025, 1036, 1464, 1043, 1048, 1052, 1046, 1054, 1038, 1092,
                                       1121, 1079, 1114, 1479, 1102, 1123, 1108, 1125, 1482, 1328, 1326, 1937, 1542,
                                       1526, 1869};
  return ids;
}

const std::vector<int>& CommandsDisabled() {
  static const std::vector<int> ids = {1940, 1001, 1033, 1009, 1013, 1025, 1036, 1464, 1043, 1048, 1052, 1046,
                                       1054, 1038, 1092, 1121, 1079, 1114, 1479, 1102, 1123, 1108, 1125, 1482,
                                       1328, 1326, 1526, 1869, 1937, 1377};
  return ids;
}

const char* ControlLabel(int id, int language) {
  // Simplified Chinese, English; traditional Chinese takes its own text where it differs.
  struct TLabel {
    // A new entry needs its three texts even when two are equal: a left-out initialiser becomes a
    // null pointer, which would then be returned as the label.
    const char* simplified;
    const char* english;
    const char* traditional;
  };
  static const std::map<int, TLabel> labels = {
      {1940, {"开    始", "Start", "開    始"}},
      {1941, {"停    止", "Stop", "停    止"}},
      {1943, {"暂    停", "Pause", "暫    停"}},
      {1942, {"继    续", "Continue", "繼    續"}},
      {1033, {"重复加工", "Repeat", "重複加工"}},
      {1001, {"开始加工", "Cut selected", "開始加工"}},
      {1009, {"中止加工", "Abort", "中止加工"}},
      {1013, {"停止加工", "Stop cutting", "停止加工"}},
      {1038, {"回    零", "Return home", "回    零"}},
      {1025, {"移到零点", "Move zero", "移到零點"}},
      {1036, {"到定位点", "Move locator", "到定位點"}},
      {1043, {"设置零点", "Set zero", "設定零點"}},
      {1757, {"以相机参照设零点", "Set ccd to zero", "以相機參照設零點"}},
      {1464, {"下    料", "Unload", "下    料"}},
      {1848, {"数量清零", "Reset count", "數量清零"}},
      {1728, {"加工数量：", "Count:", "加工數量："}},
      {1859, {"开红光", "Red light", "開紅光"}},
      {1526, {"切割时不自动定位", "Cut isnot locator", "切割時不自動定位"}},
      {1869, {"全部加工", "All Process", "全部加工"}},
      {1937, {"启用自动化", "Use auto", "啟用自動化"}},
      {1377, {"密码", "Passward", "密碼"}},
      {2061, {"获  取", "Cur pos", "獲  取"}},
      {2062, {"移  动", "Move", "移  動"}},
      {1002, {"添  加", "Add", "新  增"}},
      {1021, {"识  别", "Recog", "識  別"}},
      {1024, {"应  用", "Apply", "應  用"}},
      {1031, {"重  置", "Reset", "重  置"}},
      {1026, {"第一个", "First", "第一個"}},
      {1032, {"前一个", "Up", "前一個"}},
      {1027, {"后一个", "Down", "後一個"}},
      {1029, {"最后一个", "Last", "最後一個"}},
      {1003, {"自动定位", "Auto locator", "自動定位"}},
      {1527, {"启用局部定位", "Local localization", "啟用區域性定位"}},
      {1541, {"启用全局定位", "Global localization", "啟用全域性定位"}},
      {1542, {"定位点绑定模板", "Bind mode", "定位點繫結模板"}},
      {1326, {"首点平移", "First point shift", "首點平移"}},
      {1328, {"涨缩变换", "Expansion", "漲縮變換"}},
      {1376, {"显示相机", "Show camera", "顯示相機"}},
      {1046, {"全选", "All", "全選"}},
      {1054, {"全清", "None", "全清"}},
      {1048, {"添加", "Add selection", "新增"}},
      {1052, {"去除", "Remove selection", "去除"}},
      {1092, {"Y+", "Y+", "Y+"}},
      {1121, {"Y-", "Y-", "Y-"}},
      {1114, {"X-", "X-", "X-"}},
      {1079, {"X+", "X+", "X+"}},
      {1479, {"停XY", "Stop XY", "停XY"}},
      {1102, {"Z+", "Z+", "Z+"}},
      {1123, {"Z-", "Z-", "Z-"}},
      {1482, {"停Z", "Stop Z", "停Z"}},
      {1125, {"C+", "C+", "C+"}},
      {1108, {"C-", "C-", "C-"}},
      {1841, {"连续移动", "Continue", "連續移動"}},
      {1487, {"激光器温度:", "Laser temperature:", "雷射器溫度:"}},
      {1493, {"平台1", "platform1", "平台1"}},
      {1494, {"平台2", "platform2", "平台2"}},
      {1109, {"吸附", "Vacuum", "吸附"}},
  };
  const auto it = labels.find(id);
  // An unknown id yields an empty string rather than null, so the result can be turned into a
  // string without a check. For a known one such as 1033, language 0 passes both tests below and
  // gives "Repeat".
  if (it == labels.end()) return "";
  if (language == 1) return it->second.simplified;
  if (language == 2) return it->second.traditional;
  return it->second.english;
}

// Kept as text so that "0.10" can be shown as written. The panel's test expects the sixth entry,
// index 5 and "1", at start, so a step inserted before it affects that expectation.
const std::vector<const char*>& JogSteps() {
  static const std::vector<const char*> steps = {"0.001", "0.01", "0.05", "0.10", "0.2", "1",
                                                 "2",     "5",    "10",   "20",   "50",  "100"};
  return steps;
}

}  // namespace process_panel
