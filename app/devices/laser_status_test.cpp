/*
 * Checks the exact text of the status records, first for three record types holding the same
 * values, then for a failed one.
 */
#include "app/devices/laser_status.h"

#include <gtest/gtest.h>

namespace {

// IS and IA differ, so printing them in the wrong order would show.
template <class T>
T Filled() {
    T s;
    s.DIO = 1;
    s.QSW = 1;
    s.SHT = 0;
    s.EXT = 0;
    s.PRF = 80000;
    s.PWF = 500;
    s.IS = 12.5;
    s.IA = 12.25;
    return s;
}

TEST(LaserStatusText, FormatsPerRecordKind) {
    std::string text;
    Filled<TLaserUVStatus>().ToString(text);
    EXPECT_EQ(text, "DIO:1, QSW:1, SHT:0, EXT:0\nPRF=80.000khz,PWF=500,\nIS=12.50A,IA=12.25A");
    Filled<TLaserStatus_AIODSH355>().ToString(text);
    EXPECT_EQ(text, "DIO:1, PC:1, SHT:0, AOM:0\nPRF=80.000khz,PWF=500,\nIS=12.50A,IA=12.25A");
    auto huaray = Filled<TLaserStatus_HUARAYSPRUCE>();
    huaray.EPRF = 20000;
    huaray.ToString(text);
    EXPECT_EQ(text, "DIO:1, QSW:1, SHT:0, EXT:0\nPRF=80.000khz,EPRF =20.000khz,PWF=500,\nIS=12.50A,IA=12.25A");
}

TEST(LaserStatusText, FailedRecordShowsOnlyItsErrorText) {
    // The ordinary fields are filled too, so the comparison fails if any of them leaks into the
    // error text.
    auto s = Filled<TLaserUVStatus_Pulseo355>();
    s.failed = 1;
    s.errorText = "COMMUNICATION ERROR";
    std::string text;
    s.ToString(text);
    EXPECT_EQ(text, "COMMUNICATION ERROR");
}

}  // namespace
