/*
 * Pins the check functions to fixed inputs and results, so a change of polynomial, seed, width or
 * digit order shows as a failing value. Most frames are written as hex text and pass through Bytes
 * first.
 */
#include "app/devices/checksum.h"

#include <gtest/gtest.h>

#include "app/devices/laser_test_bench.h"

namespace {

using laser_test::Bytes;

TEST(Checksums, ModbusCrcOfKnownFrames) {
    EXPECT_EQ(Crc16Modbus("123456789"), 0x4B37) << "the standard check value";
    // Frames whose closing CRC the lasers' documentation gives (low byte first).
    const struct {
        const char* body;
        uint16_t crc;
    } frames[] = {
        {"01 03 00 08 00 01", 0xC805},
        {"02 06 00 41 00 FA", 0xAE59},
        {"02 03 00 10 00 01", 0xFC85},
    };
    for (const auto& f : frames) EXPECT_EQ(Crc16Modbus(Bytes(f.body)), f.crc) << f.body;
    // With no bytes the CRC stays at its initial value.
    EXPECT_EQ(Crc16Modbus(""), 0xFFFF);
}

TEST(Checksums, SumsAndXor) {
    const std::string frame = Bytes("FF 00 09 00 19 57 00 70 13 88");
    // The bytes add up to 643, or 0x283, of which the 8-bit sum keeps 0x83.
    EXPECT_EQ(ByteSum8(frame), 0x83);
    EXPECT_EQ(ByteSum16(Bytes("03 00 21 00 C3 50")), 0x0137);
    EXPECT_EQ(ByteXor(Bytes("1A 06 AA 25 13 BA")), 0x3A);
    // The two 02 bytes cancel and the zeros change nothing, leaving 0xA1 ^ 0x32 = 0x93.
    EXPECT_EQ(ByteXor(Bytes("02 02 32 00 00 00 00"), 0xA1), 0x93) << "seeded XOR";
    EXPECT_EQ(ByteSum8(""), 0);
}

TEST(Checksums, PackedBcdKeepsTheLeadingFourDigits) {
    const struct {
        long long value;
        uint16_t packed;
    } cases[] = {{0, 0x0000}, {50, 0x0050}, {100, 0x0100}, {1234, 0x1234}, {9999, 0x9999},
                 {12345, 0x1234}, {123456, 0x1234}, {-7, 0x0000}};
    for (const auto& c : cases) EXPECT_EQ(PackedBcd4(c.value), c.packed) << c.value;
}

}  // namespace
