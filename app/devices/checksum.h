#pragma once
// The check values the laser and peripheral protocols close their frames with: the Modbus
// CRC, byte sums, XOR and packed BCD. One place for all of them, so every driver computes
// a frame's check the same way.

#include <cstddef>
#include <cstdint>
#include <string_view>

/// CRC-16/MODBUS (polynomial 0x8005 reflected, initial 0xFFFF, no final XOR). Frames
/// carry it low byte first.
uint16_t Crc16Modbus(const uint8_t* data, size_t size);
uint16_t Crc16Modbus(std::string_view bytes);

/// Sum of the bytes modulo 256.
uint8_t ByteSum8(std::string_view bytes);
/// Sum of the bytes modulo 65536.
uint16_t ByteSum16(std::string_view bytes);
/// XOR of the bytes, starting from `seed`.
uint8_t ByteXor(std::string_view bytes, uint8_t seed = 0);

/// Four decimal digits of a value packed two per byte (high digit in the high nibble):
/// 50 gives 0x0050, 1234 gives 0x1234. A value of more than four digits keeps its first
/// four (123456 gives 0x1234); a negative value packs as 0.
uint16_t PackedBcd4(long long value);
