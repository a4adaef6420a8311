/*
 * Fixes the numbers that tie the view's code to its Windows resources. The values are compile-time
 * constants, so they can serve as case labels or message map entries, and they produce no code of
 * their own. Within the command ids each number has to stay unique, or one command would be taken
 * for another. The resource compiler reads only preprocessor directives from a header, so these
 * names mean nothing to it: a number changed here has to be changed in the menus, ribbon and
 * dialogs as well. WM_COMMAND carries the id in 16 bits, which leaves 65535 as the upper limit.
 */
#pragma once
// Command ids of the main view: ribbon buttons, the canvas context menus and the
// accelerators all issue these numbers, and the view dispatches them by number, so a
// command behaves the same whichever way it was given. Menu and dialog template ids of
// the view sit at the end.

// ---- Device set-up and calibration ----------------------------------------------
constexpr int ID_BTN_COMMAND = 1810;
constexpr int ID_BTN_MOTOR_PARA = 1816;
constexpr int ID_BTN_SCANNER_PARA = 1811;
constexpr int ID_BTN_LASER_PARA = 1783;
constexpr int ID_BTN_CAMERA_PARA = 1812;
constexpr int ID_BTN_WORKTABBLE_PARA = 1813;
constexpr int ID_BTN_SCANNER_CALI = 1784;
constexpr int ID_LAYER_PARA = 1767;
constexpr int ID_BTN_AUTOFOCUS = 1814;
constexpr int ID_BTN_IOSTATE = 1803;
constexpr int ID_SPLITBLOCK = 33042;
// Has the prefix and number range of a dialog template although it stands among the commands.
// Windows keeps template ids and command ids apart, so 220 needs to be unique only among ids of
// its own kind.
constexpr int IDD_LAYER_MAP = 220;
constexpr int ID_BTN_LASER = 1792;
constexpr int ID_BTN_CONTROL = 1817;
constexpr int ID_BTN_ARRAYPROCESS = 1825;
constexpr int ID_POPUP_ARRAYPROCESS = 32927;
constexpr int ID_QRCODE = 33056;

// ---- Selected drills to a process layer (context menu "To layer") ---------------
constexpr int ID_TO_LAYER_MARK = 1768;
// Layer n has the id 1768 + n for n from 1 to 10, so layer 4 is 1772. The ids between the two
// named ends have no constant here but are taken.
constexpr int ID_TO_LAYER_1 = 1769;  // .. 1778 for layers 1 to 10
constexpr int ID_TO_LAYER_10 = 1778;
// Breaks the run: 1768 + 11 would give 1779, not 1860. Layer 12 fits the formula again with 1780,
// so a range test from layer 1 to layer 12 would miss layer 11.
constexpr int ID_TO_LAYER_11 = 1860;
constexpr int ID_TO_LAYER_12 = 1780;

// ---- Origin, mirror, rotation ----------------------------------------------------
constexpr int ID_POPUP_SETZERO = 32873;
constexpr int ID_BTN_SETZERO_TOPLEFT = 1797;
constexpr int ID_POPUP_SETZERO_TOPLEFT = 32916;
// Lies outside the 1797 to 1801 block of the other origin buttons, so a range test over that block
// does not catch it.
constexpr int ID_SETZERO_TOPRIGHT = 32914;
constexpr int ID_POPUP_SETZERO_TOPRIGHT = 32917;
constexpr int ID_BTN_SETZERO_BOTTOMLEFT = 1799;
constexpr int ID_POPUP_SETZERO_BOTTOMLEFT = 32918;
constexpr int ID_BTN_SETZERO_BOTTOMRIGHT = 1800;
constexpr int ID_POPUP_SETZERO_BOTTOMRIGHT = 32920;
constexpr int ID_BTN_SETZERO_CENTER = 1801;
constexpr int ID_POPUP_SETZERO_CENTER = 32921;
constexpr int ID_BTN_MIRROR_X = 1804;
constexpr int ID_POPUP_MIRROR_X = 32928;
constexpr int ID_BTN_MIRROR_Y = 1805;
constexpr int ID_POPUP_MIRROR_Y = 32929;
// The button ids do not follow the angle: 1806 is 180, 1807 is 270 and 1808 is 90. The popup ids
// do, from 32930 to 32932, so an angle worked out by offset is right only for the popup set.
constexpr int ID_BTN_ROTATE_90 = 1808;
constexpr int ID_POPUP_ROTATE_90 = 32930;
constexpr int ID_BTN_ROTATE_180 = 1806;
constexpr int ID_POPUP_ROTATE_180 = 32931;
constexpr int ID_BTN_ROTATE_270 = 1807;
constexpr int ID_POPUP_ROTATE_270 = 32932;
constexpr int ID_POPUP_ROTATE_ANY = 32877;
constexpr int ID_BTN_DATA_OFFSET = 1833;
constexpr int ID_POPUP_DATA_OFFSET = 33059;

// ---- Selection and locate modules ------------------------------------------------
constexpr int ID_PAN_DYNAMIC = 32902;
constexpr int ID_BTN_SEL_CUT = 1819;
constexpr int ID_BTN_REVERSE_SEL = 1820;
constexpr int ID_BTN_ALLSEL = 1795;
// Button and popup ids of this group run in different orders. Enter/exit differs by 31224 (1821
// and 33045) but remove by 31226 (1822 and 33048), so each pair has to be matched by name.
constexpr int ID_BTN_ENTEREXITLOCATEMODULE = 1821;
constexpr int ID_POPUP_ENTEREXITLOCATEMODULE = 33045;
constexpr int ID_BTN_REMOVEFROMLOCATEMODULE = 1822;
constexpr int ID_POPUP_REMOVEFROMLOCATEMODULE = 33048;
constexpr int ID_ADDTOLOCATEMODULE = 1823;
constexpr int ID_POPUP_ADDTOLOCATEMODULE = 33047;
constexpr int ID_BTN_DELETELOCATEMODULE = 1824;
constexpr int ID_POPUP_DELETELOCATEMODULE = 33046;
constexpr int ID_SELECT_CURRENT_LAYER = 32906;  // Ctrl+Q
constexpr int ID_REVERSE_SELECT = 1886;

// ---- Edit commands ---------------------------------------------------------------
constexpr int ID_BTN_SHOWVERTEXSMARK = 1827;
constexpr int ID_POPUP_SHOWVERTEXSMARK = 32895;
constexpr int ID_BTN_CLEARVERTEXSMARK = 1828;
constexpr int ID_POPUP_CLEARVERTEXSMARK = 32894;
constexpr int ID_BTN_ERASE = 1829;
constexpr int ID_POPUP_ERASE = 32852;
constexpr int ID_BTN_REDO = 1831;
constexpr int ID_POPUP_REDO = 32876;
// Same value as MFC's standard redo id, as 57643 is for undo. Read as a signed 16-bit number it
// turns negative (57644 becomes -7892), so ids have to be compared unsigned or as int.
constexpr int ID_EDIT_REDO = 57644;
constexpr int ID_BTN_UNDO = 1830;
constexpr int ID_POPUP_UNDO = 32875;
constexpr int ID_EDIT_UNDO = 57643;

// ---- Tools, camera and stage -----------------------------------------------------
constexpr int ID_INTERFERE_MOVE_TEST = 1832;
constexpr int ID_POPUP_CCD_MOVE_HERE = 32874;
constexpr int ID_CTRL_TEST = 32945;
constexpr int ID_BTN_OFFSET = 1861;
constexpr int ID_CAMERA = 32878;
constexpr int ID_CREATE_DATA = 1864;
constexpr int ID_BREAK_DRILL = 2046;
constexpr int ID_BTN_REESPLITBLOCK = 1865;
// Falls among the template numbers below, which is no clash because commands are looked up
// separately.
constexpr int ID_TEST_CUTTING = 394;
constexpr int ID_CTRL_MOVETOZFCC = 32899;
constexpr int ID_BTN_MOVETO_SCANNER = 1884;
constexpr int ID_BTN_MOVETO_CAMERA = 1885;
constexpr int ID_FILL = 1896;
constexpr int ID_POPUP_CUT_PREVIEW = 33060;
constexpr int ID_POPUP_DELETE_PREVIEW = 33061;
constexpr int ID_LOAD_SECOND_DRAWING = 32774;

// ---- Process panel forwards ------------------------------------------------------
constexpr int ID_BTN_SUB = 1888;
constexpr int ID_LASER_SWITCH = 1889;
constexpr int ID_PANEL_RETURN_HOME = 1890;
constexpr int ID_PANEL_SELECT_ALL = 1891;
constexpr int ID_PANEL_CUT_SELECTION = 1892;
constexpr int ID_BTN_ALL_CLEAR = 1893;
constexpr int ID_PANEL_MOVE_LOCATOR = 1894;
// Not part of the 1888 to 1895 run that holds the other panel commands; a range test for the panel
// needs this id as an extra case. The next number after the run, 1896, is already ID_FILL.
constexpr int ID_PANEL_MOVE_ZERO = 1796;
constexpr int ID_PANEL_UNLOAD = 1895;

// ---- Second command group: layers, tools, production dialogs, drawing ------------
constexpr int ID_BTN_SEL_LAYER = 1931;
constexpr int ID_BTN_SEL_MARK = 1932;
// Here the run has no break: layer n is 1932 + n up to 12, so layer 11 is 1943. The offset differs
// from the "To layer" ids, and n = 0 gives ID_BTN_SEL_MARK.
constexpr int ID_BTN_SEL_LAYER1 = 1933;  // .. 1944 for layers 1 to 12
constexpr int ID_BTN_SEL_LAYER12 = 1944;
constexpr int ID_TOOL_MEASURE = 32911;
constexpr int ID_CAP_PARA = 1950;
constexpr int ID_SHOW_AREA = 1954;
constexpr int ID_BTN_HELP = 1955;
constexpr int ID_BTN_QUICKFOCUS = 1956;
constexpr int ID_BTN_HIDE = 1978;
constexpr int ID_BTN_DISTRICTCALI = 1990;
constexpr int ID_BTN_SELECT_SIZE = 2045;
constexpr int ID_REDUCE_EXPAND = 2050;
constexpr int ID_BTN_FLYCUTPARA = 1952;
constexpr int ID_BTN_OPEN_CVN_FILE = 1970;
constexpr int ID_BTN_MCC_LOG = 1960;
constexpr int ID_BTN_DATA_OPTIMIZE = 1957;
constexpr int ID_BTN_MANUAL_BLOCK = 1948;
constexpr int ID_BTN_SEL_BLOCK = 1988;
constexpr int ID_BTN_ONE_KEY_ADD_LACATE_MODULE = 2010;
constexpr int ID_BTN_CUSTOM_SPLIT = 2107;
constexpr int ID_BTN_MANUAL_BLOCK_SORT = 1924;
constexpr int ID_BTN_SELECT_CUT_DRILL = 1985;
// The shape ids are not in the order listed: circle (33068) comes before rectangle (33069), and
// 33070 has no name here. Offset drawing has its number far outside the group.
constexpr int ID_DRAW_LINE = 33067;
constexpr int ID_DRAW_RECTANGLE = 33069;
constexpr int ID_DRAW_CIRCLE = 33068;
constexpr int ID_DRAW_ARC = 33072;
constexpr int ID_DRAW_ELLIPSE = 33073;
constexpr int ID_DRAW_POLYLINE = 33071;
constexpr int ID_DRAW_SPLINE = 33074;
constexpr int ID_DRAW_OFFSET = 1976;
constexpr int ID_BREAK_INTO_SEGMENTS = 1968;
constexpr int ID_JOIN_CONTOURS = 1969;
constexpr int ID_REVERSE_VERTICES = 1980;
constexpr int ID_START_AT_NEAREST_VERTEX = 1982;

// ---- Menus of the canvas ---------------------------------------------------------
constexpr int IDR_MENU_EDIT = 128;
constexpr int IDR_POPUP_2D = 174;   // "Popup2D": nothing selected
constexpr int IDR_POPUP_2D2 = 175;  // "Popup2D2": a selection

// ---- Dialog templates the view opens ---------------------------------------------
constexpr int IDD_AUTOFOCUS = 191;
constexpr int IDD_LOADING = 212;
constexpr int IDD_ARRAY_PROCESS = 219;
constexpr int IDD_SPLIT_BLOCK = 239;
constexpr int IDD_BITMAP_GRAB_PROMPT = 236;
constexpr int IDD_PROGRESS = 441;
constexpr int IDD_LAYER_PARA = 269;
constexpr int IDD_LAYER_PARA_ONLY = 654;
constexpr int IDD_DEVICE_PARAMETER = 561;
constexpr int IDD_ROTATION_VALUE = 261;
constexpr int IDD_DATA_OPT_PROGRESS = 535;
constexpr int IDD_DATA_COMPARE_RESULT = 537;
constexpr int IDD_ADD_TO_LOCATE_MODULE = 247;
constexpr int IDD_DELETE_LOCATE_MODULE = 248;
constexpr int IDD_LASER_CONTROL = 295;
