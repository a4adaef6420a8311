/*
 * Gives the dialog templates, controls and texts of the program one shared set of integer ids. The
 * constants are plain ints fixed at compile time, so they can serve as case labels, and each
 * source file that includes the header gets its own copy without a clash at link time. Nothing
 * makes the compiler reject two names with the same number or an id of the wrong kind. The
 * sections follow the windows, not the numbers, so search the whole header before giving out a new
 * number.
 */
#pragma once
// Resource ids of the operator program: dialog templates, controls, strings.
// A widget's objectName is its id in decimal, so tests find a control by its id.

// ---- Production records, users and rights, logs -------------------------------
// Dialog templates.
constexpr int IDD_OUTPUT_DIALOG = 196;
constexpr int IDD_CUT_RECORD = 216;
constexpr int IDD_LOGIN = 217;
constexpr int IDD_CUTTING_DONE_TIPS = 235;
constexpr int IDD_OP_LOG = 396;
constexpr int IDD_QR_LOG = 408;
constexpr int IDD_CAP_LOG = 491;

// The default and cancel buttons of every dialog.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Controls shared by the record viewers.
constexpr int IDC_QUERY = IDOK;
// An alias of the cancel id, as IDC_QUERY is of the default one. Both names stand for 2, so one
// switch cannot have a case for each: the compiler rejects the duplicate label.
constexpr int IDC_CLOSE = IDCANCEL;
constexpr int IDC_EXPORT = 1380;
constexpr int IDC_FROM_DATE = 1494;
constexpr int IDC_FROM_TIME = 1496;
constexpr int IDC_TO_DATE = 1503;
constexpr int IDC_TO_TIME = 1506;
// Lies inside the span of the date and time ids. A loop from IDC_FROM_DATE (1494) to IDC_TO_TIME
// (1506) would also meet this one and the totals 1498 to 1500, so name the four fields one by one.
constexpr int IDC_ROW_COUNT = 1497;
constexpr int IDC_DATA_RESET = 1887;

// Operation, QR-code and production log viewers.
constexpr int IDC_LOG_LIST = 1599;
constexpr int IDC_QR_LIST = 1884;
constexpr int IDC_LEVEL_FILTER = 2177;
constexpr int IDC_RECORD_INFO = 1851;
constexpr int IDC_RECORD_ALARM = 1852;
constexpr int IDC_CAP_AREA_TOTAL = 1498;
constexpr int IDC_CAP_PIECE_TOTAL = 1499;
constexpr int IDC_CAP_LENGTH_TOTAL = 1500;
// Not next to its total: the three totals run from 1498 to 1500, while this label is 2562, so no
// fixed offset leads from a total to a label.
constexpr int IDC_CAP_LENGTH_LABEL = 2562;

// Cut record viewer.
constexpr int IDC_CUT_LIST = 1481;
constexpr int IDC_CUT_TOTAL_TIME = 1508;
constexpr int IDC_CUT_TIME_UNIT = 1501;
constexpr int IDC_CUT_TOTAL_DRILLS = 1511;
constexpr int IDC_CUT_FIRST_START = 1513;
constexpr int IDC_CUT_LAST_END = 1516;
constexpr int IDC_CUT_GROUP_BY_FILE = 1561;
constexpr int IDC_CUT_FILE_FILTER = 1562;
constexpr int IDC_CUT_RUNTIME_MIN = 1564;
constexpr int IDC_CUT_RUNTIME_MAX = 1565;
constexpr int IDC_CUT_USE_RUNTIME = 1566;

// Login.
constexpr int IDC_LOGIN_USER = 1483;
constexpr int IDC_LOGIN_PASSWORD = 1507;
constexpr int IDC_LOGIN_NEW_PASSWORD = 1510;
constexpr int IDC_LOGIN_CONFIRM = 1514;
// The numbers do not follow the order of declaration here: 1512 falls between the new password
// (1510) and its confirmation (1514).
constexpr int IDC_LOGIN_MODIFY = 1512;
constexpr int IDC_LOGIN_AT_START = 1867;

// Cutting-done notice.
constexpr int IDC_TIPS_TIME_EDIT = 1572;
constexpr int IDC_TIPS_FILE = 1573;
// A different control from IDC_TIPS_TIME_EDIT (1572). Both are plain ints, so mixing them up still
// compiles.
constexpr int IDC_TIPS_TIME = 1574;

// Output pane and output dialog.
constexpr int IDC_OUTPUT_TEXT = 1099;
constexpr int IDC_OUTPUT_COPY = 1106;
constexpr int IDC_OUTPUT_CLEAR = 1116;
constexpr int IDC_OUTPUT_AUTO_SHOW = 1118;
constexpr int ID_OUTPUT_PANE = 136;
// Same number as IDOK and IDC_QUERY, so the objectName "1" is not unique across windows. Start a
// lookup from the window that owns the control.
constexpr int IDC_OUTPUT_TABS = 1;
// Shares 2 with IDCANCEL and IDC_CLOSE, so the same care applies to a lookup by "2".
constexpr int IDC_OUTPUT_LIST = 2;

// Strings.
constexpr int IDS_OUTPUT_CAPTION = 139;
constexpr int IDS_OUTPUT_LOG_TAB = 164;
constexpr int IDS_SAVE_SUCCESS = 32803;
constexpr int IDS_CUT_START_TIME = 32951;
constexpr int IDS_CUT_END_TIME = 32952;
constexpr int IDS_CUT_FILE_NAME = 32953;
constexpr int IDS_CUT_RUNTIME = 32954;
constexpr int IDS_CUT_DRILLS = 32955;
constexpr int IDS_CUT_MIN_START = 32956;
constexpr int IDS_CUT_MAX_END = 32957;
constexpr int IDS_CUT_SUM_RUNTIME = 32958;
// The run has a gap: IDS_CUT_SUM_RUNTIME + 1 is 32959, which has no name here. Use the names, not
// arithmetic.
constexpr int IDS_CUT_SUM_DRILLS = 32960;
constexpr int IDS_CUT_COUNT = 32961;
constexpr int IDS_CUT_SUM_RECORDS = 32962;
constexpr int IDS_CUT_SUM_TIME = 32963;
constexpr int IDS_CUT_SUM_ALL_DRILLS = 32964;
constexpr int IDS_CUT_SUM_START = 32965;
constexpr int IDS_CUT_SUM_END = 32966;
constexpr int IDS_DATABASE_MISSING = 32984;
constexpr int IDS_LOG_HAPPEN_TIME = 33042;
constexpr int IDS_LOG_INFO_TYPE = 33043;
constexpr int IDS_LOG_INFO_LEVEL = 33044;
constexpr int IDS_QR_CODE = 33045;
constexpr int IDS_WRONG_PASSWORD = 33083;
constexpr int IDS_NO_PERMISSION = 33084;
constexpr int IDS_CONFIRM_CLEAR_RECORDS = 33147;
constexpr int IDS_LOGIN_NO_USER_ROW = 33219;
// Separate from IDS_WRONG_PASSWORD (33083), so a change to the text of one id does not reach the
// other.
constexpr int IDS_LOGIN_WRONG_PASSWORD = 33220;
constexpr int IDS_LOGIN_EMPTY_USER = 33221;
constexpr int IDS_LOGIN_PASSWORDS_DIFFER = 33222;
constexpr int IDS_LOGIN_CANNOT_MODIFY = 33223;
constexpr int IDS_NO_FILE_NAME = 33224;
// Separate from IDS_OPEN_FILE_ERROR (33007), which belongs to the start-up and document texts.
constexpr int IDS_OPEN_FILE_FAILED = 33225;

// ---- Application shell ----------------------------------------------------------
// Strings.
constexpr int IDS_CUT_ORDER_LEFT_UP_RIGHT = 102;
constexpr int IDS_FILE_NOT_SPLIT = 33008;
constexpr int IDS_UNKNOWN_ERROR_EXIT = 33019;
constexpr int IDS_SYMBOLS_INIT_FAILED = 33020;
constexpr int IDS_CUT_ORDER_LEFT_BOTTOM_RIGHT = 33104;
constexpr int IDS_CUT_ORDER_LEFT_BOTTOM_UP = 33105;
constexpr int IDS_CUT_ORDER_LEFT_UP_BOTTOM = 33106;
constexpr int IDS_CUT_ORDER_RIGHT_BOTTOM_LEFT = 33107;
// The cut orders sit in three places: 102, 33104 to 33108 with the default last, and 33391 to
// 33393. An order's index therefore cannot be added to a base id; it needs an explicit mapping.
constexpr int IDS_CUT_ORDER_DEFAULT = 33108;
constexpr int IDS_LAYER_PARA_GLOBAL_TAB = 33143;
constexpr int IDS_LAYER_PARA_LAYER_TAB = 33144;
constexpr int IDS_CUT_ORDER_RIGHT_BOTTOM_UP = 33391;
constexpr int IDS_CUT_ORDER_RIGHT_UP_BOTTOM = 33392;
constexpr int IDS_CUT_ORDER_RIGHT_UP_LEFT = 33393;
// ---- Application shell: start-up, documents --------------------------------------
constexpr int IDS_PROMPT_CAPTION = 32818;
constexpr int IDS_START_UNKNOWN_ERROR = 32979;
constexpr int IDS_ALREADY_RUNNING = 32980;
constexpr int IDS_LOADING_PARAMETERS = 32981;
constexpr int IDS_OPEN_FILE_ERROR = 33007;
constexpr int IDS_CHINESE_PROGRAM_DIR = 33088;
constexpr int IDS_SOFTWARE_OPEN_DONE = 33089;
constexpr int IDS_PROCESSING_BUSY = 33090;
constexpr int IDS_SAVE_FILE = 33133;

// ---- Main frame and process panel ----------------------------------------------
constexpr int IDS_RESTART_TO_APPLY = 104;
constexpr int IDS_ERROR_CAPTION = 32820;
constexpr int IDS_MOTION_ALARM_ABORT = 32866;
constexpr int IDS_FRAME_PARAM_DUAL_PLATFORM = 33095;
constexpr int IDS_FRAME_PARAM_AUTOMATION = 33096;
constexpr int IDS_AXES_NOT_HOMED = 33136;
constexpr int IDS_CONFIRM_EXIT = 33239;
constexpr int IDS_PLATFORM1_LOADED = 33266;
constexpr int IDS_PLATFORM2_LOADED = 33267;
constexpr int IDS_CURTAIN_BLOCKS_START = 33274;
constexpr int IDS_SHUTTING_DOWN = 33281;
constexpr int IDS_PLC_ALARM_PAUSE = 33313;
constexpr int IDS_VACUUM_ALARM_PAUSE = 33314;
constexpr int IDS_AIR_ALARM_PAUSE = 33315;
constexpr int IDS_LASER_ALARM_PAUSE = 33316;
constexpr int IDS_PLATFORM2_CURTAIN = 33317;
// The curtain pair runs opposite to the loaded pair: platform 1 is the higher number here (33318
// against 33317) but the lower one there (33266 against 33267). Adding a platform index to a base
// id would swap the curtain texts.
constexpr int IDS_PLATFORM1_CURTAIN = 33318;
constexpr int IDS_SAFETY_DOOR_PAUSE = 33319;
// ---- Main view: notices of its commands -------------------------------------------
constexpr int IDS_OPEN_DEVICE_FAILED = 32982;
constexpr int IDS_INIT_DEVICE_FAILED = 32983;
constexpr int IDS_PATH_NOT_EXIST = 33009;
constexpr int IDS_ENTER_LOCATE_MODULE_MENU = 33040;
constexpr int IDS_EXIT_LOCATE_MODULE_MENU = 33041;
constexpr int IDS_TOTAL_LENGTH = 33094;
constexpr int IDS_DATA_CHECK_PROBLEM = 33233;
constexpr int IDS_MOVE_CAMERA_HERE = 33257;
constexpr int IDS_CAMERA_TO_SCANNER = 33258;
constexpr int IDS_SCANNER_TO_CAMERA = 33259;
constexpr int IDS_NO_DRAWING_IN_BLOCK_MODE = 33263;

// ---- Job data operations (selection, origin, mirror, rotation, modules, splitting) --
// Nothing was collected for the split (the text asks for a selection).
constexpr int IDS_JOB_NOTHING_TO_SPLIT = 33027;
// No usable contour on the process layers Layer1 to Layer12.
constexpr int IDS_JOB_NO_SPLIT_CONTOURS = 33229;
constexpr int IDS_JOB_MODULE_COLOUR_REFUSED = 33036;
constexpr int IDS_JOB_UNMARK_SELECTION = 33115;
constexpr int IDS_JOB_MARK_ALL = 33116;
constexpr int IDS_JOB_MARK_NONE = 33117;
constexpr int IDS_JOB_TO_MARK_LAYER = 33193;
constexpr int IDS_JOB_TO_LAYER_N = 33194;
constexpr int IDS_JOB_DATA_OFFSET_MOVED = 33210;
constexpr int IDS_JOB_BLOCK_COUNT = 33211;
// Follows IDS_JOB_NO_SPLIT_CONTOURS (33229), while IDS_JOB_NOTHING_TO_SPLIT is far off at 33027,
// so a range test does not cover the split messages.
constexpr int IDS_JOB_SPLIT_FAILED = 33230;
constexpr int IDS_JOB_NO_SELECTION = 33246;
constexpr int IDS_JOB_ORIGIN_TOP_LEFT = 33247;
constexpr int IDS_JOB_ORIGIN_TOP_RIGHT = 33248;
constexpr int IDS_JOB_ORIGIN_BOTTOM_LEFT = 33249;
constexpr int IDS_JOB_ORIGIN_BOTTOM_RIGHT = 33250;
// Last of five consecutive origin ids: top left 33247 + 4 gives 33251, and + 5 would already be
// IDS_JOB_MIRROR_X.
constexpr int IDS_JOB_ORIGIN_CENTRE = 33251;
constexpr int IDS_JOB_MIRROR_X = 33252;
constexpr int IDS_JOB_ROTATION = 33253;
constexpr int IDS_JOB_INVALID_ANGLE = 33254;
constexpr int IDS_JOB_ENTER_MODULE_MODE = 33255;
constexpr int IDS_JOB_EXIT_MODULE_MODE = 33256;
// Continues straight after the camera texts 33257 to 33259 of the main view section, so
// neighbouring numbers can belong to different sections.
constexpr int IDS_JOB_SHOW = 33260;
constexpr int IDS_JOB_HIDE = 33261;
