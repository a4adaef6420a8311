/*
 * Holds the texts of a group of windows as one constant table and hands it out through
 * WindowTexts. A row carries the same text three times, in simplified Chinese, traditional Chinese
 * and English, and that column order has to be the same in each row because nothing here labels
 * the columns. The table has internal linkage, so code outside reaches it through the pointer and
 * row count that WindowTexts gives. It is constexpr data: there is nothing to set up before the
 * first call, nothing changes afterwards, and calls from several threads share no mutable state.
 */
#include <iterator>

#include "app/res/dialog_texts.h"

namespace res {
namespace {

// Grouped by the window that shows them; a text several windows share stands with the
// first.
constexpr TDialogText kWindowTexts[] = {
    // The sharpness focus search (507).
    {"到：", "到：", "to:"},
    // The platform grid calibration (3326).
    {"理论值", "理論值", "Nominal"},
    {"实际值", "實際值", "Actual"},
    {"偏移值", "偏移值", "Offset"},
    // The automated line's window (505).
    {"自动化参数", "自動化參數", "Auto Parameter"},
    {"距离(mm) X / Y", "距離(mm) X / Y", "Distance(mm) X / Y"},
    {"数量 X / Y", "數量 X / Y", "Count X / Y"},
    {"检测上下料", "檢測上下料", "Check load and unload"},
    {"使用自动切换文件模式", "使用自動切換檔案模式", "Switch files automatically"},
    {"夹紧到位检测", "夾緊到位檢測", "Check clamp in place"},
    {"保 存 参 数", "儲 存 參 數", "Save parameters"},
    {"数据规划", "資料規劃", "Plan data"},
    {"抽  检", "抽  檢", "Sampling"},
    {"Mes设置", "Mes設定", "Mes settings"},
    // The reel platform window (425).
    {"零点数据", "零點資料", "Zero data"},
    // The MES settings window (630).
    {"使用Mes上传数据", "使用Mes上傳資料", "Upload the data to the MES"},
    {"扫码枪扫码", "掃碼槍掃碼", "Hand scanner"},
    {"QR码", "QR碼", "QR code"},
    {"DM码", "DM碼", "DM code"},
    {"治具码类型", "治具碼類型", "Fixture code type"},
    {"大板码类型", "大板碼類型", "Board code type"},
    {"站别信息：", "站別資訊：", "Station:"},
    {"治具码：", "治具碼：", "Fixture code:"},
    {"大板条码讯息：", "大板條碼訊息：", "Board barcode:"},
    {"治具绑定：", "治具綁定：", "Fixture binding:"},
    {"工号：", "工號：", "Operator number:"},
    {"大板X：", "大板X：", "Board X:"},
    {"大板Y：", "大板Y：", "Board Y:"},
    {"治具X：", "治具X：", "Fixture X:"},
    {"治具Y：", "治具Y：", "Fixture Y:"},
    {"获取位置", "獲取位置", "Get position"},
    {"读码", "讀碼", "Read code"},
    {"测试接口", "測試介面", "Test interface"},
    {"连接读码器", "連接讀碼器", "Connect code reader"},
    {"保存失败，数据不能为空", "儲存失敗，資料不能為空", "Save failed: the data cannot be empty"},
    // The start block window (591).
    {"选择起始阵列", "選擇起始陣列", "Select the start block"},
    {"平台1阵列起始切割块:", "平台1陣列起始切割塊:", "Platform 1 start block:"},
    {"平台2阵列起始切割块:", "平台2陣列起始切割塊:", "Platform 2 start block:"},
    {"确定", "確定", "OK"},
    {"设置阵列起始位置不对，不能加工", "設定陣列起始位置不對，不能加工", "The start blocks are wrong: the job cannot be cut"},
    // The line window's button to the extended IO window (470).
    {"扩展IO", "擴展IO", "Extended IO"},
    // The cover-plate window (3330).
    {"盖板控制", "蓋板控制", "Cover plate control"},
    {"盖板1位置", "蓋板1位置", "Cover plate 1 position"},
    {"盖板2位置", "蓋板2位置", "Cover plate 2 position"},
    {"移到盖板位", "移到蓋板位", "To cover plate"},
    {"手动取盖板", "手動取蓋板", "Take cover plate"},
    {"左气缸伸出完成", "左氣缸伸出完成", "Left cylinder extended"},
    {"右气缸伸出完成", "右氣缸伸出完成", "Right cylinder extended"},
    {"左气缸缩回完成", "左氣缸縮回完成", "Left cylinder retracted"},
    {"右气缸缩回完成", "右氣缸縮回完成", "Right cylinder retracted"},
    {"左治具盖板吸附", "左治具蓋板吸附", "Left fixture cover-plate suction"},
    {"右治具盖板吸附", "右治具蓋板吸附", "Right fixture cover-plate suction"},
    {"左压料气缸伸出", "左壓料氣缸伸出", "Left press cylinder out"},
    {"右压料气缸伸出", "右壓料氣缸伸出", "Right press cylinder out"},
    {"左压料吸附", "左壓料吸附", "Left press suction"},
    {"右压料吸附", "右壓料吸附", "Right press suction"},
    {"右破真空", "右破真空", "Right vacuum break"},
    {"左破真空", "左破真空", "Left vacuum break"},
    {"未接收到左气缸伸出完成信号！", "未接收到左氣缸伸出完成訊號！", "The left cylinder's extended signal did not come!"},
    {"未接受到左治具盖板关闭吸附信号！", "未接受到左治具蓋板關閉吸附訊號！", "The left fixture cover plate's suction-off signal did not come!"},
    {"未接收到左气缸缩回信号！", "未接收到左氣缸縮回訊號！", "The left cylinder's retracted signal did not come!"},
    {"未接收到右气缸伸出完成信号！", "未接收到右氣缸伸出完成訊號！", "The right cylinder's extended signal did not come!"},
    {"未接受到右治具盖板关闭吸附信号！", "未接受到右治具蓋板關閉吸附訊號！", "The right fixture cover plate's suction-off signal did not come!"},
    {"未接收到右气缸缩回信号！", "未接收到右氣缸縮回訊號！", "The right cylinder's retracted signal did not come!"},
    {"平台1盖板流程已停止", "平台1蓋板流程已停止", "Platform 1's cover-plate sequence stopped"},
    {"平台2盖板流程已停止", "平台2蓋板流程已停止", "Platform 2's cover-plate sequence stopped"},
    {"移动平台1到盖板位置", "移動平台1到蓋板位置", "Platform 1 to the cover plate"},
    {"移动平台2到盖板位置", "移動平台2到蓋板位置", "Platform 2 to the cover plate"},
    {"平台1到下料位置", "平台1到下料位置", "Platform 1 to the unload position"},
    {"平台2到下料位置", "平台2到下料位置", "Platform 2 to the unload position"},
    // The platform cleaning window (3337).
    {"平台清洁设置", "平台清潔設定", "Platform cleaning settings"},
    {"清洁次数：", "清潔次數：", "Clean count:"},
    {"平台1 清洁起点", "平台1 清潔起點", "Platform 1 clean start"},
    {"平台1 清洁终点", "平台1 清潔終點", "Platform 1 clean end"},
    {"平台2 清洁起点", "平台2 清潔起點", "Platform 2 clean start"},
    {"平台2 清洁终点", "平台2 清潔終點", "Platform 2 clean end"},
    {"移到", "移到", "Move to"},
    {"平台1工作速度：", "平台1工作速度：", "Platform 1 work speed:"},
    {"平台2工作速度：", "平台2工作速度：", "Platform 2 work speed:"},
    {"平台1补偿量：", "平台1補償量：", "Platform 1 offset:"},
    {"平台2补偿量：", "平台2補償量：", "Platform 2 offset:"},
    {"自动清洁图纸范围", "自動清潔圖紙範圍", "Clean the drawing's range automatically"},
    {"平台1清洁", "平台1清潔", "Clean platform 1"},
    {"平台2清洁", "平台2清潔", "Clean platform 2"},
    {"结束进程", "結束清潔", "Stop cleaning"},
    {"线程开启失败！", "執行緒開啟失敗！", "The thread could not be started!"},
    // The manual block split window (541).
    {"单个添加块", "單個新增塊", "Add single block"},
    {"一键分块", "一鍵分塊", "One key split"},
    {"分块大小余量：", "分塊大小餘量：", "Block size margin:"},
    {"最大分块宽度：", "最大分塊寬度：", "Max block width:"},
    {"最大分块高度：", "最大分塊高度：", "Max block height:"},
    {"基准中心X：", "基準中心X：", "Base centre X:"},
    {"基准中心Y：", "基準中心Y：", "Base centre Y:"},
    {"行:", "行:", "Rows:"},
    {"列:", "列:", "Columns:"},
    {"X间距:", "X間距:", "X step:"},
    {"Y间距:", "Y間距:", "Y step:"},
    {"添加数据到块", "新增資料到塊", "Add data to block"},
    {"撤销最近分块", "撤銷最近分塊", "Undo last block"},
    {"撤销所有分块", "撤銷所有分塊", "Undo all blocks"},
    {"获取数据", "獲取資料", "Get data"},
    {"获取间距", "獲取間距", "Get step"},
    // The high/low run's window (624).
    {"高低倍镜参数", "高低倍鏡參數", "High low parameter"},
    {"高低镜头", "高低鏡頭", "Hihg low"},
    {"高倍镜定位", "高倍鏡定位", "Locate with the high magnification"},
    {"低倍镜定位", "低倍鏡定位", "Locate with the low magnification"},
    {"高低倍镜定位", "高低倍鏡定位", "Locate with both magnifications"},
    {"相机识别方向", "相機識別方向", "Recognise the direction with the camera"},
    {"识别方向位置", "識別方向位置", "Direction recognition position"},
    {"方向模板：", "方向模板：", "Direction template:"},
    {"模板1：", "模板1：", "Template 1:"},
    {"模板2：", "模板2：", "Template 2:"},
    {"模板3：", "模板3：", "Template 3:"},
    {"模板4：", "模板4：", "Template 4:"},
    {"刷新模板", "重新整理模板", "Refresh templates"},
    {"移到相机", "移到相機", "Move to camera"},
    // The laser page's current ramps (281).
    {"电流下降到:%.1f A...", "電流下降到:%.1f A...", "Current drops :%.1f A..."},
    {"电流降到 0 A...", "電流降到 0 A...", "Current drops 0 A..."},
    {"关闭电流...", "關閉電流...", "Close current..."},
    {"关闭电流..", "關閉電流..", "Close current.."},
};

}  // namespace

// Gives the first row as the result and the number of rows through count, so a caller walks
// indices 0 to *count - 1. Rows must be taken as written: two of the current texts differ by a
// single dot, and some button texts contain spaces between the characters, so trimming or tidying
// a string makes it a different text. Rows with a conversion such as %.1f need the same conversion
// in all three columns, since whichever language is chosen will be formatted with the same
// argument. The caller neither frees nor changes the rows.
const TDialogText* WindowTexts(std::size_t* count) {
  // A null count is accepted and leaves just the pointer as the result. std::size takes the length
  // from the array type, so a row added to or removed from the table changes the count without a
  // second edit; a table of three rows would give 3. It works because kWindowTexts is a real array
  // here: if it became a plain pointer, this line would no longer compile.
  if (count) *count = std::size(kWindowTexts);
  // The array decays to a pointer to its first row, and the length is lost on the way. No empty
  // row marks the end, so a caller that passed null for count has no way to tell where the table
  // stops. The storage is static, so the pointer may be kept for the whole run of the program.
  return kWindowTexts;
}

}  // namespace res
