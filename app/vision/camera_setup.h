#pragma once
// The camera page's rules without windows: the light commands, the password lock, the
// scale and offset computations and the engraved test figures.

#include <string>
#include <vector>

/// "EPWM 50000,n" (light 1) or "EPWM2 50000,n" (light 2) for a level 0-255.
std::string LightPwmCommand(int light, int level);

/// The inputs unlock only with the settings password, never with an empty one.
bool PasswordUnlocks(const std::string& entered, const std::string& password);

/// Which inputs the page enables.
struct TCameraPageEnables {
  bool inputs = false;        ///< everything but the groups below
  bool safeZ = false;         ///< the safe-Z edit and its take-current button
  bool secondOffsets = false; ///< offsets 2 and 3
};
TCameraPageEnables CameraPageEnables(bool unlocked, bool useSafeZ, bool dualOffsets);

/// Scale from a platform position the image width (height) away: |W / x|; 0 at x 0.
double ScaleFromPosition(int imagePixels, double position);
/// One automatic-scale reading L off the image centre: |(p - size/2) / L|.
double ScaleReading(double pixel, int imagePixels, double length);

/// The camera offset from a recognised engraving: engraving - platform - image offset.
void OffsetByRecognition(double engraveX, double engraveY, double platformX, double platformY, double px, double py,
                         int width, int height, double scale, double& offsetX, double& offsetY);

/// One scanner step of a test figure.
struct TScanStep {
  enum EKind { kJump, kMark, kArc, kLaserOn, kLaserOff } kind = kJump;
  double x = 0, y = 0;  ///< target, or the arc's centre
  double angle = 0;     ///< arc sweep in degrees
  bool operator==(const TScanStep&) const = default;
};

enum ETestShape { kShapeSquare = 0, kShapeCircle = 1, kShapeCross = 2 };
/// The engraving of the page's test (figure centred on the scanner origin, size the
/// edge or diameter); square and circle repeated, the cross once.
std::vector<TScanStep> EngraveFigure(int shape, double size, bool fill, double gap, int repeat);

/// The page's three Z values.
enum ECameraZ { kSharpImageZ = 0, kFocusZ = 1, kSafeZ = 2 };
/// The motor a Z value moves: 7 for the sharp-image Z when the camera rides its own
/// axis, 5 or 6 by head on two-head machines (AxisCtrlMode 2), else 3.
int CameraZMotor(ECameraZ which, int axisCtrlMode, int head, bool cameraOnAxis6);
/// Machine types 6 and 8 move the platform's Z (motor 3) on the platform's own
/// controller (the second one); every other Z goes to the primary controller.
inline bool CameraZOnPlatformController(int motor, int axisCtrlMode) {
  return motor == 3 && (axisCtrlMode == 6 || axisCtrlMode == 8);
}
/// Take-current reads that motor directly, except the plain platform Z (motor 3 and
/// head 1's motor 5), which comes with the platform position.
inline bool CameraZReadsMotor(int motor, int head) { return motor == 7 || motor == 6 || (motor == 5 && head != 1); }
/// Z moves only on machines with a Z axis in use.
inline bool CameraZMoves(bool haveAxisZ, bool noUseAxisZ) { return haveAxisZ && !noUseAxisZ; }

/// How a camera is brought over the engraving: a platform move, or on machines whose
/// camera rides its own X axis (HaveCCDAxis) the platform's Y axis and motor 8.
struct TCameraMove {
  bool cameraAxis = false;
  double x = 0, y = 0;  ///< platform target; with the camera axis: motor 8's target and the Y axis's
  int yAxis = 0;        ///< 2 (camera 1) or 6 (camera 2) with the camera axis
};
/// The camera offsets of the page (offset 1, 2 and 3, X and Y).
struct TCameraOffsets {
  double x[3] = {0, 0, 0};
  double y[3] = {0, 0, 0};
};
/// Camera 1 (1201) or 2 (1585) over the engraving at (ex, ey): the combined-light
/// machine takes offset 3 for camera 1; originX is the platform's work origin X.
TCameraMove CameraOverEngraving(int camera, double ex, double ey, const TCameraOffsets& offsets, bool combinedLight,
                                bool cameraAxis, double originX);

/// The image scale (pixels per mm) an offset's recognition converts with.
struct TScaleChoice {
  double kcr = 0, kcr2 = 0;
  bool highLowMirror = false;  ///< [MISC] HighAndLowPowerMirror
  bool leftIsInUse = false;    ///< LeftCCDID equals UsingCCDID
  bool doubleFactor = false;   ///< [MCC] DoubleAdgMode or DoubleCameraFactor
  bool head1 = true;
};
double RecognitionScale(int offset, const TScaleChoice& c);

/// Which keys the page's sharp-image Z (1162), focus Z (1222) and scale (1165) show and
/// save: ZFCC, HeadHeight and Kcr, or the second camera's ZFCC2, HeadHeight2 and Kcr2.
struct TCameraPageKeys {
  bool second = false;    ///< ZFCC2 and HeadHeight2
  int scale = 1;          ///< 1 Kcr, 2 Kcr2, 0 neither (the field keeps its value, unsaved)
  bool forceDual = false; ///< the page switches the dual offsets on when it loads
};
/// head1: current head 1 on platform 1; doubleFactor: DoubleAdgMode or DoubleCameraFactor.
TCameraPageKeys CameraPageKeys(bool head1, bool highLowMirror, bool leftIsInUse, bool doubleFactor);
