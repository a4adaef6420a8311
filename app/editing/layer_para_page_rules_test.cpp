/*
 * Checks how a layer record becomes box texts and how edited texts become a record again, on
 * machines with different lasers, hardware numbers and languages. The conversion tests build the
 * rules from a machine description, load a record into boxes, overwrite some texts as an operator
 * would, and commit. Load can change the record it is given and Commit can rewrite the boxes,
 * while the committed values come back in a separate copy, so the checks look at all three places.
 * Layout depends on the machine alone and is checked without a record.
 */
#include "app/editing/layer_para_page_rules.h"

#include <gtest/gtest.h>

namespace {

using namespace editing;
using namespace editing::layer_page_ids;

// The usual starting machine: with this hardware number and laser name, and UsePulseWidth left at
// 0, the pulse width is computed and not typed. Tests that need another branch change single
// fields of the copy.
TLayerPageMachine UvMachine() {
  TLayerPageMachine m;
  m.hardwareNumber = 19;
  m.laserName = "LASERUV_OPTOWAVE_UV12";
  return m;
}

TEST(LayerParaPageRules, DelaysAreKeptInTenMicrosecondUnits) {
  // Adding 5 before the division rounds positive values half up: 104 gives 109 / 10 = 10, 105
  // gives 110 / 10 = 11. Negative sums truncate towards zero, so -7 gives -2 / 10 = 0 and -15
  // gives -10 / 10 = -1. Text without a leading number counts as 0, and a trailing unit is
  // ignored.
  const struct {
    const char* typed;
    int stored;
  } cases[] = {{"104", 10}, {"105", 11}, {"-3", 0}, {"-7", 0}, {"-15", -1}, {"abc", 0}, {"250us", 25}};
  CLayerParaPageRules rules(UvMachine());
  for (const auto& c : cases) {
    TLayerCutPara record;
    TLayerPageBoxes boxes = rules.Load(record);
    boxes[kJumpDelay] = c.typed;
    boxes[kMarkDelay] = c.typed;
    const auto commit = rules.Commit(boxes, record);
    EXPECT_EQ(commit.record.JumpDelay, c.stored) << c.typed;
    EXPECT_EQ(commit.record.MarkDelay, c.stored) << c.typed;
  }
  TLayerCutPara shown;
  // The way back has no rounding: 10 stored units are shown as 100 µs.
  shown.JumpDelay = 10;
  EXPECT_EQ(rules.Load(shown)[kJumpDelay], "100");
}

TEST(LayerParaPageRules, PowersAreClampedAndShownWithTwoDecimals) {
  // Values beyond either end of 0..100 move to the nearest limit, while 55.5 lies inside and keeps
  // its fraction.
  const struct {
    const char* typed;
    double stored;
    const char* shown;
  } cases[] = {{"120", 100, "100.00"}, {"-5", 0, "0.00"}, {"55.5", 55.5, "55.50"}};
  CLayerParaPageRules rules(UvMachine());
  for (const auto& c : cases) {
    TLayerCutPara record;
    TLayerPageBoxes boxes = rules.Load(record);
    boxes[kPower] = boxes[kPower2] = c.typed;
    const auto commit = rules.Commit(boxes, record);
    EXPECT_DOUBLE_EQ(commit.record.Power, c.stored) << c.typed;
    EXPECT_DOUBLE_EQ(commit.record.Power2, c.stored) << c.typed;
    // Commit rewrites the box as well, so the operator sees the value that was stored and not the
    // 120 that was typed.
    EXPECT_EQ(boxes[kPower], c.shown);
    EXPECT_EQ(boxes[kPower2], c.shown);
  }
}

TEST(LayerParaPageRules, FrequenciesKeepTheirFractionOfAKilohertz) {
  CLayerParaPageRules rules(UvMachine());
  TLayerCutPara record;
  record.Freq = 12500;
  record.Freq2 = 40000;
  TLayerPageBoxes boxes = rules.Load(record);
  // The box shows whole kHz only, so 12500 Hz loses its half on screen. Commit has to recognise
  // the unchanged "12", or saving an untouched page would turn 12500 Hz into 12000 Hz.
  EXPECT_EQ(boxes[kFreq], "12");
  EXPECT_EQ(boxes[kFreq2], "40");
  EXPECT_EQ(rules.Commit(boxes, record).record.Freq, 12500) << "an untouched box keeps the record's Hz";
  // A typed fraction differs from the shown "12" and is therefore converted: 12.5 kHz is 12500 Hz.
  boxes[kFreq] = "12.5";
  boxes[kFreq2] = "30";
  const auto commit = rules.Commit(boxes, record);
  EXPECT_EQ(commit.record.Freq, 12500);
  EXPECT_EQ(commit.record.Freq2, 30000);
}

TEST(LayerParaPageRules, ComputedPulseWidthFollowsFrequencyAndPower) {
  // 30000 Hz has a whole period of 33 µs, and half of it, 16.5, is cut to 16. At 10 Hz the period
  // is 100000 µs, so the result must not be limited to a small range. Zero and negative
  // frequencies give 0 and are not divided by.
  const struct {
    int hz;
    double power;
    int width;
  } cases[] = {{30000, 50, 16}, {10, 100, 100000}, {10, 50, 50000}, {0, 50, 0}, {-5, 50, 0}, {1000, 0, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(CLayerParaPageRules::ComputedPulseWidth(c.hz, c.power), c.width) << c.hz << " " << c.power;

  CLayerParaPageRules rules(UvMachine());
  TLayerCutPara record;
  record.Freq = 30000;
  record.Power = 50;
  // A stale width that differs from the computed 16, so the check after Load proves that the
  // record itself was overwritten.
  record.DutyCycle = 3;
  TLayerPageBoxes boxes = rules.Load(record);
  EXPECT_EQ(record.DutyCycle, 16) << "the table's record takes the computed width";
  EXPECT_EQ(boxes[kPulseWidth], "16.00");
  EXPECT_FALSE(rules.Layout().pulseWidthEditable);
  // The typed 99 must lose against the new frequency: the box holds kHz, so "10" means a period of
  // 100 µs, and at 50 percent power the width is 50.
  boxes[kPulseWidth] = "99";
  boxes[kFreq] = "10";
  const auto commit = rules.Commit(boxes, record);
  EXPECT_EQ(commit.record.DutyCycle, 50) << "typing into a computed box changes nothing";
  // Commit writes the computed width as a whole number, while Load shows the same box with two
  // decimals.
  EXPECT_EQ(boxes[kPulseWidth], "50");
}

TEST(LayerParaPageRules, TheMachineDecidesWhetherThePulseWidthIsTyped) {
  // Hardware 26 and 36 make the box editable whatever the laser. The last two rows share a laser
  // name and show that such hardware also keeps the unit at "us", where hardware 19 gets "Mhz".
  const struct {
    int number;
    const char* laser;
    int usePulseWidth;
    bool typed;
    const char* pulseUnit;
  } cases[] = {
      {19, "LASERUV_OPTOWAVE_UV12", 0, false, "us"}, {19, "LASER_FIBER", 0, true, "us"},
      {19, "LASER_JPT_FIBER", 0, true, "us"},        {19, "LASERUV_OPTOWAVE_UV12", 1, true, "us"},
      {26, "LASERUV_OPTOWAVE_UV12", 0, true, "us"},  {36, "LASER_EDGEWAVE_SN0910", 0, true, "us"},
      {19, "LASER_EDGEWAVE_SN0910", 0, false, "Mhz"},
  };
  for (const auto& c : cases) {
    TLayerPageMachine m;
    m.hardwareNumber = c.number;
    m.laserName = c.laser;
    m.usePulseWidth = c.usePulseWidth;
    CLayerParaPageRules rules(m);
    EXPECT_EQ(rules.PulseWidthTyped(), c.typed) << c.number << " " << c.laser;
    EXPECT_EQ(rules.Layout().pulseUnit, c.pulseUnit) << c.number << " " << c.laser;
    TLayerCutPara record;
    // These values would compute to 16, so a box showing 7.25 can only come from the stored width.
    record.Freq = 30000;
    record.Power = 50;
    record.DutyCycle = 7.25;
    TLayerPageBoxes boxes = rules.Load(record);
    if (c.typed) {
      EXPECT_EQ(boxes[kPulseWidth], "7.25");
      boxes[kPulseWidth] = "8.5";
      EXPECT_DOUBLE_EQ(rules.Commit(boxes, record).record.DutyCycle, 8.5);
    }
  }
  TLayerPageMachine watts = UvMachine();
  // The watt setting takes effect on hardware 19 with this laser, but the same setting and laser
  // on hardware 26 still give percent.
  watts.usePowerUnitW = 1;
  EXPECT_EQ(CLayerParaPageRules(watts).Layout().powerUnit, "w");
  watts.hardwareNumber = 26;
  EXPECT_EQ(CLayerParaPageRules(watts).Layout().powerUnit, "%") << "Inngu machines ignore the laser name";
}

TEST(LayerParaPageRules, NegativeLaserOffDelayBecomesZero) {
  CLayerParaPageRules rules(UvMachine());
  TLayerCutPara record;
  record.LaserOffDelay = 100;
  TLayerPageBoxes boxes = rules.Load(record);
  boxes[kLaserOffDelay] = "-20";
  auto commit = rules.Commit(boxes, record);
  EXPECT_TRUE(commit.offDelayCorrected);
  EXPECT_EQ(commit.record.LaserOffDelay, 0);
  EXPECT_EQ(boxes[kLaserOffDelay], "0");
  // The record passed in still holds 100, so the 30 must come from the box. It is stored unscaled,
  // unlike the jump and mark delays, which would store 3.
  boxes[kLaserOffDelay] = "30";
  commit = rules.Commit(boxes, record);
  EXPECT_FALSE(commit.offDelayCorrected);
  EXPECT_EQ(commit.record.LaserOffDelay, 30);
}

TEST(LayerParaPageRules, EveryBoxRoundTripsAndUnshownValuesAreCarried) {
  CLayerParaPageRules rules(UvMachine());
  TLayerCutPara record;
  record.MarkSpeed = 321, record.HeadHeight = 1.25, record.RepeatCnt = 3, record.TurnCnt = 2;
  record.JumpSpeed = 2500.5, record.LaserOnDelay = -4, record.EnablePlatformMove = 1;
  // 0.125 survives the trip only if its box text carries at least three decimals.
  record.CountForPlatformMove = 5, record.PatformMoveZDist = 0.125, record.LayerDelay = 40;
  record.NoCutTheLayerDirll = 1, record.BackLineLength = 6, record.StartLineLength = 7;
  record.UseLengthCompenstate = 1, record.UseVarPolyDelay = 1, record.EdgeLevel = 6550;
  record.BlockDrillLessAddTurn = 1, record.AddTurnCount = 9, record.ColdCut = 1, record.AnalogVolt = 3.5;
  record.Freq = 30000, record.Power = 50;
  TLayerPageBoxes boxes = rules.Load(record);
  const auto commit = rules.Commit(boxes, record);
  const TLayerCutPara& r = commit.record;
  EXPECT_EQ(r.MarkSpeed, 321);
  EXPECT_DOUBLE_EQ(r.HeadHeight, 1.25);
  EXPECT_DOUBLE_EQ(r.JumpSpeed, 2500.5);
  // A negative laser-on delay is kept; the correction to 0 belongs to the laser-off delay.
  EXPECT_EQ(r.LaserOnDelay, -4);
  EXPECT_EQ(r.CountForPlatformMove, 5);
  EXPECT_DOUBLE_EQ(r.PatformMoveZDist, 0.125);
  EXPECT_EQ(r.EdgeLevel, 6550);
  EXPECT_EQ(r.AddTurnCount, 9);
  EXPECT_EQ(r.ColdCut, 1);
  EXPECT_EQ(r.NoCutTheLayerDirll, 1);
  EXPECT_DOUBLE_EQ(r.AnalogVolt, 3.5) << "carried without a box";
}

TEST(LayerParaPageRules, LayoutFollowsAxisModeHardwareAndLanguage) {
  TLayerPageMachine m = UvMachine();
  m.axisCtrlMode = 2;
  m.language = 1;
  TLayerPageLayout l = CLayerParaPageRules(m).Layout();
  EXPECT_TRUE(l.addTurnShown);
  EXPECT_FALSE(l.firstPulseShown);
  EXPECT_EQ(l.coldCutLabel, "冷加工延时");
  m.language = 2;
  EXPECT_EQ(CLayerParaPageRules(m).Layout().coldCutLabel, "冷加工延時");
  m.axisCtrlMode = 1;
  m.hardwareNumber = 44;
  // Language 3 stands for the values other than 1 and 2, which fall back to the English label.
  m.language = 3;
  l = CLayerParaPageRules(m).Layout();
  EXPECT_FALSE(l.addTurnShown);
  EXPECT_TRUE(l.firstPulseShown);
  EXPECT_EQ(l.coldCutLabel, "Cold cut delay");
}

}  // namespace
