/*
 * Turns a numeric text id and a language number into the message shown to the operator.
 * ExecutorText searches a constant table for the id and leaves the choice of column to
 * SelectLangText, which also serves the two Fly2D functions whose texts have no id. An unknown
 * language falls back to English and an unknown id to its own digits, so a lookup gives some text
 * instead of failing. The functions keep no state, so they need no set-up and no order of calls.
 */
#include "app/executor/executor_texts.h"

#include <string>

namespace {

// One row of the table. The initializers in kTexts are positional, so the field order must stay
// simplified, traditional, English.
struct TText {
    int id;
    const char* simplified;
    const char* traditional;
    const char* english;
};

// Rows need no sorting, because the lookup compares ids one by one; the first match would win, so
// ids must stay unique. Some texts are printf formats: their placeholders must keep the same
// number, type and order in all three languages, since the caller passes the same arguments
// whatever the language.
constexpr TText kTexts[] = {
    {32818, "提示", "提示", "Prompt"},
    {33068, "运动控制器初始化失败", "運動控制器初始化失敗", "Mcc init failed"},
    {33069, "振镜初始化失败", "振鏡初始化失敗", "Scaner init failed"},
    {33070, "激光器初始化失败", "鐳射器初始化失敗", "Laser init failed"},
    {33071, "图像识别初始化失败", "影象識別初始化失敗", "Init image recognition failed"},
    {32975, "正在打开运动控制器...", "正在開啟運動控制器...", "Opening motion controller..."},
    {32976, "正在打开振镜...", "正在開啟振鏡...", "Opening scanner..."},
    {32977, "正在打开激光器...", "正在開啟鐳射器...", "Opening laser..."},
    {32978, "正在打开相机...", "正在開啟相機...", "Opening CCD..."},
    {32971, "正在打开伺服电源...", "正在開啟伺服電源...", "Opening all servo..."},
    {32832, "打开运动控制器失败！", "開啟運動控制器失敗！", "Open motion controller failed!"},
    {32836, "打开振镜失败！", "開啟振鏡失敗！", "Open scanner failed!"},
    {32834, "打开激光器失败！", "開啟鐳射器失敗！", "Open UV laser failed!"},
    {33072, "相机打开失败", "相機開啟失敗", "Open ccd failed"},
    {33073, "连接运动控制器失败，请检查网卡是否正确,IP是否设置正确",
     "連線運動控制器失敗，請檢查網絡卡是否正確，ip是否設定正確",
     "Failed to connect the motion controller. Please check whether the network card is correct and whether the IP "
     "is set correctly."},
    {33074, "振镜打开失败，请检查振镜校正文件路径是否正确", "振鏡開啟失敗，請檢查振鏡校正檔案路徑是否正確",
     "Failed to open galvanometer. Please check whether the path of galvanometer correction file is correct."},
    {33075, "激光器打开失败，请检查端口，波特率，串口注册，配置HwConf情况",
     "鐳射器開啟失敗，請檢查埠，波特率，串列埠註冊，配置HwConf情況",
     "Failed to open the laser. Please check the port, baud rate, serial port registration and hwconf "
     "configuration."},
    {33076, "相机打开失败，检查驱动安装情况，CCD类型，像素点是否正确", "相機開啟失敗，檢查驅動安裝情況，CCD型別，畫素點是否正確",
     "If the camera fails to open, check whether the driver installation, CCD type and pixel are correct."},
    {33077, "有硬件打开失败，请确认处理", "有硬體開啟失敗，請確認處理",
     "Some hardware failed to open, please confirm the processing"},
    {32982, "打开设备失败！", "開啟裝置失敗！", "Open device failed!"},
    {32983, "初始化设备失败！", "初始化裝置失敗！", "Init device failed!"},
    {32862, "激光器温度：%.1f", "雷射器溫度：%.1f", "Laser temperature: %.1f"},
    {32863, "激光器温度：N/A", "雷射器溫度：N/A", "Laser temperature: N/A"},
    {32986, "%s轴初始回零失败：未检测到负极限信号！", "%s軸初始回零失敗：未檢測到負極限訊號！",
     "%s axis initial to zero failed,not has detected negative limit!"},
    {32987, "%s轴初始回零失败：未检测到HOME信号！", "%s軸初始回零失敗：未檢測到HOME訊號！",
     "%s axis initial to zero failed,not has detected home position!"},
    {33272, "初始回零成功完成", "初始回零成功完成", "Return zero completed"},
    {33273, "%d轴回零", "%d軸回零", "%d axis return home"},
    {32988, "回    零", "回    零", "Return home"},
    {32989, "Z轴回零成功！", "Z軸回零成功！", "Z axis returned home!"},
    {32990, "Z轴回零失败！", "Z軸回零失敗！", "Z axis failed to return home!"},
    {33362,
     "Z轴-%d未到达指定位置：\n[绝对]目标位置:%.4f 实际位置:%.4f\n到位偏差:%.4f 设置到位公差：[%.4f] 超时时间：[%d] "
     "ms\nX:[%s]\n  PLIM:[%d] NLIM:[%d] INPOS:[%d] EA:[%d] USE:[%d]\n",
     "Z軸-%d未到達指定位置：\n[絕對]目標位置:%.4f 實際位置:%.4f\n到位偏差:%.4f 設定到位公差：[%.4f] 超時時間：[%d] "
     "ms\nX:[%s]\n  PLIM:[%d] NLIM:[%d] INPOS:[%d] EA:[%d] USE:[%d]\n",
     "Z AXIS %d location was not reached：\n[absolute] target position:%.4f actual position:%.4f\noffset:%.4f "
     "tolerance:[%.4f] time-out:[%d] ms\nX:[%s]\n  PLIM:[%d] NLIM:[%d] INPOS:[%d] EA:[%d] USE:[%d]\n"},
    {33359, "%02d天%02d时%02d分%02d秒", "%02d天%02d時%02d分%02d秒", "%02dd:%02dh:%02dm:%02ds"},
};

}  // namespace

// English comes before traditional in the parameters, unlike in TText. All are const char*, so the
// compiler won't notice swapped arguments.
std::string SelectLangText(int language, const char* simplified, const char* english, const char* traditional) {
    if (language == 1) return simplified;
    if (language == 2) return traditional;
    return english;
}

// For example, id 33272 with language 0 gives "Return zero completed", while id 5, which has no
// row, gives "5".
std::string ExecutorText(int id, int language) {
    for (const auto& t : kTexts) {
        if (t.id == id) return SelectLangText(language, t.simplified, t.english, t.traditional);
    }
    // A visible number tells the operator or a tester which row is absent.
    return std::to_string(id);
}

// Ids come in table order, not ascending.
std::vector<int> ExecutorTextIds() {
    std::vector<int> ids;
    for (const auto& t : kTexts) ids.push_back(t.id);
    return ids;
}

// Has no row in kTexts, so ExecutorTextIds doesn't report it; the same holds for
// Fly2DPrepareFailedText.
std::string Fly2DNoDataText(int language) {
    return SelectLangText(language, "数据为空不能进行数据规划！", "There is no data to plan!", "資料為空不能進行資料規劃！");
}

std::string Fly2DPrepareFailedText(int language) {
    return SelectLangText(language, "准备加工数据失败", "The cutting data could not be prepared", "準備加工資料失敗");
}
