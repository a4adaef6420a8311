#pragma once
// The library-wide settings: texts and folders, raster printing and display
// options, view marks, paint-text and barcode settings, block insertion defaults,
// and the remembered values of the engine's dialogs. Hosts reach most of them as
// properties of the null handle (library_props.h); the settings file keeps many
// (settings_file.h). The selection and grip options live in the engine context
// (GxSelOptions) because the drawing database reads them.

#include <array>
#include <cstdint>
#include <string>

class GxDbBlock;
class GxDbEntity;

namespace gx {

/// Position, size and list column widths of a resizable engine dialog.
template <std::size_t Columns>
struct DialogPlace {
  std::int32_t x = -1, y = -1, w = 600, h = 400;  // -1: centred
  std::array<std::int32_t, Columns> columns{};      // 0: default width
};

struct LibrarySettings {
  // Texts, folders and identity.
  std::u16string baseName = u"Vextral";
  std::u16string caption = u"Vextral";
  std::u16string version = u"?";
  std::u16string helpFile = u"Vextral.chm";
  std::u16string programFolder;
  std::u16string fontsFolder;
  std::u16string languageFolder;
  std::u16string templatesFolder;
  std::u16string configFolder;
  bool configWritable = true;
  std::u16string lastFolder;
  std::u16string pointsFolder;
  std::u16string drawingExt = u"vxl";
  std::u16string vectorFontExt = u"vxg";
  /// acadiso.lin and hatches.pat of the program folder when they exist, else empty.
  std::u16string defaultLinetypeFile;
  std::u16string defaultHatchFile;
  std::u16string emptyViewText;
  std::int32_t emptyViewTextHeight = 50;
  std::int32_t emptyViewTextColor = 255;
  void* smallIcon = nullptr;
  void* bigIcon = nullptr;
  std::u16string valueDialogText;

  // Raster printing and display options.
  bool rasterPrint = false;
  bool rasterToFile = false;
  std::u16string rasterFile;
  bool rasterOption27 = false;
  bool rasterOption28 = false;
  bool rasterFillings = true;
  bool rasterColors = true;
  bool rasterNoPrintLayers = false;
  bool pointMarksInPixels = false;
  bool iterateErased = false;
  bool fileProgress = true;
  bool tabKeyOption = true;
  bool warnUndoEmpty = true;
  std::int32_t lowDetailTextHeight = 7;
  bool selectionDrawOption = false;
  bool showExtents = false;

  // View marks, navigator and object-snap marker.
  std::array<std::int32_t, 3> markColors10001 = {0xFFD2D2, 255, 0xFFD2D2};
  std::array<std::int32_t, 3> markColors10000 = {255, 0xFF00, 0xFF00};
  std::int32_t navigatorX = 0, navigatorY = 0, navigatorW = 400, navigatorH = 300;
  bool osnapMarker = true;
  bool osnapAperture = true;
  std::int32_t osnapMarkerSize = 6;
  std::int32_t osnapApertureSize = 8;
  std::int32_t osnapMarkerColor = 0x7FBFFF;
  double hostValue232 = 0.01;
  std::int32_t hostValue233 = 65535;
  std::int32_t hostValue69 = 0;

  // Paint interface.
  std::int32_t lastPointsAdded = 0;
  bool clearPtbufAfterUse = false;
  bool clearMpgonAfterDraw = false;
  std::int32_t paintTextAlign = 0;
  double paintTextHeight = 3.0;
  double paintTextWidth = 1.0;
  double paintTextSpacing = 0.0;
  double paintTextAngle = 0.0;
  double paintTextOblique = 0.0;
  bool paintTextUpsideDown = false;
  bool paintTextBackwards = false;
  bool paintTextFilled = false;
  bool paintTextOutline = false;
  bool barcodeAtCentre = false;
  double barcodeAngle = 0.0;
  double barcodeMargin = 0.0;
  double barcodeSetting164 = 0.0;
  bool barcodeOption165 = false;
  std::int32_t barcodeEcLevel = 1;
  bool barcodeOption167 = false;
  double barcodeWideRatio = 2.5;
  double barcodeSetting169 = 0.0;

  // Camera settings (the camera itself is the camera library's, camera_library.h).
  std::int32_t cameraIndex = 0;
  std::int32_t cameraRecordSetting = 1000;

  // Block insertion defaults.
  void* insertBlock = nullptr;  // a handle: a block deleted since reads as none
  double insertX = 0.0, insertY = 0.0;
  double insertScaleX = 1.0, insertScaleY = 1.0;
  double insertAngle = 0.0;
  std::array<bool, 3> insertOptions = {true, false, false};
  void* lastInsert = nullptr;  // a handle, as insertBlock

  // Settings-file values of other subsystems.
  std::u16string clipboardPictureBase;
  std::int32_t clipboardPictureNumber = 0;
  std::u16string clipboardPictureExt;
  std::int32_t linetypeViewMin = 10;
  std::int32_t linetypeViewMax = 3000;
  DialogPlace<13> layersDialog;
  std::int32_t layerWindowX = 50, layerWindowY = 100, layerWindowW = 100, layerWindowH = 100;
  DialogPlace<6> imagesDialog;
  DialogPlace<4> layoutsDialog;  // its place is the dialog frame's
  DialogPlace<11> textStylesDialog;
  std::u16string textStylesSample;
  DialogPlace<10> pointStylesDialog;
  std::u16string pointStylesSample;
  DialogPlace<2> drawingPropsDialog{-1, -1, 500, 400, {}};
  std::int32_t drawingPropsNameWidth = 180;
  std::array<std::int32_t, 4> pluginColumns{};

  // What the last drawing XData read left for the register ids 3251 and 3252.
  const void* lastXData = nullptr;
  std::int32_t lastXDataLength = 0;
};

/// The library's settings.
LibrarySettings& Library();
/// Settings with every default, folders set from `programFolder`: Fonts, Templates
/// and Config are the subfolders when they exist, else the program folder.
LibrarySettings DefaultLibrarySettings(const std::u16string& programFolder);
/// Puts the library settings back to their defaults (tests).
void ResetLibrarySettings(const std::u16string& programFolder);

/// Joins a folder and a file name with the platform's separator.
std::u16string JoinPath(std::u16string_view folder, std::u16string_view name);

}  // namespace gx
