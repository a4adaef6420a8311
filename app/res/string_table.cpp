/*
 * Turns a string id into text by a binary search in a constant table whose order is checked while
 * compiling. The language comes from two values: an atomic one for the whole program and one per
 * thread, which wins while it is not 0. LoadText(id) asks InterfaceLanguage() for it and hands
 * over to LoadText(id, language), which searches and falls back where a text is missing. The
 * locale reader touches neither value, so its result takes effect only when a caller passes it on.
 * SelectLangText works on its caller's own texts and needs no table.
 */
#include "app/res/string_table.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include "app/res/resource.h"
#include "app/res/string_ids.h"

namespace res {
namespace {

// One row of the table. The pointers refer to string literals, which live as long as the program,
// so a row owns nothing and the table can be a compile-time constant. Rows are filled by position:
// two texts swapped within a row would still compile.
struct TStringEntry {
  int id;
  const char* simplified;
  const char* traditional;
  const char* english;  // nullptr: none (falls back to the id)
};

// Sorted by id; each area adds its block in order.
constexpr TStringEntry kStrings[] = {
    // ---- Production records, users and rights, logs ---------------------------
    {IDS_CUT_ORDER_LEFT_UP_RIGHT, "左上到右", "左上到右", "left up to right"},  // shell
    {IDS_RESTART_TO_APPLY, "软件需要重启才能生效！", "軟體需要重啟才能生效！", "The software needs to be restarted to take effect!"},  // frame
    {IDS_OUTPUT_CAPTION, "输出", "輸出", "Output"},
    {IDS_OUTPUT_LOG_TAB, "日志", "日誌", "Log"},
    {IDS_SAVE_SUCCESS, "保存成功", "儲存成功", "Save successfully!"},
    {IDS_PROMPT_CAPTION, "提示", "提示", "Prompt"},
    {IDS_ERROR_CAPTION, "错误", "錯誤", "Error"},  // frame
    {IDS_MOTION_ALARM_ABORT, "检测到运动系统发生错误，已关闭激光并中止切割！", "檢測到運動系統發生錯誤，已關閉雷射並中止切割！",
     "Motion alarm found,abort cutting!"},  // frame
    {IDS_CUT_START_TIME, "开始时间", "開始時間", "StartTime"},
    {IDS_CUT_END_TIME, "结束时间", "結束時間", "EndTime"},
    {IDS_CUT_FILE_NAME, "文件名", "檔名", "Filename"},
    {IDS_CUT_RUNTIME, "切割时间", "切割時間", "Runtime"},
    {IDS_CUT_DRILLS, "钻孔数", "鑽孔數", "Drills"},
    {IDS_CUT_MIN_START, "最小开始时间", "最小開始時間", "Min_StartTime"},
    {IDS_CUT_MAX_END, "最大结束时间", "最大結束時間", "Max_EndTime"},
    {IDS_CUT_SUM_RUNTIME, "切割时间小计", "切割時間小計", "Sum_RunTime"},
    {IDS_CUT_SUM_DRILLS, "钻孔数小计", "鑽孔數小計", "Sum_Drills"},
    {IDS_CUT_COUNT, "文件数", "檔案數", "Count"},
    {IDS_CUT_SUM_RECORDS, "记录总数:", "記錄總數:", "TotalRecords"},
    {IDS_CUT_SUM_TIME, ",\t\t,\t\t总时间(", ",\t\t,\t\t總時間(", ",\t\t,\t\tTotalTime("},
    {IDS_CUT_SUM_ALL_DRILLS, ",\t\t总孔数:", ",\t\t總孔數:", ",\t\tTotalDrills:"},
    {IDS_CUT_SUM_START, ",\t\t起始时间:", ",\t\t起始時間:", ",\t\tTotalStartTime:"},
    {IDS_CUT_SUM_END, ",\t\t结束时间:", ",\t\t結束時間:", ",\t\tTotalEndTime:"},
    {IDS_START_UNKNOWN_ERROR, "未知错误，无法启动应用程序！", "未知錯誤，無法啟動應用程式！", "Unknown error,program cannot start!"},
    {IDS_ALREADY_RUNNING, "应用程序已启动！", "應用程式已啟動！", "Program has started!"},
    {IDS_LOADING_PARAMETERS, "正在加载参数设置...", "正在載入參數設定...", "Loading parameter settings..."},
    {IDS_OPEN_DEVICE_FAILED, "打开设备失败！", "開啟裝置失敗！", "Open device failed!"},
    {IDS_INIT_DEVICE_FAILED, "初始化设备失败！", "初始化裝置失敗！", "Init device failed!"},
    {IDS_DATABASE_MISSING, "数据文件丢失！", "資料檔案丟失！", "Database file is missing!"},
    {IDS_OPEN_FILE_ERROR, "打开文件失败！", "開啟檔案失敗！", "Open file failed!"},
    {IDS_FILE_NOT_SPLIT, "此文件可能未分块！", "此檔案可能未分塊！", "This file may not be chunked!"},  // shell
    {IDS_PATH_NOT_EXIST, "指定的文件路径不存在！", "指定的檔案路徑不存在！", "Specified file path does not exist!"},
    {IDS_UNKNOWN_ERROR_EXIT, "程序发生未知错误，即将退出！", "程式發生未知錯誤，即將退出！",
     "Program has unknown error,and will exit! "},  // shell
    {IDS_SYMBOLS_INIT_FAILED, "初始化符号库失败！", "初始化符號庫失敗！", "Symbol library failed to initialize!"},  // shell
    {IDS_JOB_NOTHING_TO_SPLIT, "请选择将要分块的对象！", "請選擇將要分塊的對象！", "Please select drills for splitting block!"},
    {IDS_JOB_MODULE_COLOUR_REFUSED, "不允许设置为当前颜色，请重新设置模块颜色！", "不允許設定為當前顏色，請重新設定模組顏色！",
     "Current color not support. Please set a new module color!"},
    {IDS_ENTER_LOCATE_MODULE_MENU, "进入定位模块模式\tShift+E", "進入定位模組模式\tShift+E", "Enter locate module\tShift+E"},
    {IDS_EXIT_LOCATE_MODULE_MENU, "退出定位模块模式\tShift+E", "退出定位模組模式\tShift+E", "Exit locate module\tShift+E"},
    {IDS_LOG_HAPPEN_TIME, "产生时间", "產生時間", "Happen time"},
    {IDS_LOG_INFO_TYPE, "信息类型", "資訊型別", "Info stype"},
    {IDS_LOG_INFO_LEVEL, "信息级别", "資訊級別", "Info level"},
    {IDS_QR_CODE, "二维码", "二維碼", "QR code"},
    {IDS_WRONG_PASSWORD, "密码错误不能修改相关参数", "密碼錯誤不能修改相關引數",
     "Password error, cannot modify related parameters"},
    {IDS_NO_PERMISSION, "当前用户没有操作权限", "當前使用者沒有操作許可權",
     "The current user has no operation permission"},
    {IDS_CHINESE_PROGRAM_DIR, "软件目录为中文目录，请修改成英文目录", "軟體目錄為中文目錄，請修改成英文目錄",
     "The software directory is Chinese. Please modify it to English directory"},
    {IDS_SOFTWARE_OPEN_DONE, "软件打开完成", "軟體開啟完成", "Software open complete"},
    {IDS_PROCESSING_BUSY, "加工正在运行中不可操作", "加工正在執行中不可操作", "The processing is in operation and cannot be operated"},
    {IDS_TOTAL_LENGTH, "总长度:%.2fmm", "總長度:%.2fmm", "Lenght:%.2fmm"},
    // Block processing orders (shell), in the order of the splitting dialog's list.
    {IDS_FRAME_PARAM_DUAL_PLATFORM, "双平台参数", "雙平台參數", "Dual platform parameter"},  // frame
    {IDS_FRAME_PARAM_AUTOMATION, "自动化参数", "自動化參數", "Auto parameter"},  // frame
    {IDS_CUT_ORDER_LEFT_BOTTOM_RIGHT, "左下到右", "左下到右", "Left bottom to right"},
    {IDS_CUT_ORDER_LEFT_BOTTOM_UP, "左下到上", "左下到上", "Left bottom to up"},
    {IDS_CUT_ORDER_LEFT_UP_BOTTOM, "左上到下", "左上到下", "Left up to bottom"},
    {IDS_CUT_ORDER_RIGHT_BOTTOM_LEFT, "右下到左", "右下到左", "Right bottom to left"},
    {IDS_CUT_ORDER_DEFAULT, "默认", "預設", "Default"},
    {IDS_JOB_UNMARK_SELECTION, "从已选择孔列表中去掉当前选中的孔", "從已選擇孔列表中去掉當前選中的孔",
     "Remove the selected drills from the drills to cut"},
    {IDS_JOB_MARK_ALL, "选择全部", "選擇全部", "Select all"},
    {IDS_JOB_MARK_NONE, "所有孔都不选", "所有孔都不選", "Select no drill"},
    {IDS_SAVE_FILE, "保存文件", "儲存檔案", "Save file"},
    {IDS_AXES_NOT_HOMED, "有轴没有回零，是否立即回零！", "有軸沒有回零，是否立即回零！",
     "If there is an axis that does not return to zero, do you want to return to zero immediately"},  // frame
    {IDS_LAYER_PARA_GLOBAL_TAB, "全局参数", "全域參數", "Global parameters"},  // shell
    {IDS_LAYER_PARA_LAYER_TAB, "图层%d", "圖層%d", "Layer%d"},  // shell
    {IDS_CONFIRM_CLEAR_RECORDS, "确认是否所有记录清零!", "確認是否所有記錄清零！",
     "Confirm whether all records are cleared"},
    {IDS_JOB_TO_MARK_LAYER, "所选孔设置成Mark层孔", "所選孔設定成Mark層孔", "The selected dills are set as mark layer dills"},
    {IDS_JOB_TO_LAYER_N, "所选孔设置成第%d层孔", "所選孔設定成第%d層孔", "The selected dills are set as %d layer dills"},
    {IDS_JOB_DATA_OFFSET_MOVED, "X平移:%.4f,Y平移:%.4f", "X平移:%.4f,Y平移:%.4f", "X move:%.4f,Y move:%.4f"},
    {IDS_JOB_BLOCK_COUNT, "分块数量:%d", "分塊數量:%d", "Block count:%d"},
    {IDS_LOGIN_NO_USER_ROW, "用户名或密码不对!", "使用者名稱或密碼不對!", "Wrong user name or password!"},
    {IDS_LOGIN_WRONG_PASSWORD, "密码错误", "密碼錯誤", "Wrong password"},
    {IDS_LOGIN_EMPTY_USER, "用户名和密码不能为空", "使用者名稱和密碼不能為空",
     "User name and password cannot be empty!"},
    {IDS_LOGIN_PASSWORDS_DIFFER, "两次输入密码不同！", "兩次輸入密碼不同！", "The two input passwords are different!"},
    {IDS_LOGIN_CANNOT_MODIFY, "不能修改用户名和密码!", "不能修改使用者名稱和密碼!",
     "Cannot modify user name and password!"},
    {IDS_NO_FILE_NAME, "没有指定文件名!", "沒有指定檔名!", "No file name specified!"},
    {IDS_OPEN_FILE_FAILED, "打开文件失败", "開啟檔案失敗", "Fail to open file"},
    {IDS_JOB_NO_SPLIT_CONTOURS, "不存在分块孔", "不存在分塊孔", "There is no block drill"},
    {IDS_JOB_SPLIT_FAILED, "分块失败！", "分塊失敗！", "Splitting into blocks failed!"},
    {IDS_DATA_CHECK_PROBLEM, "数据检查结果：数据有问题，请处理", "資料檢查結果：資料有問題，請處理",
     "Data check result: data is in trouble, please handle"},
    {IDS_MANUAL_SPLIT_ALREADY_IN_BLOCK, "选择孔有已经分块", "選擇孔有已經分塊", "Some of the selected drills have been blocked"},
    {IDS_MANUAL_SPLIT_TOO_LARGE, "选择孔范围大于块范围不能分块", "選擇孔範圍大於塊範圍不能分塊",
     "The selected drill range is larger than the block range and cannot be divided into blocks"},
    {IDS_CONFIRM_EXIT, "软件是否要退出", "軟體是否要退出", "Do you want to exit the software?"},  // frame
    {IDS_JOB_NO_SELECTION, "没有选择的孔，操作无效！", "沒有選擇的孔，操作無效！", "No selected drill, invalid operation"},
    {IDS_JOB_ORIGIN_TOP_LEFT, "设置数据零点在左上角", "設定資料零點在左上角", "Set the data origin at the top left"},
    {IDS_JOB_ORIGIN_TOP_RIGHT, "设置数据零点在右上角", "設定資料零點在右上角", "Set the data origin at the top right"},
    {IDS_JOB_ORIGIN_BOTTOM_LEFT, "设置数据零点在左下角", "設定資料零點在左下角", "Set the data origin at the bottom left"},
    {IDS_JOB_ORIGIN_BOTTOM_RIGHT, "设置数据零点在右下角", "設定資料零點在右下角", "Set the data origin at the bottom right"},
    {IDS_JOB_ORIGIN_CENTRE, "设置数据零点在中间", "設定資料零點在中間", "Set the data origin at the centre"},
    {IDS_JOB_MIRROR_X, "数据X方向镜像", "資料X方向鏡像", "Mirror the data in X"},
    {IDS_JOB_ROTATION, "数据旋转%d度", "資料旋轉%d度", "Rotation %d°"},
    {IDS_JOB_INVALID_ANGLE, "无效的角度值，请确保角度值在0-360之间", "無效的角度值，請確保角度值在0-360之間",
     "Invalid angle value, please make sure the angle value is between 0-360"},
    {IDS_JOB_ENTER_MODULE_MODE, "进入定位模块模式", "進入定位模組模式", "Enter locate module"},
    {IDS_JOB_EXIT_MODULE_MODE, "退出定位模块模式", "退出定位模組模式", "Exit locate module"},
    {IDS_MOVE_CAMERA_HERE, "移动到相机位置 (%.3f,%.3f)", "移動到相機位置 (%.3f,%.3f)", "Are you sure move CCD on (%.3f,%.3f) "},
    {IDS_CAMERA_TO_SCANNER, "从相机中心移到振镜中心", "從相機中心移到振鏡中心", "Move the camera center to the galvanometer center"},
    {IDS_SCANNER_TO_CAMERA, "从振镜中心移到相机中心", "從振鏡中心移到相機中心", "Move the galvanometer center to the camera center"},
    {IDS_JOB_SHOW, "显示", "顯示", "Show"},
    {IDS_JOB_HIDE, "隐藏", "隱藏", "Hide"},
    {IDS_NO_DRAWING_IN_BLOCK_MODE, "处在块模式下不能画孔", "處在塊模式下不能畫孔", "Cannot draw drill in block mode"},
    {IDS_PLATFORM1_LOADED, "平台1上料完成", "平台1上料完成", "Loading of platform 1 completed"},  // frame
    {IDS_PLATFORM2_LOADED, "平台2上料完成", "平台2上料完成", "Loading of platform 2 completed"},  // frame
    {IDS_CURTAIN_BLOCKS_START, "检测到平台%d有光栅信号，不能启动加工", "檢測到平台%d有光柵訊號，不能啟動加工",
     "The grating signal of platform %d is detected and the processing cannot be started"},  // frame
    {IDS_LAYER_SET_NAME_EXISTS, "切割参数名称已存在", "切割參數名稱已存在", "Cutting parameter name already exists"},
    {IDS_LAYER_OFF_DELAY_NEGATIVE, "关激光延时不能为负数，将被改为0！", "關雷射延時不能為負數，將被改為0！",
     "Light off delay cannot be negative, it will be changed to 0!"},
    {IDS_SHUTTING_DOWN, "正在关闭软件,释放资源", "正在關閉軟體,釋放資源", "Shutting down software, releasing resources"},  // frame
    {IDS_LAYER_SET_LOADED_LOG, "加载配置参数", "載入配置參數", "Load configuration parameters"},
    {IDS_LAYER_SET_EXPORTED_LOG, "导出配置参数", "匯出配置參數", "Export configuration parameters"},
    {IDS_LAYER_PARA_SAVED_LOG, "保存全局和图层参数", "儲存全域和圖層參數", "Save global and layer parameters"},
    {IDS_LAYER_SET_ADDED_LOG, "添加配置参数", "新增配置參數", "Add configuration parameters"},
    {IDS_LAYER_SET_DELETED_LOG, "删除配置参数", "刪除配置參數", "Delete configuration parameters"},
    {IDS_OPTIMIZE_CHECKING_DATA, "正在检查数据...", "正在檢查資料...", "Checking data..."},  // editing
    {IDS_PLC_ALARM_PAUSE, "PLC报警，暂停加工", "PLC報警，暫停加工", "PLC alarm pause process"},  // frame
    {IDS_VACUUM_ALARM_PAUSE, "吸附不到位报警,暂停加工", "吸附不到位報警,暫停加工",
     "If the adsorption is not in place, the alarm will be given and the processing will be suspended"},  // frame
    {IDS_AIR_ALARM_PAUSE, "气压报警,暂停加工", "氣壓報警,暫停加工", "Air pressure alarm, pause processing"},  // frame
    {IDS_LASER_ALARM_PAUSE, "激光器报警，暂停加工", "雷射器報警，暫停加工", "Laser alarm, pause processing"},  // frame
    {IDS_PLATFORM2_CURTAIN, "平台2光栅有信号", "平台2光柵有訊號", "Platform 2 grating has signal"},  // frame
    {IDS_PLATFORM1_CURTAIN, "平台1有光栅信号", "平台1有光柵訊號", "Platform 1 grating has signal"},  // frame
    {IDS_SAFETY_DOOR_PAUSE, "安全门已经打开，暂停加工", "安全門已經打開，暫停加工", "Safety door alarm, stop processing"},  // frame
    {IDS_OPTIMIZE_REMOVING_REPEAT_LINE, "正在删除重复线", "正在刪除重複線", "Removing repeat line"},  // editing
    {IDS_OPTIMIZE_COMBINING_DATA, "正在合并数据", "正在合併資料", "Combining data"},  // editing
    {IDS_LAYER_SET_DELETE_ASK, "点'是(Y)'删除，点'否(N)'取消", "點'是(Y)'刪除，點'否(N)'取消", "Click Yes to delete and no to cancel"},
    {IDS_LAYER_SET_SWITCH_ASK, "点'是(Y)'切换配置参数，点'否(N)'取消操作", "點'是(Y)'切換配置參數，點'否(N)'取消操作", "Click 'Yes (y)' to switch configuration parameters, and click 'no (n)' to cancel the operation"},
    {IDS_CUT_ORDER_RIGHT_BOTTOM_UP, "右下到上", "右下到上", "Right bottom to up"},  // shell
    {IDS_CUT_ORDER_RIGHT_UP_BOTTOM, "右上到下", "右上到下", "Right up to bottom"},  // shell
    {IDS_CUT_ORDER_RIGHT_UP_LEFT, "右上到左", "右上到左", "Right up to left"},  // shell
};

// LoadText searches by halving, so a row out of place could hide ids that are in the table; here
// that becomes a compile error. is_sorted accepts equal neighbours, so two rows with the same id
// would pass, and lower_bound would then find the first of them.
static_assert(std::is_sorted(std::begin(kStrings), std::end(kStrings),
                             [](const TStringEntry& a, const TStringEntry& b) { return a.id < b.id; }),
              "the string table must stay sorted by id");

// Holds 1, simplified Chinese, until SetInterfaceLanguage stores another value. It is atomic
// because worker threads may load texts while another thread changes it.
std::atomic<int> g_language{1};

}  // namespace

namespace {
// A worker thread may speak its own language (0: the program's).
thread_local int t_threadLanguage = 0;
}  // namespace

// Stores the value without a range check, as LoadText takes any number but 1 and 2 for English.
// Strings loaded earlier are copies and keep their old language, so they have to be loaded again
// to change.
void SetInterfaceLanguage(int language) { g_language.store(language); }
// A worker has to call this itself: a call from the thread that starts it would set the starting
// thread's language instead.
void SetThreadInterfaceLanguage(int language) { t_threadLanguage = language; }
// A thread value of 0 means that the thread has none, so English for one thread has to be set as 3
// or another number outside 0 to 2. With the program on 1, a thread set to 3 gets 3, and once set
// back to 0 it gets 1 again.
int InterfaceLanguage() { return t_threadLanguage != 0 ? t_threadLanguage : g_language.load(); }

// Takes the first variable that has a value and classifies it by its prefix, then by markers
// inside it. With LC_ALL unset, LC_MESSAGES as zh_TW.UTF-8 and LANG as zh_CN.UTF-8, the loop stops
// at LC_MESSAGES and the result is 2.
int SystemLanguage() {
  const char* locale = nullptr;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    locale = std::getenv(name);
    // An empty variable counts as unset, so the search goes on past it. If none has a value,
    // locale keeps what the last lookup gave, null or an empty string, and the next test must cope
    // with both.
    if (locale && *locale) break;
  }
  // The null test has to come before strncmp, which must not be given a null pointer. Two
  // characters are compared, so zh_CN, zh_SG.UTF-8 and a bare zh all pass, while an empty string
  // or C differs at once and gives 3.
  if (!locale || std::strncmp(locale, "zh", 2) != 0) return 3;
  const std::string_view l(locale);
  // The markers may stand anywhere in the name, because an encoding can follow them: zh_HK and
  // zh_MO.UTF-8 both give 2. The search is case-sensitive, and a name with none of them, such as
  // zh_SG.UTF-8, falls through to 1.
  for (const char* traditional : {"_TW", "_HK", "_MO", "Hant"})
    if (l.find(traditional) != std::string_view::npos) return 2;
  return 1;
}

// Picks the row first, then the column, and returns a string of its own for whatever id it gets,
// so callers need no failure path and a bare number on screen points to the missing entry. With
// the language as a parameter, a caller can read one language without touching the shared setting.
std::string LoadText(int id, int language) {
  // lower_bound gives the first row whose id is not less than the one asked for, which need not be
  // the same id: 33307 lies between the rows 33306 and 33312 and stops at 33312.
  auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                             [](const TStringEntry& e, int key) { return e.id < key; });
  // The end test must come first, since an id above the last row leaves nothing to dereference.
  // The id test then catches the gaps, so 33307 is answered with its own digits and not with the
  // text of 33312.
  if (it == std::end(kStrings) || it->id != id) return std::to_string(id);
  const char* text = language == 1 ? it->simplified : language == 2 ? it->traditional : it->english;
  // This changes only a missing Chinese text; for English the pointer already is this column. The
  // null test after it has to stay before the last return, because a std::string must not be built
  // from a null pointer.
  if (text == nullptr) text = it->english;
  if (text == nullptr) return std::to_string(id);
  return text;
}

// Asks for the language at each call, so a changed setting shows in the next text loaded.
std::string LoadText(int id) { return LoadText(id, InterfaceLanguage()); }

// Copies the ids in table order, which the check above keeps ascending. The list is built anew at
// each call and belongs to the caller.
std::vector<int> StringTableIds() {
  std::vector<int> ids;
  for (const TStringEntry& e : kStrings) ids.push_back(e.id);
  return ids;
}

// Takes English before traditional, unlike a table row, so texts copied from a row have to change
// places. It returns the very pointer it was given: a null text gets no fallback, and the text
// must outlive the use of the result.
const char* SelectLangText(int language, const char* simplified, const char* english, const char* traditional) {
  if (language == 1) return simplified;
  if (language == 2) return traditional;
  return english;
}

}  // namespace res
