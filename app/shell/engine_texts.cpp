/*
 * Swaps a fixed set of the engine's command prompts and menu texts for Chinese ones, and puts the
 * engine's own back when another language is chosen. One constant table drives it:
 * ApplyEngineTexts walks the rows and writes to the engine's string table, while
 * EngineChineseTexts copies the same rows out for callers. The first Chinese call saves each
 * engine text before replacing it, and the saved texts stay for the life of the process, so later
 * calls can switch languages in either direction.
 */
#include "app/shell/engine_texts.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/res/string_table.h"
#include "engine/api/vextral64.h"
#include "platform/core/text.h"

namespace shell {
namespace {

struct EngineText {
  const char* key;
  const char* simplified;
  const char* traditional;
};

// The keys of the commands the ribbon and the drawing toolbar start (measure, line,
// rectangle, circle, arc, ellipse, polyline, spline, offset). Coordinate formats
// (%s) stay where the English has them.
constexpr EngineText kTexts[] = {
    {"CMD_DIST", "测量距离", "測量距離"},
    {"DIST_MENU_BREAK", "断开", "斷開"},
    {"DIST_MENU_UNDO", "撤销", "撤銷"},
    {"DIST_MENU_CLEAR", "清除", "清除"},
    {"DIST_MENU_SERIAL", "连续测量", "連續測量"},
    {"DIST_MENU_SEPARATE", "单段测量", "單段測量"},
    {"DIST_MENU_SNAP", "正交", "正交"},
    {"DIST_MENU_EXIT", "退出", "退出"},
    {"DIST_MENU_EXITCLR", "退出并清除", "退出並清除"},
    {"CMD_MENU_EXIT", "退出", "退出"},
    {"POINT_0", "起点", "起點"},
    {"CMD_LINE", "直线", "直線"},
    {"LINE_MENU_SERIAL", "连续", "連續"},
    {"LINE_MENU_SEPARATE", "单段", "單段"},
    {"CMD_RECT", "矩形", "矩形"},
    {"RECT_MODE_2P", "两点", "兩點"},
    {"RECT_MODE_3P", "三点", "三點"},
    {"RECT_MODE_CSA", "中心、尺寸、角度", "中心、尺寸、角度"},
    {"RECT_MENU_HEIGHT", "高度", "高度"},
    {"RECT_MENU_DIMS", "尺寸", "尺寸"},
    {"RECT_MENU_FILLET", "圆角", "圓角"},
    {"RECT_MENU_CHAMFER", "倒角", "倒角"},
    {"CMD_CIRCLE", "圆", "圓"},
    {"CIRCLE_1P", "指定圆上第一点：", "指定圓上第一點："},
    {"CIRCLE_CENTER", "指定圆心 <%s>：", "指定圓心 <%s>："},
    {"CIRCLE_MENU_2P", "两点", "兩點"},
    {"CIRCLE_MENU_3P", "三点", "三點"},
    {"CIRCLE_MENU_CR", "圆心、半径", "圓心、半徑"},
    {"CIRCLE_MODE", "当前方式：", "當前方式："},
    {"CMD_ARC", "圆弧", "圓弧"},
    {"ARC_MENU_CONT", "继续", "繼續"},
    {"ARC_MENU_CSE", "圆心、起点、终点", "圓心、起點、終點"},
    {"ARC_MENU_SEC", "起点、终点、圆心", "起點、終點、圓心"},
    {"ARC_MENU_SED", "起点、终点、方向", "起點、終點、方向"},
    {"ARC_MENU_SEI", "起点、终点、第二点", "起點、終點、第二點"},
    {"ARC_MENU_SIE", "起点、第二点、终点", "起點、第二點、終點"},
    {"CMD_ELLIPSE", "椭圆", "橢圓"},
    {"ELL_MENU_AX", "轴、端点", "軸、端點"},
    {"ELL_MENU_CEN", "中心", "中心"},
    {"ELL_MENU_RECT", "按矩形", "按矩形"},
    {"CMD_PLINE", "多段线", "多段線"},
    {"PLINE_ASKDEL", "确定删除该多段线吗？", "確定刪除該多段線嗎？"},
    {"PLINE_ERRFILE", "无法读取坐标文件", "無法讀取座標檔案"},
    {"PLINE_MENU_ARC", "圆弧", "圓弧"},
    {"PLINE_MENU_CLOSE", "闭合", "閉合"},
    {"PLINE_MENU_CONT", "继续", "繼續"},
    {"PLINE_MENU_ENTER", "完成", "完成"},
    {"PLINE_MENU_FILE", "从文件读取", "從檔案讀取"},
    {"PLINE_MENU_LINE", "直线", "直線"},
    {"PLINE_MENU_UNDO", "撤销顶点", "撤銷頂點"},
    {"CMD_SPLINE", "样条曲线", "樣條曲線"},
    {"CMD_OFFSET", "偏移", "偏移"},
    {"OFFSET_DIST_PROMPT", "指定偏移距离", "指定偏移距離"},
    {"OFFSET_MENU_DIST", "输入距离...", "輸入距離..."},
    {"OFFSET_MENU_INPUT", "输入坐标...", "輸入座標..."},
    {"OFFSET_MENU_MULTI", "多次", "多次"},
    {"OFFSET_MODE_DIST", "距离", "距離"},
    {"OFFSET_MODE_POINT", "通过点", "通過點"},
    {"OFFSET_POINT", "指定通过点", "指定通過點"},
    {"OFFSET_SELOBJ", "选择要偏移的对象", "選擇要偏移的物件"},
    {"OFFSET_SIDE", "指定要偏移的一侧上的点", "指定要偏移的一側上的點"},
};

}  // namespace

int ApplyEngineTexts(int language) {
  // The engine's own texts, as first found: a later English start in the same process
  // (the engine stays initialised) gets them back.
  static std::mutex lock;
  static std::map<std::u16string, std::u16string> engineTexts;
  // Held for the whole walk, so two callers can neither touch the map at once nor leave the engine
  // with a mixture of two languages.
  std::lock_guard<std::mutex> guard(lock);
  const bool chinese = language == 1 || language == 2;
  int set = 0;
  for (const EngineText& t : kTexts) {
    const std::u16string key = platform::Utf8ToUtf16Lossy(t.key);
    auto kept = engineTexts.find(key);
    if (kept == engineTexts.end()) {
      // No text was replaced under this key yet, so there is nothing to restore. A first call with
      // language 0 skips each row this way and returns 0.
      if (!chinese) continue;
      // The read has to come before the set below, or the Chinese text would be saved as the
      // engine's. On a later change from 1 to 2 the key is already kept, so the simplified text is
      // not saved over it.
      kept = engineTexts.emplace(key, gxStrGet(key.c_str())).first;
    }
    const std::u16string text =
        chinese ? platform::Utf8ToUtf16Lossy(res::SelectLangText(language, t.simplified, "", t.traditional)) : kept->second;
    // Keys without a built-in text (the rectangle menu's) are added.
    if (gxStrSet(key.c_str(), text.c_str()) == 1 || gxStrAdd(key.c_str(), text.c_str()) == 1) ++set;
  }
  return set;
}

std::vector<TEngineChineseText> EngineChineseTexts() {
  std::vector<TEngineChineseText> texts;
  // The copied pointers refer to string literals and stay valid after the vector is gone.
  for (const EngineText& t : kTexts) texts.push_back({t.key, t.simplified, t.traditional});
  return texts;
}

}  // namespace shell
