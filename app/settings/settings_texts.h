#pragma once
// Texts of the settings windows that the program's string table does not hold, by
// their string id, in the interface language (res::InterfaceLanguage).

#include <string>
#include <vector>

namespace settings {

// String ids of the settings windows.
inline constexpr int kTextSaveSuccess = 32803;
inline constexpr int kTextPasswordError = 33083;
inline constexpr int kTextSavePlatLog = 33082;
inline constexpr int kTextCalculateQuestion = 33240;
inline constexpr int kTextStop = 33086;
inline constexpr int kTextTestDirection = 33386;
inline constexpr int kTextVerifyDirection = 33389;
inline constexpr int kTextSaveMotor = 33307;
inline constexpr int kTextCurrentUp = 33291;
inline constexpr int kTextCurrentDown = 33297;
inline constexpr int kTextCurrentTo = 33387;
inline constexpr int kTextSetCurrent = 33388;
inline constexpr int kTextCurrentDownQuestion = 33390;
inline constexpr int kTextSaveLaser = 33301;
inline constexpr int kTextSetFreqFailed = 33212;
inline constexpr int kTextSetPowerFailed = 33213;
inline constexpr int kTextApplyLog = 33214;
inline constexpr int kTextLaserOnQuestion = 33216;
inline constexpr int kTextOneKeyQuestion = 33217;
inline constexpr int kTextShutterOpenLog = 33290;
inline constexpr int kTextEmissionOnLog = 33292;
inline constexpr int kTextExternalTriggerLog = 33293;
inline constexpr int kTextOutputOnLog = 33294;
inline constexpr int kTextEmissionOffLog = 33295;
inline constexpr int kTextShutterCloseLog = 33296;
inline constexpr int kTextInternalTriggerLog = 33298;
inline constexpr int kTextOutputOffLog = 33299;
inline constexpr int kTextStatusLog = 33300;
inline constexpr int kTextControlSaveFailed = 32831;
inline constexpr int kTextWarningCaption = 32819;
// The motion control and the console.
inline constexpr int kTextClosingMotors = 32970;
inline constexpr int kTextOpeningServo = 32971;
inline constexpr int kTextActivatingMotors = 32972;
inline constexpr int kTextServoOpened = 32973;
inline constexpr int kTextServoClosed = 32974;
inline constexpr int kTextCommand = 33288;
// The sharpness auto focus.
inline constexpr int kTextFocusStartSharp = 33284;
inline constexpr int kTextFocusNoEdges = 33285;
inline constexpr int kTextFocusFound = 33286;
// The scanner calibration.
inline constexpr int kTextNoSelection = 32782;
inline constexpr int kTextColumnNumber = 32789;
inline constexpr int kTextColumnTheory = 32790;
inline constexpr int kTextColumnActual = 32791;
inline constexpr int kTextColumnOffset = 33101;
inline constexpr int kTextPause = 33102;
inline constexpr int kTextContinue = 33103;
inline constexpr int kTextCaliStart = 33309;
inline constexpr int kTextCaliApply = 33310;
inline constexpr int kTextCaliGenerate = 33311;
inline constexpr int kTextTooManyPoints = 33321;
inline constexpr int kTextCaliWriteParameters = 33322;
inline constexpr int kTextCaliCodeList = 33323;
inline constexpr int kTextCaliMarking = 33324;
inline constexpr int kTextCaliZToCamera = 33325;
inline constexpr int kTextCaliRecogniseFailed = 33326;
inline constexpr int kTextCaliMaxOffset = 33327;
inline constexpr int kTextCaliOverLimit = 33328;
inline constexpr int kTextCaliDone = 33329;
inline constexpr int kTextCaliFailed = 33330;

/// The text of the id in the interface language; the id itself when unknown.
std::string Text(int id);
/// The text of the id in the given language (1 simplified, 2 traditional, else English).
std::string Text(int id, int language);
/// Every id the table holds.
std::vector<int> TextIds();

}  // namespace settings

namespace settings {
/// The report of a parameter file that could not be written.
std::string SaveFailedText(const std::string& file);
/// The refusals of a settings field, in the interface language: a text that is not a
/// number, not an integer, or a number below the field's minimum.
std::string FieldNotANumberText();
std::string FieldNotAnIntegerText();
std::string FieldBelowMinimumText(double minimum);
}  // namespace settings
