#pragma once
// The markers every engine object carries so that the interface can tell a handle's
// kind: a 16-bit signature after the virtual-table pointer (objects with the shared
// CQvObject header), the 64-bit header key (point buffers, multipolygons), or a
// 32-bit marker of the object's own.

#include <cstdint>

namespace gx {

// 16-bit signatures in the CQvObject header.
inline constexpr std::int16_t kSigTableRecord = 2009;
inline constexpr std::int16_t kSigEntity = 15349;
inline constexpr std::int16_t kSigVertex = 13852;
inline constexpr std::int16_t kSigBezierVertex = 15087;
inline constexpr std::int16_t kSigAttribute = 4112;
inline constexpr std::int16_t kSigCommand = -14413;  // 0xC7B3 as an unsigned value
inline constexpr std::int16_t kSigPaintImage = 8735;
inline constexpr std::int16_t kSigFont = 3241;
inline constexpr std::int16_t kSigAvailableFont = 11277;
inline constexpr std::int16_t kSigRoadPlanVertex = 1411;
inline constexpr std::int16_t kSigTinPoint = 11351;
inline constexpr std::int16_t kSigTinTriangle = 11352;

// 64-bit header keys.
inline constexpr std::int64_t kKeyPointBuffer = 0xA4BC01C;
inline constexpr std::int64_t kKeyMultipolygon = 0x1FF61ACB;

// 32-bit markers of their own.
inline constexpr std::int32_t kMarkDrawing = 20090213;
inline constexpr std::int32_t kMarkWindow = 0x23B7319;
inline constexpr std::int32_t kMarkEvent = 0xA16C1BB;
inline constexpr std::int32_t kMarkStatusBar = 0x69F46C96;
inline constexpr std::int32_t kMarkQuad = 0x2E0D7A69;
inline constexpr std::int32_t kMarkGrid = 11003535;
inline constexpr std::int32_t kMarkCmdWindow = 0x1EE8D23;
inline constexpr std::int32_t kMarkPropWindow = 0x16D8F95;
inline constexpr std::int32_t kMarkTinModel = 0x2DCAC578;

// Table record kinds that an export may insist on.
enum RecordKind : std::int16_t {
  kRecLayer = 1,
  kRecLinetype = 2,
  kRecTextStyle = 3,
  kRecDimStyle = 4,
  kRecPointStyle = 5,
  kRecImage = 6,
  kRecMlineStyle = 8,
  kRecFilling = 9,
  kRecBlock = 10,
  kRecLayout = 11,
};

}  // namespace gx
