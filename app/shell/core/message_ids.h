#pragma once
// The window messages that worker threads post or send to the main frame and the
// process panel, with the numbers the program has always used (WM_USER based), so a
// message handled on the user-interface thread is found by the same id whoever sent it.
// The main frame's message map names them; where the button-poll thread knows a message
// by another name, that name is kept as an alias below.

#include <cstdint>

inline constexpr uint32_t WM_USER = 0x0400;

// ---- status bar and progress (sent) ----
inline constexpr uint32_t WM_SET_STATUS_TEXT = WM_USER + 1;      // 1025
inline constexpr uint32_t WM_SET_PROGRESS = WM_USER + 2;         // 1026
inline constexpr uint32_t WM_SET_PROGRESS_COUNT = WM_USER + 3;   // 1027

// ---- executor and job ----
inline constexpr uint32_t WM_MAKE_CODE_MARKS = WM_USER + 10;     // 1034, sent to the main frame
inline constexpr uint32_t WM_JOB_DONE = WM_USER + 21;            // 1045, lParam 1 finished, 2 stopped
inline constexpr uint32_t WM_MARK_RECOG_START = WM_USER + 30;    // 1054
inline constexpr uint32_t WM_MARK_RECOG_RESULT = WM_USER + 31;   // 1055
inline constexpr uint32_t WM_CYCLE_PREPARE = WM_USER + 40;       // 1064, sent
inline constexpr uint32_t WM_LOCATE_RESULT = WM_USER + 41;       // 1065, posted
inline constexpr uint32_t WM_CYCLE_CUT = WM_USER + 42;           // 1066, sent
inline constexpr uint32_t WM_CYCLE_END = WM_USER + 43;           // 1067, sent; lParam 0 ok, 1 failed, 2 stopped
inline constexpr uint32_t WM_AXES_NOT_HOMED = WM_USER + 45;      // 1069
inline constexpr uint32_t WM_INPUT_LABELS = WM_USER + 50;        // 1074

// ---- machine events to the main frame (button-poll thread and others, posted) ----
inline constexpr uint32_t WM_PLAT1_LOADED = WM_USER + 51;        // 1075
inline constexpr uint32_t WM_HW_STOP = WM_USER + 52;             // 1076
inline constexpr uint32_t WM_HW_ESTOP = WM_USER + 53;            // 1077, lParam 1 pressed, 0 released
inline constexpr uint32_t WM_PLAT2_LOADED = WM_USER + 54;        // 1078
inline constexpr uint32_t WM_HW_STOP_LINE = WM_USER + 55;        // 1079
inline constexpr uint32_t WM_HW_START = WM_USER + 56;            // 1080
inline constexpr uint32_t WM_HW_PAUSE = WM_USER + 57;            // 1081
inline constexpr uint32_t WM_SAFETY_PAUSE = WM_USER + 58;        // 1082
inline constexpr uint32_t WM_HW_CONTINUE = WM_USER + 59;         // 1083
inline constexpr uint32_t WM_MOTION_ERROR = WM_USER + 60;        // 1084
inline constexpr uint32_t WM_PLAT1_CURTAIN = WM_USER + 61;       // 1085, lParam 1 interrupted, 0 clear
inline constexpr uint32_t WM_PLAT2_CURTAIN = WM_USER + 62;       // 1086
inline constexpr uint32_t WM_TOGGLE_OUT10 = WM_USER + 63;        // 1087, lParam button state
inline constexpr uint32_t WM_TOGGLE_OUT11 = WM_USER + 64;        // 1088
inline constexpr uint32_t WM_LASER_ALARM = WM_USER + 65;         // 1089
inline constexpr uint32_t WM_AIR_ALARM = WM_USER + 66;           // 1090
inline constexpr uint32_t WM_MOTOR_X_ALARM = WM_USER + 67;       // 1091
inline constexpr uint32_t WM_MOTOR_Y_ALARM = WM_USER + 68;       // 1092
inline constexpr uint32_t WM_MOTOR_Z_ALARM = WM_USER + 69;       // 1093
inline constexpr uint32_t WM_LASER_STATUS = WM_USER + 70;        // 1094
inline constexpr uint32_t WM_EXT_PAUSE = WM_USER + 71;           // 1095
inline constexpr uint32_t WM_EXT_CONTINUE = WM_USER + 72;        // 1096
inline constexpr uint32_t WM_HW_JOG_A = WM_USER + 81;            // 1105, lParam button state
inline constexpr uint32_t WM_HW_JOG_B = WM_USER + 82;            // 1106, lParam button state
inline constexpr uint32_t WM_CLAMP1_SET = WM_USER + 83;          // 1107, lParam button state
inline constexpr uint32_t WM_CLAMP2_SET = WM_USER + 84;          // 1108
inline constexpr uint32_t WM_CURTAIN_PAUSE = WM_USER + 85;       // 1109
inline constexpr uint32_t WM_CURTAIN_PAUSE2 = WM_USER + 86;      // 1110
inline constexpr uint32_t WM_HW_CLAMP_TOGGLE = WM_USER + 87;     // 1111, wParam platform (0, 1)
inline constexpr uint32_t WM_DOOR_OPEN_PAUSE = WM_USER + 89;     // 1113, lParam 1 opened, 0 closed
inline constexpr uint32_t WM_PLAT1_BACK_AT_LOAD = WM_USER + 91;  // 1115
inline constexpr uint32_t WM_PLAT2_BACK_AT_LOAD = WM_USER + 92;  // 1116
inline constexpr uint32_t WM_RESET_OUTPUTS = WM_USER + 93;       // 1117, wParam the caller's code
inline constexpr uint32_t WM_LOAD_PLATFORM_FILE = WM_USER + 94;  // 1118
inline constexpr uint32_t WM_KNIFE_DONE = WM_USER + 97;          // 1121
inline constexpr uint32_t WM_PLC_ALARM = WM_USER + 98;           // 1122
inline constexpr uint32_t WM_OPTIMIZE_DONE = WM_USER + 99;       // 1123
inline constexpr uint32_t WM_VISION_CMD = WM_USER + 100;         // 1124
inline constexpr uint32_t WM_REEL_LASER_SETUP = WM_USER + 101;   // 1125
inline constexpr uint32_t WM_WATER_ALARM = WM_USER + 102;        // 1126
inline constexpr uint32_t WM_UNLOAD_DONE_PULSE = WM_USER + 103;  // 1127
inline constexpr uint32_t WM_DUST_OPEN = WM_USER + 104;          // 1128
inline constexpr uint32_t WM_AXIS_LIMIT = WM_USER + 105;         // 1129, lParam axis
inline constexpr uint32_t WM_CLAMP3_SET = WM_USER + 108;         // 1132
inline constexpr uint32_t WM_OPERATOR_MODE = WM_USER + 109;      // 1133
inline constexpr uint32_t WM_RESTORE_VIEW = WM_USER + 112;       // 1136
inline constexpr uint32_t WM_PLATFORM_CLEAN = WM_USER + 113;     // 1137
inline constexpr uint32_t WM_RESET_MARK_LIST = WM_USER + 114;    // 1138

// ---- to the process panel ----
inline constexpr uint32_t WM_PLATFORM_CHANGED = WM_USER + 95;    // 1119
inline constexpr uint32_t WM_FINISH_BEEP = WM_USER + 90;         // 1114, posted by the panel to itself
inline constexpr uint32_t WM_HOME_STARTED = WM_USER + 115;       // 1139
inline constexpr uint32_t WM_HOME_DONE = WM_USER + 116;          // 1140
// sent by the code window's marking worker: wParam 1 its start step, 0 its end
inline constexpr uint32_t WM_MARKING_RUN = WM_USER + 130;        // 1154

// The button-poll thread's names for the same messages.
inline constexpr uint32_t WM_HW_OUTPUT10 = WM_TOGGLE_OUT10;
inline constexpr uint32_t WM_HW_OUTPUT11 = WM_TOGGLE_OUT11;
inline constexpr uint32_t WM_HW_JOG_Z = WM_HW_JOG_A;
inline constexpr uint32_t WM_HW_JOG_AXIS4 = WM_HW_JOG_B;
inline constexpr uint32_t WM_HW_CLAMP = WM_CLAMP1_SET;
inline constexpr uint32_t WM_HW_CURTAIN = WM_CURTAIN_PAUSE;
