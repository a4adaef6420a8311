#pragma once
// The settings the locator reads, copied out of the parameter store in one go (their
// documented defaults when there is no store).

#include <string>

class CParaStore;

struct TLocatorSettings {
  // GlobalPara.ini [SYSTEM]
  int recognizeDelayMs = 500;
  int recognizeCount = 1;
  int markLocFailBeepTime = 2000;
  double maxPermitScale = 0.12;
  double markLocatorMaxOffset = 2;
  int accurateMarkLocMode = 0;
  int markLocAllowance = 20;
  int syncLocatorCut = 0;
  int markLocatorCount = 2;
  int noAutoLocAsRepeatCut = 0;
  int setMajorRcoType = 0;
  int recogniseFailPullOut = 0;
  int useOneMarkLocator = 0;
  int haveCcdAxis = 0;
  int useMarkPointBindMode = 0;
  int newCalMarkMode = 0;
  int checkRotate = 0;
  double rotateLimit = 1;
  int checkMarkNumBeforeLoc = 0;
  int useAutoProcess = 0;
  int dataZeroPos = 0;
  double platOffsetX = 0, platOffsetY = 0, platOffsetX2 = 0, platOffsetY2 = 0;
  // PrefDev.ini
  double maxPermitOffset = 25;
  int axisCtrlMode = 0;
  double kcr = 200, kcr2 = 200;
  int imageWidth = 1280, imageHeight = 960;
  double camOffsetX = 0, camOffsetY = 0, camOffsetX2 = 0, camOffsetY2 = 0;
  int leftCcdId = 0, rightCcdId = 0, usingCcdId = 0;
  int highAndLowPowerMirror = 0;
  int teldaVersion = 0;
  int haveAoiCheck = 0;
  double aoiOffsetX = 0, aoiOffsetY = 0;
  int multiCcdLocation = 0;
  double cutRangeLeft = 0, cutRangeRight = 400;
  int doubleAdgMode = 0, doubleCameraFactor = 0;
  int haveAxisZ = 1;
  double zfcc = 0, zfcc2 = 0, focusOffset = 0;
  int noUseAxisZ = 0, isCcdUseAxis6 = 0, useVacuumTest = 0;
  int useMarkLocFailMoreModes = 0;
  double moveTolerance = 0.01;
  int moveTimeoutMs = 5000;
  int locatorMode = 0;
  std::string lowCameraModels[4];  ///< [MISC] LocatorMode12..15: rows 0, 1, 2, then every further row
  int havePowerLight = 0, powerLightCh = 1, powerLightCh2 = 2, powerLightValue = 0, powerLightValue2 = 0;
  // PrefDpa.ini [MACHANICALARM]
  int rejectReload1 = 0, rejectReload2 = 0, useMarkFailed = 0;
  // CoilAutoProc.ini
  int coilWorkMode = 0;
  int manySectionCut = 0;
  int lengCutType = 0;
  int coilReduceExpand = 0;
  double coilReduceX = 0, coilReduceY = 0, coilReduceX2 = 0, coilReduceY2 = 0;
  // PrefCtrl.ini
  int expandSearchAround = 0;
  double searchRadius = 3;
  int reduceExpand = 0;
  double reduceExpandX = 0, reduceExpandY = 0;
  // PrefSys.ini
  int operationMode = 1;
  int language = 1;

  /// The fitting mode handed to each transform: values of 6 and more count as 0.
  int FitMode() const { return newCalMarkMode >= 6 ? 0 : newCalMarkMode; }
  static TLocatorSettings From(const CParaStore* store);
};
