/*
 * Looks up production-run texts first in its own table, then in process_text, which in turn falls
 * back to the shared string table. The language chosen at the start is passed along the whole
 * chain. ShowBox is separate from the lookup: it packs a finished text into a prompt and returns
 * the service's answer.
 */
#include "app/process/production_texts.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "app/process/process_texts.h"
#include "app/res/string_table.h"

namespace production_text {
namespace {

// English comes before traditional here, unlike in TProcessString, and the compiler cannot detect
// a swap.
struct TProductionString {
  int id;
  const char* simplified;
  const char* english;
  const char* traditional;
};

// Sorted by id.
constexpr TProductionString kProductionStrings[] = {
    {32803, "保存成功", "Save successfully!", "儲存成功"},
    {32938, "阵列加工失败！", "Array processing failed!", "陣列加工失敗！"},
    {32939, "无法开始阵列加工！", "Array processing cannot start!", "無法開始陣列加工！"},
    {32940, "阵列加工操作被中止！", "Array processing was aborted!", "陣列加工操作被中止！"},
    {33023, "阵列(%d X %d)：正在加工(%d,%d)...", "Array(%d X %d): processing (%d,%d)...", "陣列(%d X %d)：正在加工(%d,%d)..."},
    {33079, "应用参数", "Application parameters", "應用引數"},
    {33081, "阵列加工开始", "Array processing started", "陣列加工開始"},
    {33083, "密码错误不能修改相关参数", "Password error, cannot modify related parameters", "密碼錯誤不能修改相關引數"},
    {33137, "正在加工不能关闭窗口，关窗口前请先中止加工！",
     "Processing is running and the window cannot close. Stop the processing first!", "正在加工不能關閉視窗，關視窗前請先中止加工！"},
    {33138, "阵列加工终止", "Array processing stopped", "陣列加工終止"},
    {33139, "开始阵列加工....", "Array processing begins....", "開始陣列加工...."},
    {33140, "阵列加工完成", "Array processing finished", "陣列加工完成"},
    {33141, "点击是(Y)则继续识别，点击否(N)就跳过此块继续加工",
     "Yes: recognise again; No: skip this block and go on", "點選是(Y)則繼續識別，點選否(N)就跳過此塊繼續加工"},
    {33142, "线程启动失败", "Thread start failed", "執行緒啟動失敗"},
    {57345, "就绪", "Ready", "就緒"},
};

}  // namespace

std::string Text(int id, int language) {
  const auto* end = std::end(kProductionStrings);
  // Needs ascending ids. For 33080 the search stops at 33081, so the process texts supply the
  // answer.
  const auto* it = std::lower_bound(std::begin(kProductionStrings), end, id,
                                    [](const TProductionString& e, int key) { return e.id < key; });
  // A row here wins over one with the same id there: 33083 is in both tables and is answered from
  // this one.
  if (it == end || it->id != id) return process_text::Text(id, language);
  return language == 1 ? it->simplified : language == 2 ? it->traditional : it->english;
}

std::string Text(int id) { return Text(id, res::InterfaceLanguage()); }

int ShowBox(IPromptService* prompts, const std::string& text, IPromptService::EIcon icon, int timeoutMs,
            const std::string& caption, IPromptService::EButtons buttons) {
  // Without a service nothing is shown and the answer is 0, which callers must not take for a
  // button pressed.
  if (!prompts) return 0;
  IPromptService::TPrompt prompt;
  prompt.text = text;
  prompt.caption = caption;
  prompt.icon = icon;
  prompt.buttons = buttons;
  prompt.timeoutMs = timeoutMs;
  return prompts->Ask(prompt);
}

// Lists this table's rows only; ids answered by the process texts, such as 33080, are not
// included.
std::vector<int> Ids() {
  std::vector<int> ids;
  for (const auto& t : kProductionStrings) ids.push_back(t.id);
  return ids;
}

}  // namespace production_text
