/*
 * Turns a laser's numeric status code into a fault text in the interface language. Each laser has
 * its own constant table, and both lookups share one linear search that answers null for a code
 * not listed. A caller first looks the code up, then passes the entry found to FaultText. Nothing
 * here changes at run time, so the lookups need no lock and the pointers stay valid for the life
 * of the program.
 */
#include "app/process/laser_status_texts.h"

#include <algorithm>
#include <iterator>

#include "app/res/string_table.h"

namespace laser_status {
namespace {

// The codes are matched by value and not by position, so gaps are allowed: 8 has no entry and is
// answered with null. Adding a row needs no other change.
constexpr TLaserFault kUvLaserFaults[] = {
    {1, "温度过高", "Temperature too high", "溫度過高"},
    {2, "温度过低", "Temperature too low", "溫度過低"},
    {3, "激光头温度过高", "Laser head temperature too high", "雷射頭溫度過高"},
    {4, "激光头温度过低", "Laser head temperature too low", "雷射頭溫度過低"},
    {5, "环境温度过高", "Ambient temperature too high", "環境溫度過高"},
    {6, "环境温度过低", "Ambient temperature too low", "環境溫度過低"},
    {7, "Interlock报警", "Interlock alarm", "Interlock報警"},
    {9, "晶体1温度过高", "Crystal 1 temperature too high", "晶體1溫度過高"},
    {10, "晶体1温度过低", "Crystal 1 temperature too low", "晶體1溫度過低"},
    {11, "晶体2温度过高", "Crystal 2 temperature too high", "晶體2溫度過高"},
    {12, "晶体2温度过低", "Crystal 2 temperature too low", "晶體2溫度過低"},
};

// Code 26 reports the text the vendor numbers 30.
constexpr TLaserFault kMachine32Faults[] = {
    {1, "华快激光器：1 FPGA 通信异常", "Huakuai laser: 1 FPGA communication error", "華快雷射：1 FPGA 通訊異常"},
    {2, "华快激光器：2 冷水器的水流量和温度异常", "Huakuai laser: 2 chiller water flow and temperature error",
     "華快雷射：2 冷水器的水流量和溫度異常"},
    {3, "华快激光器：3 种子源打开异常", "Huakuai laser: 3 the seed source did not switch on properly",
     "華快雷射：3 種子源開啟異常"},
    {4, "华快激光器：4 种子源 LD1 功率设定不成功", "Huakuai laser: 4 setting the seed source LD1 power failed",
     "華快雷射：4 種子源 LD1 功率設定不成功"},
    {5, "华快激光器：5 种子源 LD2 功率设定不成功", "Huakuai laser: 5 setting the seed source LD2 power failed",
     "華快雷射：5 種子源 LD2 功率設定不成功"},
    {6, "华快激光器：6 打开预放大不成功", "Huakuai laser: 6 switching on the preamplifier failed",
     "華快雷射：6 開啟預放大不成功"},
    {7, "华快激光器：7 预放大反馈电压过低", "Huakuai laser: 7 preamplifier feedback voltage too low",
     "華快雷射：7 預放大回饋電壓過低"},
    {8, "华快激光器：8 打开放大级 1 不成功", "Huakuai laser: 8 switching on amplifier stage 1 failed",
     "華快雷射：8 開啟放大級 1 不成功"},
    {9, "华快激光器：9 放大级 1 反馈电压过低", "Huakuai laser: 9 amplifier stage 1 feedback voltage too low",
     "華快雷射：9 放大級 1 回饋電壓過低"},
    {10, "华快激光器：10 打开放大级 2 不成功", "Huakuai laser: 10 switching on amplifier stage 2 failed",
     "華快雷射：10 開啟放大級 2 不成功"},
    {11, "华快激光器：11 打开放大级 2 不成功", "Huakuai laser: 11 switching on amplifier stage 2 failed",
     "華快雷射：11 開啟放大級 2 不成功"},
    {12, "华快激光器：12 打开放大级 3 不成功", "Huakuai laser: 12 switching on amplifier stage 3 failed",
     "華快雷射：12 開啟放大級 3 不成功"},
    {13, "华快激光器：13 放大级 3 反馈电压过低", "Huakuai laser: 13 amplifier stage 3 feedback voltage too low",
     "華快雷射：13 放大級 3 回饋電壓過低"},
    {14, "华快激光器：14 种子源温度异常", "Huakuai laser: 14 seed source temperature error",
     "華快雷射：14 種子源溫度異常"},
    {19, "华快激光器：19 紫外腔 TC1 温度异常", "Huakuai laser: 19 UV cavity TC1 temperature error",
     "華快雷射：19 紫外腔 TC1 溫度異常"},
    {20, "华快激光器：20 紫外腔 TC2 温度异常", "Huakuai laser: 20 UV cavity TC2 temperature error",
     "華快雷射：20 紫外腔 TC2 溫度異常"},
    {22, "华快激光器：22 预放大反馈电压超过上限值",
     "Huakuai laser: 22 preamplifier feedback voltage above the upper limit", "華快雷射：22 預放大回饋電壓超過上限值"},
    {23, "华快激光器：23 放大级 1 反馈电压超过上限值",
     "Huakuai laser: 23 amplifier stage 1 feedback voltage above the upper limit",
     "華快雷射：23 放大級 1 回饋電壓超過上限值"},
    {24, "华快激光器：24 放大级 2 反馈电压超过上限值",
     "Huakuai laser: 24 amplifier stage 2 feedback voltage above the upper limit",
     "華快雷射：24 放大級 2 回饋電壓超過上限值"},
    {25, "华快激光器：25 放大级 3 反馈电压超过上限值",
     "Huakuai laser: 25 amplifier stage 3 feedback voltage above the upper limit",
     "華快雷射：25 放大級 3 回饋電壓超過上限值"},
    {26, "华快激光器：30 种子源频率失锁", "Huakuai laser: 30 seed source frequency lock lost",
     "華快雷射：30 種子源頻率失鎖"},
};

// The table is taken by reference to keep its array type, since std::begin and std::end cannot
// work on a decayed pointer. The first match wins, so a duplicate code further down would never be
// reached.
template <class L>
const TLaserFault* FindFault(const L& list, int code) {
  const auto it = std::find_if(std::begin(list), std::end(list), [code](const TLaserFault& f) { return f.code == code; });
  // The address is that of the table entry itself, not of a copy, so the caller may keep it and
  // must not free it.
  return it == std::end(list) ? nullptr : &*it;
}

}  // namespace

// For example, 7 gives the interlock entry, while 0 and 8 give null.
const TLaserFault* UvLaserFault(int code) { return FindFault(kUvLaserFaults, code); }

// Null also covers the gaps 15 to 18 and 21 and anything above 26. The lookup uses the code and
// not the number inside the text, so 30 finds nothing although the text of 26 mentions it.
const TLaserFault* Machine32Fault(int code) { return FindFault(kMachine32Faults, code); }

// Takes a reference, so the lookup's null must be ruled out before the call. The texts are passed
// in the order simplified, English, traditional, which differs from the order of the language
// numbers.
const char* FaultText(const TLaserFault& fault, int language) {
  return res::SelectLangText(language, fault.simplified, fault.english, fault.traditional);
}

}  // namespace laser_status
