/*
 * Reduces a frame's bytes, or a number's digits, to one check value. The text overload of the CRC
 * feeds the raw one, and the 8-bit sum is the low byte of the 16-bit sum.
 */
#include "app/devices/checksum.h"

#include <boost/crc.hpp>

uint16_t Crc16Modbus(const uint8_t* data, size_t size) {
    boost::crc_optimal<16, 0x8005, 0xFFFF, 0, true, true> crc;
    crc.process_bytes(data, size);
    return static_cast<uint16_t>(crc.checksum());
}

uint16_t Crc16Modbus(std::string_view bytes) {
    return Crc16Modbus(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

uint8_t ByteSum8(std::string_view bytes) { return static_cast<uint8_t>(ByteSum16(bytes)); }

uint16_t ByteSum16(std::string_view bytes) {
    unsigned sum = 0;
    // Where char is signed, a byte such as 0xFF would add -1 without the cast instead of 255.
    for (const char c : bytes) sum += static_cast<uint8_t>(c);
    return static_cast<uint16_t>(sum);
}

uint8_t ByteXor(std::string_view bytes, uint8_t seed) {
    uint8_t x = seed;
    for (const char c : bytes) x = static_cast<uint8_t>(x ^ static_cast<uint8_t>(c));
    return x;
}

uint16_t PackedBcd4(long long value) {
    if (value < 0) return 0;
    while (value > 9999) value /= 10;  // keep the leading four digits
    uint16_t packed = 0;
    for (int shift = 0; shift < 16; shift += 4) {
        // For 1234 the passes place 4, 3, 2 and 1 from the lowest nibble up, giving 0x1234; 50
        // runs out of digits and leaves the upper nibbles 0.
        packed = static_cast<uint16_t>(packed | ((value % 10) << shift));
        value /= 10;
    }
    return packed;
}
