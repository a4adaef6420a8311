/*
 * Implements the properties of the library itself, addressed by number. A value travels through
 * the shared property register: PutLibraryProp reads the register field that matches the given
 * type, checks it and stores it in the library settings or the selection options, while
 * GetLibraryProp copies the stored value back into the register. Both return 1 on success and 0 on
 * refusal, and a refused put leaves the setting as it was. Icon loading and caption updates go
 * through callbacks that other code registers.
 */
#include "engine/api/library_props.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "engine/api/camera_library.h"
#include "engine/api/handle_check.h"
#include "engine/api/library_folders.h"
#include "engine/api/library_settings.h"
#include "engine/api/prop_register.h"
#include "engine/database/engine_context.h"

namespace gx {
namespace {

// Slightly above 70 degrees (1.2217305 rad), so the strict comparison for id 146 still accepts
// exactly 70.
constexpr double kMaxOblique = 1.221731;  // 70 degrees

GxPropRegister& Reg() { return PropRegister(); }

// ---- Puts: each takes the register field of its property's type ---------------------

// An int property accepts an int put, or a bool put as 0 or 1.
bool IntArgument(int type, std::int32_t& value) {
  // Both types are read from intValue, so a bool put must have filled that field of the register
  // too, not just boolValue.
  if (type != kPropInt && type != kPropBool) return false;
  value = Reg().intValue;
  return true;
}

// Both limits are inclusive. A value outside them is refused, not clamped: with limits 2 and 15, a
// put of 16 returns 0 and the field keeps its old value.
int PutInt(std::int32_t& field, int type, std::int32_t lo = INT32_MIN, std::int32_t hi = INT32_MAX) {
  std::int32_t v = 0;
  if (!IntArgument(type, v) || v < lo || v > hi) return 0;
  field = v;
  return 1;
}

// Any nonzero value counts as true. The field's type is a template parameter, so flags need not be
// declared as bool.
template <class Flag>
int PutBool(Flag& field, int type) {
  if (type != kPropBool && type != kPropInt) return 0;
  field = static_cast<Flag>(type == kPropBool ? Reg().boolValue != 0 : Reg().intValue != 0);
  return 1;
}

int PutDouble(double& field, int type, double lo, double hi) {
  if (type != kPropDouble) return 0;
  const double v = Reg().doubleValue;
  // Written as a negated range test because each comparison with NaN is false. With limits of
  // -HUGE_VAL and HUGE_VAL, infinities pass and only NaN is refused.
  if (!(v >= lo && v <= hi)) return 0;  // also refuses NaN
  field = v;
  return 1;
}

// Stores the angle reduced to the range from 0 up to, but not including, 2 pi: -pi/2 becomes 3
// pi/2, and 5 pi becomes pi.
int PutAngle(double& field, int type) {
  if (type != kPropDouble || !std::isfinite(Reg().doubleValue)) return 0;
  double a = std::fmod(Reg().doubleValue, 2 * std::numbers::pi);
  if (a < 0) a += 2 * std::numbers::pi;
  // A tiny negative angle plus 2 pi can round to 2 pi itself, which would fall outside the range.
  if (a >= 2 * std::numbers::pi) a = 0;
  field = a;
  return 1;
}

// A text that is too long is cut, not refused: with a limit of 31, a text of 40 char16_t units is
// stored as its first 31 and the put still succeeds.
int PutText(std::u16string& field, int type, std::size_t maxLength) {
  if (type != kPropString) return 0;
  field.assign(Reg().Text().substr(0, maxLength));
  return 1;
}

// Keeps the resolved folder, not the text that was sent: ".\Fonts" is stored as the program folder
// followed by "/Fonts". A later change of the program folder therefore does not move it.
int PutFolder(std::u16string& field, int type, bool writable) {
  if (type != kPropString) return 0;
  auto resolved = ResolveFolder(Reg().Text(), Library().programFolder, writable);
  if (!resolved) return 0;
  field = *resolved;
  return 1;
}

// Holds the one loader slot, null until RegisterIconLoader is called. As a function-local static
// it can be set even while other files' static objects are being initialised.
IconLoader& TheIconLoader() {
  static IconLoader loader = nullptr;
  return loader;
}

CaptionFollower& TheCaptionFollower() {
  static CaptionFollower follower = nullptr;
  return follower;
}

// Icons: a handle or an int sets the icon handle; a text loads the icon from that
// file (an empty text removes it; a file that cannot be loaded is refused).
int PutIcon(void*& field, int type, int size) {
  switch (type) {
    case kPropHandle: field = Reg().handleValue; return 1;
    case kPropInt: field = reinterpret_cast<void*>(static_cast<std::intptr_t>(Reg().intValue)); return 1;
    case kPropString: {
      if (Reg().Text().empty()) {
        field = nullptr;
        return 1;
      }
      // Without a registered loader a file name is refused, while handles, ints and the empty text
      // still work.
      if (!TheIconLoader()) return 0;
      void* icon = TheIconLoader()(std::u16string(Reg().Text()), size);
      // The field is assigned only after a successful load, so a bad file leaves the previous icon
      // in place.
      if (!icon) return 0;
      field = icon;
      return 1;
    }
    default: return 0;
  }
}

// ---- Gets ------------------------------------------------------------------------------

int GiveInt(std::int32_t v) {
  // Both integer fields are filled, so a reader of either the 32-bit or the wide value finds the
  // same number.
  Reg().intValue = v;
  Reg().wideValue = v;
  return 1;
}

int GiveBool(bool v) {
  // The int field is set along with the bool, so a flag can also be read as an integer 0 or 1.
  Reg().boolValue = v ? 1 : 0;
  Reg().intValue = v ? 1 : 0;
  return 1;
}

int GiveDouble(double v) {
  Reg().doubleValue = v;
  return 1;
}

int GiveText(std::u16string_view v) {
  Reg().SetText(v);
  return 1;
}

int GiveHandle(void* v) {
  Reg().handleValue = v;
  return 1;
}

// The camera ids answer only while the camera library is loaded, and those of the
// picture only while a camera is connected.
int GiveCameraProp(int id, const LibrarySettings& s) {
  // Works in two stages: the ids about devices and the connection need only the loaded library,
  // and the remaining ones also need a connected camera. A refusal returns 0 and leaves the
  // register untouched.
  const GxCameraLibrary& lib = GxCameraLibrary::Get();
  if (!lib.Loaded()) return 0;
  const GxCameraState& cam = lib.Camera();
  switch (id) {
    case 80: return GiveInt(lib.DeviceCount());
    // A negative index means that no device is chosen, so there is no name to give.
    case 82: return s.cameraIndex >= 0 ? GiveText(lib.DeviceName(s.cameraIndex)) : 0;
    case 83: return GiveBool(cam.connected);
    default: break;
  }
  if (!cam.connected) return 0;
  switch (id) {
    case 84: return GiveText(cam.deviceName);
    case 86: return GiveInt(cam.width);
    case 87: return GiveInt(cam.height);
    case 88: return GiveInt(cam.bitsPerPixel);
    // Hands out a pointer into the camera's own frame buffer, not a copy, so it holds only as long
    // as that buffer is neither resized nor freed. An empty frame gives null; id 91 gives the
    // matching size in bytes.
    case 89: return GiveInt(cam.colorFormat);
    case 90: return GiveHandle(cam.frame.empty() ? nullptr : const_cast<std::uint8_t*>(cam.frame.data()));
    case 91: return GiveInt(static_cast<std::int32_t>(cam.frame.size()));
    default: return 0;
  }
}

}  // namespace

// There is a single slot: a later registration replaces the earlier one, and null switches loading
// from files off.
void RegisterIconLoader(IconLoader loader) { TheIconLoader() = loader; }

void RegisterCaptionFollower(CaptionFollower follower) { TheCaptionFollower() = follower; }

// The value itself is not a parameter: the caller must place it in the register first and pass the
// type that says which field holds it. Ids that only GetLibraryProp knows, such as 2, 11 and 131,
// fall to the default and are refused, which makes them read-only.
int PutLibraryProp(int id, int type) {
  LibrarySettings& s = Library();
  GxSelOptions& sel = EngineCtx().selOptions;
  switch (id) {
    case 3: {
      // The follower runs only after the caption is accepted, and it gets the stored text, already
      // cut to 31 units.
      if (PutText(s.caption, type, 31) == 0) return 0;
      // The windows and message boxes show their own copy of it.
      if (TheCaptionFollower()) TheCaptionFollower()(s.caption);
      return 1;
    }
    case 10: return PutText(s.helpFile, type, 31);
    case 13: return PutFolder(s.fontsFolder, type, false);
    case 14: return PutFolder(s.languageFolder, type, false);
    case 16: return PutFolder(s.templatesFolder, type, false);
    case 17: {
      if (PutFolder(s.configFolder, type, true) == 0) return 0;
      // Reached only when the folder passed the write check, so the flag cannot be set for a
      // folder that was refused.
      s.configWritable = true;
      return 1;
    }
    // The last argument is the icon size handed to the loader, 16 for the small and 32 for the big
    // icon.
    case 20: return PutIcon(s.smallIcon, type, 16);
    case 21: return PutIcon(s.bigIcon, type, 32);
    case 22: return 0;  // the working raster image keeps nothing for the host
    case 23: return PutText(s.valueDialogText, type, kPropTextCapacity - 1);
    case 25: return PutBool(s.rasterPrint, type);
    // One id serves two settings, and the type picks between them: a text sets the file name, a
    // bool the switch. Setting one does not change the other.
    case 26:
      // A bool or a text; an int would be taken for a flag by mistake.
      if (type == kPropString) return PutText(s.rasterFile, type, 255);
      if (type != kPropBool) return 0;
      return PutBool(s.rasterToFile, type);
    case 27: return PutBool(s.rasterOption27, type);
    case 28: return PutBool(s.rasterOption28, type);
    case 29: return PutBool(s.pointMarksInPixels, type);
    case 30: return PutBool(s.iterateErased, type);
    case 33: return PutBool(s.fileProgress, type);
    case 35:
      if (PutText(s.drawingExt, type, 16) == 0) return 0;
      // An empty text restores the default extension, so a put never leaves the extension empty.
      if (s.drawingExt.empty()) s.drawingExt = u"vxl";
      return 1;
    case 36: return PutText(s.emptyViewText, type, 31);
    case 37: return PutInt(s.emptyViewTextHeight, type, 10, 100);
    case 38: return PutInt(s.emptyViewTextColor, type);
    case 39: return PutBool(s.tabKeyOption, type);
    case 40: return PutBool(s.warnUndoEmpty, type);
    case 41: return PutInt(s.lowDetailTextHeight, type, 3, 15);
    case 42: return PutBool(s.selectionDrawOption, type);
    case 43: return PutBool(s.showExtents, type);
    case 51: return PutInt(sel.pickBoxSize, type, 2, 15);
    case 52: return PutBool(sel.pickByRect, type);
    // The ids from 51 to 68 go to the selection options in the engine context, not to the library
    // settings.
    case 53: return PutBool(sel.pickDrag, type);
    case 54: return PutBool(sel.pickAdd, type);
    case 55: return PutBool(sel.pickByLayer, type);
    case 56: return PutBool(sel.pickInPolygon, type);
    case 57: return PutBool(sel.pickInPolygonFilled, type);
    case 58: return PutBool(sel.pickInImage, type);
    case 59: return PutInt(sel.colorLine1, type);
    case 60: return PutInt(sel.colorLine2, type);
    case 61: return PutInt(sel.colorFill, type);
    case 62: return PutBool(sel.hatchFill, type);
    case 63: return PutBool(sel.enableGrips, type);
    case 64: return PutInt(sel.gripSize, type, 2, 15);
    case 65: return PutInt(sel.gripColorFill, type);
    case 66: return PutInt(sel.gripColorBorder, type);
    case 67: return PutInt(sel.gripEntityLimit, type, 1, 50);
    case 68: return PutBool(sel.gripNumbers, type);
    case 69: return PutInt(s.hostValue69, type);
    case 81: return PutInt(s.cameraIndex, type);
    case 85: {
      std::int32_t v = 0;
      // Here the range is the forbidden part: 1 to 39 are refused, while 0, negative numbers and
      // 40 upwards are stored.
      if (!IntArgument(type, v) || (v >= 1 && v <= 39)) return 0;
      s.cameraRecordSetting = v;
      return 1;
    }
    case 132: return PutBool(s.clearPtbufAfterUse, type);
    case 133: return PutBool(s.clearMpgonAfterDraw, type);
    case 141: return PutInt(s.paintTextAlign, type, 0, 12);
    case 142: {
      // The comparison refuses zero, negative numbers and NaN; isfinite is still needed for
      // positive infinity.
      if (type != kPropDouble || !(Reg().doubleValue > 0) || !std::isfinite(Reg().doubleValue)) return 0;
      s.paintTextHeight = Reg().doubleValue;
      return 1;
    }
    case 143: return PutDouble(s.paintTextWidth, type, 0.1, 10);
    case 144: return PutDouble(s.paintTextSpacing, type, 0, 3);
    case 145: return PutAngle(s.paintTextAngle, type);
    case 146: {
      if (type != kPropDouble) return 0;
      const double v = Reg().doubleValue;
      // Both limits are exclusive, and the negated form also refuses NaN.
      if (!(v > -kMaxOblique && v < kMaxOblique)) return 0;
      s.paintTextOblique = v;
      return 1;
    }
    case 147: return PutBool(s.paintTextUpsideDown, type);
    case 148: return PutBool(s.paintTextBackwards, type);
    case 149: return PutBool(s.paintTextFilled, type);
    case 150: return PutBool(s.paintTextOutline, type);
    case 161: return PutBool(s.barcodeAtCentre, type);
    case 162: return PutAngle(s.barcodeAngle, type);
    case 163: return PutDouble(s.barcodeMargin, type, 0, 0.5);
    case 164: return PutDouble(s.barcodeSetting164, type, -HUGE_VAL, HUGE_VAL);
    case 165: return PutBool(s.barcodeOption165, type);
    case 166: return PutInt(s.barcodeEcLevel, type, 0, 3);
    case 167: return PutBool(s.barcodeOption167, type);
    case 168: return PutDouble(s.barcodeWideRatio, type, 2, 3);
    case 169: return PutDouble(s.barcodeSetting169, type, -HUGE_VAL, HUGE_VAL);
    // The ids do not follow the array order: 193 is element 1 and 192 is element 2, and likewise
    // 196 and 195 below. GetLibraryProp uses the same mapping, so a change has to be made in both
    // places.
    case 191: return PutInt(s.markColors10001[0], type);
    case 193: return PutInt(s.markColors10001[1], type);
    case 192: return PutInt(s.markColors10001[2], type);
    case 194: return PutInt(s.markColors10000[0], type);
    case 196: return PutInt(s.markColors10000[1], type);
    case 195: return PutInt(s.markColors10000[2], type);
    // The navigator values have a lower limit only: 0 for x and y, 150 for width and height.
    case 201: return PutInt(s.navigatorX, type, 0);
    case 202: return PutInt(s.navigatorY, type, 0);
    case 203: return PutInt(s.navigatorW, type, 150);
    case 204: return PutInt(s.navigatorH, type, 150);
    case 226: return PutBool(s.osnapMarker, type);
    case 227: return PutBool(s.osnapAperture, type);
    case 228: return PutInt(s.osnapMarkerSize, type, 1, 15);
    case 229: return PutInt(s.osnapApertureSize, type, 1, 15);
    case 230: return PutInt(s.osnapMarkerColor, type);
    case 232: return PutDouble(s.hostValue232, type, 0, HUGE_VAL);
    case 233: return PutInt(s.hostValue233, type);
    case 250: return PutBool(s.rasterFillings, type);
    case 251: return PutBool(s.rasterColors, type);
    case 252: return PutBool(s.rasterNoPrintLayers, type);
    case 5531: {
      if (type != kPropHandle) return 0;
      // The register holds the object; its handle goes through the block check and
      // is kept, so a block deleted since is never handed out.
      void* handle = HandleOf(Reg().handleValue);
      // A handle that fails the block check is refused, null included if the check rejects it, and
      // the block stored earlier remains.
      if (CheckBlock(handle, Report::kNo) == nullptr) return 0;
      s.insertBlock = handle;
      return 1;
    }
    case 5532: return PutDouble(s.insertX, type, -HUGE_VAL, HUGE_VAL);
    case 5533: return PutDouble(s.insertY, type, -HUGE_VAL, HUGE_VAL);
    case 5534: {
      if (type != kPropDouble || !(Reg().doubleValue > 0) || !std::isfinite(Reg().doubleValue)) return 0;
      // Sets both scales at once; 5535 and 5536 then change x or y alone.
      s.insertScaleX = s.insertScaleY = Reg().doubleValue;
      return 1;
    }
    case 5535:
    case 5536: {
      if (type != kPropDouble || !(Reg().doubleValue > 0) || !std::isfinite(Reg().doubleValue)) return 0;
      (id == 5535 ? s.insertScaleX : s.insertScaleY) = Reg().doubleValue;
      return 1;
    }
    case 5538: return PutDouble(s.insertAngle, type, -HUGE_VAL, HUGE_VAL);
    case 5545:
    case 5546:
    // The three ids are consecutive, so the subtraction gives index 0, 1 or 2.
    case 5547: return PutBool(s.insertOptions[id - 5545], type);
    default: return 0;
  }
}

// The type is not needed: each id decides which register fields are filled, and the caller reads
// the one it wants. An unknown id returns 0 and leaves the register as it was.
int GetLibraryProp(int id, int /*type*/) {
  const LibrarySettings& s = Library();
  const GxSelOptions& sel = EngineCtx().selOptions;
  switch (id) {
    case 2:
      Reg().boolValue = 1;
      return GiveText(s.version);
    case 3: return GiveText(s.caption);
    case 10: return GiveText(s.helpFile);
    case 11: return GiveText(s.programFolder);
    case 13: return GiveText(s.fontsFolder);
    case 14: return GiveText(s.languageFolder);
    case 16: return GiveText(s.templatesFolder);
    case 17: return GiveText(s.configFolder);
    case 20: return GiveHandle(s.smallIcon);
    case 21: return GiveHandle(s.bigIcon);
    case 23: return GiveText(s.valueDialogText);
    case 25: return GiveBool(s.rasterPrint);
    case 26:
      // Fills the text as well as the bool, so one get answers for both settings that share this
      // id.
      Reg().SetText(s.rasterFile);
      return GiveBool(s.rasterToFile);
    case 27: return GiveBool(s.rasterOption27);
    case 28: return GiveBool(s.rasterOption28);
    case 29: return GiveBool(s.pointMarksInPixels);
    case 30: return GiveBool(s.iterateErased);
    case 32: return GiveInt(23);
    case 33: return GiveBool(s.fileProgress);
    case 35: return GiveText(s.drawingExt);
    case 36: return GiveText(s.emptyViewText);
    case 37: return GiveInt(s.emptyViewTextHeight);
    case 38: return GiveInt(s.emptyViewTextColor);
    case 39: return GiveBool(s.tabKeyOption);
    case 40: return GiveBool(s.warnUndoEmpty);
    case 41: return GiveInt(s.lowDetailTextHeight);
    case 42: return GiveBool(s.selectionDrawOption);
    case 43: return GiveBool(s.showExtents);
    case 51: return GiveInt(sel.pickBoxSize);
    case 52: return GiveBool(sel.pickByRect);
    case 53: return GiveBool(sel.pickDrag);
    case 54: return GiveBool(sel.pickAdd);
    case 55: return GiveBool(sel.pickByLayer);
    case 56: return GiveBool(sel.pickInPolygon);
    case 57: return GiveBool(sel.pickInPolygonFilled);
    case 58: return GiveBool(sel.pickInImage);
    case 59: return GiveInt(sel.colorLine1);
    case 60: return GiveInt(sel.colorLine2);
    case 61: return GiveInt(sel.colorFill);
    case 62: return GiveBool(sel.hatchFill);
    case 63: return GiveBool(sel.enableGrips);
    case 64: return GiveInt(sel.gripSize);
    case 65: return GiveInt(sel.gripColorFill);
    case 66: return GiveInt(sel.gripColorBorder);
    case 67: return GiveInt(sel.gripEntityLimit);
    case 68: return GiveBool(sel.gripNumbers);
    case 69: return GiveInt(s.hostValue69);
    // These ids depend on the state of the camera library, whereas 81 and 85 below are plain
    // settings and answer without it.
    case 80:
    case 82:
    case 83:
    case 84:
    case 86:
    case 87:
    case 88:
    case 89:
    case 90:
    case 91: return GiveCameraProp(id, s);
    case 81: return GiveInt(s.cameraIndex);
    case 85: return GiveInt(s.cameraRecordSetting);
    case 131: return GiveInt(s.lastPointsAdded);
    case 132: return GiveBool(s.clearPtbufAfterUse);
    case 133: return GiveBool(s.clearMpgonAfterDraw);
    case 141: return GiveInt(s.paintTextAlign);
    case 142: return GiveDouble(s.paintTextHeight);
    case 143: return GiveDouble(s.paintTextWidth);
    case 144: return GiveDouble(s.paintTextSpacing);
    case 145: return GiveDouble(s.paintTextAngle);
    case 146: return GiveDouble(s.paintTextOblique);
    case 147: return GiveBool(s.paintTextUpsideDown);
    case 148: return GiveBool(s.paintTextBackwards);
    case 149: return GiveBool(s.paintTextFilled);
    case 150: return GiveBool(s.paintTextOutline);
    case 161: return GiveBool(s.barcodeAtCentre);
    case 162: return GiveDouble(s.barcodeAngle);
    case 163: return GiveDouble(s.barcodeMargin);
    case 164: return GiveDouble(s.barcodeSetting164);
    case 165: return GiveBool(s.barcodeOption165);
    case 166: return GiveInt(s.barcodeEcLevel);
    case 167: return GiveBool(s.barcodeOption167);
    case 168: return GiveDouble(s.barcodeWideRatio);
    case 169: return GiveDouble(s.barcodeSetting169);
    case 191: return GiveInt(s.markColors10001[0]);
    case 193: return GiveInt(s.markColors10001[1]);
    case 192: return GiveInt(s.markColors10001[2]);
    case 194: return GiveInt(s.markColors10000[0]);
    case 196: return GiveInt(s.markColors10000[1]);
    case 195: return GiveInt(s.markColors10000[2]);
    case 201: return GiveInt(s.navigatorX);
    case 202: return GiveInt(s.navigatorY);
    case 203: return GiveInt(s.navigatorW);
    case 204: return GiveInt(s.navigatorH);
    case 226: return GiveBool(s.osnapMarker);
    case 227: return GiveBool(s.osnapAperture);
    case 228: return GiveInt(s.osnapMarkerSize);
    case 229: return GiveInt(s.osnapApertureSize);
    case 230: return GiveInt(s.osnapMarkerColor);
    case 232: return GiveDouble(s.hostValue232);
    case 233: return GiveInt(s.hostValue233);
    case 250: return GiveBool(s.rasterFillings);
    case 251: return GiveBool(s.rasterColors);
    case 252: return GiveBool(s.rasterNoPrintLayers);
    // A block or reference deleted since it was stored is not handed out.
    case 5531: return GiveHandle(CheckBlock(s.insertBlock, Report::kNo));
    case 5532: return GiveDouble(s.insertX);
    case 5533: return GiveDouble(s.insertY);
    // The common scale is reported as the x scale, so after a separate put of 5536 it no longer
    // describes y.
    case 5534:
    case 5535: return GiveDouble(s.insertScaleX);
    case 5536: return GiveDouble(s.insertScaleY);
    case 5538: return GiveDouble(s.insertAngle);
    case 5545:
    case 5546:
    case 5547: return GiveBool(s.insertOptions[id - 5545]);
    // The last inserted reference is checked again on each get. It has no case in PutLibraryProp,
    // so a host can read it but not set it.
    case 5548: return GiveHandle(CheckEntity(s.lastInsert, kAnySubKind, Report::kNo));
    default: return 0;
  }
}

// Length and bytes belong together: the pointer leads to the stored data itself, not to a copy, so
// read both before anything replaces that data.
int LibraryXDataLength() { return Library().lastXDataLength; }
void* LibraryXDataBytes() { return const_cast<void*>(Library().lastXData); }

}  // namespace gx
