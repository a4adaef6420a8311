/*
 * Checks the laser page without a window, through the field-text maps that CLaserSettings gives
 * out and takes back. Two tests call its static helpers directly. The fixture tests fill a store,
 * change entries in the map from Texts, hand it to SelectType or Save, and then look at the store,
 * the files in its folder and the boxes the recorder caught.
 */
#include "app/settings/laser_settings.h"

#include <gtest/gtest.h>

#include "app/settings/settings_test_support.h"

namespace {

using namespace settings;
using namespace settings::laser_page_ids;
using settings_test::TBoxRecorder;
using settings_test::TStoreFixture;

class LaserSettingsTest : public ::testing::Test, public TStoreFixture {
 protected:
  LaserSettingsTest() {
    // Number 31 sits at list position 31 - 19 = 12, which the round-trip test expects from its
    // first Texts call.
    store.DeviceFactoryPara.HardwareNumber = 31;
    store.DevicePara.Info.LaserCommPara = std::string("9600,N,8,1");
  }
  TBoxRecorder boxes;
  TSettingsServices services = boxes.Services(store);
};

// The two x169.254 rows pin a difference: 43 keeps a text with 169.254 anywhere in it, while 31
// drops only a text that begins with it, so both leave this one as it is.
TEST(LaserSerialDefault, NetworkLaserGetsItsAddressOthersTheSerialDefault) {
  struct Case {
    int number;
    const char* text;
    const char* result;
  } cases[] = {{43, "9600,N,8,1", kNetworkLaserAddress},
               {43, "192.168.1.5", kNetworkLaserAddress},
               {43, "169.254.7.7", "169.254.7.7"},
               {43, "x169.254", "x169.254"},
               {31, "169.254.7.7", "9600,N,8,1"},
               {31, "x169.254", "x169.254"},
               {31, "115200,N,8,1", "115200,N,8,1"}};
  for (const Case& c : cases) EXPECT_EQ(CLaserSettings::SerialDefault(c.number, c.text), c.result) << c.text;
}

TEST(LaserTypeTexts, FollowTheInterfaceLanguage) {
  // Index 24 carries the label 25 because the labels count from 1; its hardware number is 24 + 19
  // = 43. Languages 0 and 3 both fall back to English.
  ASSERT_EQ(CLaserSettings::LaserTypeTexts(1).size(), 31u);
  EXPECT_EQ(CLaserSettings::LaserTypeTexts(1)[24], "25、贝林Telent控制激光器");
  EXPECT_EQ(CLaserSettings::LaserTypeTexts(2)[24], "25、貝林Telent控制雷射器");
  // Taiwan's word for the laser, as the other windows write it.
  for (const std::string& text : CLaserSettings::LaserTypeTexts(2)) EXPECT_EQ(text.find("鐳射"), std::string::npos) << text;
  EXPECT_EQ(CLaserSettings::LaserTypeTexts(0)[24], "25、Belin Telent laser");
  EXPECT_EQ(CLaserSettings::LaserTypeTexts(3)[24], "25、Belin Telent laser");
}

TEST_F(LaserSettingsTest, SaveRoundTripsThroughBothFiles) {
  CLaserSettings page(store, true);
  auto texts = page.Texts();
  EXPECT_EQ(texts[kLaserType], "12");
  // Position 24 is hardware number 43, so SelectType replaces 9600,N,8,1 with the network address.
  texts[kLaserType] = "24";
  ASSERT_TRUE(page.SelectType(texts).ok);
  // SelectType changed the serial text inside the page; the map fetched before it still holds the
  // old one and would hand that to Save.
  texts = page.Texts();
  EXPECT_EQ(texts[kCommPara], kNetworkLaserAddress);
  texts[kTemperature] = "35";
  texts[kCurrent] = "12.5";
  texts[kDoubleLaser] = "1";
  ASSERT_TRUE(page.Save(texts, services).ok);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Save successfully!"}));

  // A second store on the same folder proves that the values reached the disk and not just the
  // memory of the first.
  CParaStore again(dir.Path());
  ASSERT_TRUE(again.DeviceFactoryPara.Load());
  ASSERT_TRUE(again.DevicePara.Load());
  EXPECT_EQ(again.DeviceFactoryPara.HardwareNumber.Get(), 43);
  EXPECT_EQ(again.DevicePara.Info.LaserCommPara.Get(), kNetworkLaserAddress);
  EXPECT_EQ(again.DevicePara.Info.LDTemperature.Get(), 35);
  EXPECT_DOUBLE_EQ(again.DevicePara.Info.LaserIS.Get(), 12.5);
  EXPECT_EQ(again.DevicePara.Info.UseDoubleLaser.Get(), 1);
  // Another type puts the serial default back.
  texts = page.Texts();
  // Position 0 is hardware number 19.
  texts[kLaserType] = "0";
  ASSERT_TRUE(page.SelectType(texts).ok);
  EXPECT_EQ(page.Texts()[kCommPara], "9600,N,8,1");
}

TEST_F(LaserSettingsTest, RefusedFieldsSaveNothing) {
  struct Case {
    int id;
    // The serial text has 21 characters, two over the limit of 19.
    const char* text;
  } cases[] = {{kTemperature, "120"}, {kInterfaceMode, "2"}, {kCommPara, "115200,N,8,1,ABCDEFGH"}, {kPort, "one"}};
  for (const Case& c : cases) {
    CLaserSettings page(store, true);
    auto texts = page.Texts();
    // A valid current goes in beside the bad field. It must be dropped as well, so the store still
    // holds 31.0 after the loop.
    texts[kCurrent] = "20";
    texts[c.id] = c.text;
    const TLaserOutcome out = page.Save(texts, services);
    EXPECT_FALSE(out.ok) << c.text;
    EXPECT_EQ(out.focus, c.id);
  }
  EXPECT_EQ(boxes.boxes.size(), 4u);
  EXPECT_FALSE(std::filesystem::exists(dir / "PrefDev.ini"));
  EXPECT_FALSE(std::filesystem::exists(dir / "HwConf.dat"));
  EXPECT_DOUBLE_EQ(store.DevicePara.Info.LaserIS.Get(), 31.0);
}

TEST_F(LaserSettingsTest, AFailedHardwareFileIsReported) {
  // A directory under the file's name keeps the file from being written, which forces the save to
  // fail.
  std::filesystem::create_directory(store.DeviceFactoryPara.Path());
  CLaserSettings page(store, false);
  page.Save(page.Texts(), services);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("HwConf.dat"), std::string::npos);
}

// With the laser part inactive, the typed 9 and 1 are ignored and the stored 7 and 0 survive the
// save.
TEST_F(LaserSettingsTest, FibreTemplateKeepsTheSecondPortAndTwoLaserValue) {
  store.DevicePara.Info.LaserPort2 = 7;
  CLaserSettings page(store, false);
  auto texts = page.Texts();
  texts[kPort2] = "9";
  texts[kDoubleLaser] = "1";
  ASSERT_TRUE(page.Save(texts, services).ok);
  EXPECT_EQ(store.DevicePara.Info.LaserPort2.Get(), 7);
  EXPECT_EQ(store.DevicePara.Info.UseDoubleLaser.Get(), 0);
}

}  // namespace
