#pragma once
// Engine property and event ids the shell uses (the engine's own numbers).

namespace gxid {
// library settings (null handle)
inline constexpr int kSelPickByRect = 52;
inline constexpr int kSelPickAdd = 54;
inline constexpr int kSelColorL1 = 59;
inline constexpr int kSelColorL2 = 60;
inline constexpr int kSelEnableGrips = 63;
// window
inline constexpr int kWndFlag321 = 321;
inline constexpr int kWndBlock = 323;
// drawing
inline constexpr int kDrwCurLayer = 3051;
inline constexpr int kDrwCurLinetype = 3052;
// The lineweight new entities take.
inline constexpr int kDrwLineWidth = 3065;
// The colour new entities take, as the engine keeps it (palette entries 0x80000000 + index).
inline constexpr int kDrwCurColor = 3081;
inline constexpr int kDrwModelSpace = 3151;
inline constexpr int kDrwContourLinetype = 3154;
// table records
inline constexpr int kRecId = 4001;
inline constexpr int kRecDrawing = 4004;
inline constexpr int kLayerColor = 4102;
// The engine's layer state: 4113 locks a layer, 4115 shows it; a hidden process
// layer is switched off, not locked.
inline constexpr int kLayerVisible = 4115;
// entities
inline constexpr int kEntColorIndex = 5004;
inline constexpr int kEntLayer = 5020;
inline constexpr int kEntHidden = 5028;
inline constexpr int kEntErased = 5031;
inline constexpr int kEntXData = 5045;
inline constexpr int kEntZ = 5051;
// event record
inline constexpr int kEvId = 12001;
inline constexpr int kEvWindow = 12004;
inline constexpr int kEvDrawing = 12005;
inline constexpr int kEvBlock = 12006;
inline constexpr int kEvInt1 = 12021;
inline constexpr int kEvInt2 = 12022;
inline constexpr int kEvInt3 = 12023;
inline constexpr int kEvInt4 = 12024;
inline constexpr int kEvX = 12031;
inline constexpr int kEvY = 12032;
// events
inline constexpr int kEventMouseMove = 105;
inline constexpr int kEventRButtonDown = 109;
// window commands
inline constexpr int kCmdZoomExtents = 403;
// record kinds of gxDrwGetObjectByID
inline constexpr int kKindLineType = 2;
}  // namespace gxid
