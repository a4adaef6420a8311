// The shared library's own translation unit; the engine's code comes from the
// subsystem archives linked whole into it. Here every subsystem adds its start-up
// steps, and the library runs its load stage; gxInitialize and gxUninitialize run
// the others (engine/api/library_startup.h).
#include "engine/api/library_identity.h"
#include "engine/api/made_undo.h"
#include "engine/api/library_props.h"
#include "engine/api/library_startup.h"
#include "engine/api/window/library_camera.h"
#include "engine/api/window/window_api.h"
#include "engine/api/window_link.h"
#include "engine/barcode/barcode_entity.h"
#include "engine/commands/command_classes.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/core/startup_steps.h"
#include "engine/entities/arrow.h"
#include "engine/entities/bezier.h"
#include "engine/entities/camera_view.h"
#include "engine/entities/clip_rect.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/hatch.h"
#include "engine/entities/point_array.h"
#include "engine/entities/polyline.h"
#include "engine/entities/rect.h"
#include "engine/entities/spiral.h"
#include "engine/entities/shape.h"
#include "engine/entities/mline.h"
#include "engine/entities/rplan.h"
#include "engine/entities/face3d.h"
#include "engine/api/rplan_exports.h"
#include "engine/modify/entity_intersect.h"
#include "engine/modify/smooth_connect.h"
#include "engine/api/font_props.h"
#include "engine/api/library_settings.h"
#include "engine/api/multipolygon.h"
#include "engine/api/point_buffer.h"
#include "engine/api/window/paint_image.h"
#include "engine/text/font_registry.h"
#include "engine/text/style_font.h"
#include "engine/text/text.h"
#include "engine/text/text_services.h"
#include "engine/text/truetype_face.h"
#include "engine/view/glyph_provider.h"
#include "engine/view/block_raster_service.h"
#include "engine/view/dialog_icons.h"
#include "engine/view/image_ref_commands.h"
#include "engine/view/key_map.h"
#include "engine/view/layer_order.h"
#include "engine/view/message_box.h"
#include "engine/view/progress_box.h"
#include "engine/view/tin_fill_image.h"
#include "engine/view/waiting_input.h"
#include "engine/view/window.h"
#include "engine/api/block_ref_props.h"
#include "engine/raster/block_ref.h"
#include "engine/raster/big_raster.h"
#include "engine/raster/ecw_image.h"
#include "engine/view/file_entities.h"
#include "engine/raster/image_ref.h"
#include "engine/raster/xref.h"
#include "engine/raster/viewport.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/layer_tables.h"
#include "engine/view/active_vport.h"
#include "engine/view/block_ref_ops.h"
#include "engine/api/tin_drawing_section.h"
#include "engine/api/tin_props.h"
#include "engine/api/shapefile_import.h"
#include "engine/dialogs/layer_manager.h"
#include "engine/tin/tin_model.h"
#include "engine/raster/image_bridge.h"
#include "engine/raster/picture_ops.h"
#include "platform/core/text.h"

#include <cstdint>
#include <vector>

namespace {

// The drawing reader creates entities by type code: every built entity kind joins
// its factory before any host call.
void EntityKinds(const gx::StartupContext&) {
  RegisterCoreEntities();
  RegisterPolylineEntity();
  RegisterRectEntity();
  RegisterSpiralEntity();
  RegisterBezierEntity();
  RegisterShapeEntity();
  RegisterBarcodeEntity();
  gx::text::RegisterTextEntities();
  RegisterMlineEntity();
  RegisterRPlanEntity();
  RegisterFaceEntity();
  RegisterHatchEntity();
  // Arrows, point arrays (with their reload after a drawing load), camera frames
  // and clip rectangles.
  RegisterArrowEntity();
  RegisterPointArrayEntity();
  RegisterCameraEntity();
  RegisterClipRectEntity();
}

// Bare pattern file names and the default pattern file are those of the library's
// own folder.
void HatchPatternFiles(const gx::StartupContext&) {
  RegisterHatchFolderProvider([] { return gx::Library().programFolder; });
  RegisterDefaultHatchFileProvider([] { return gx::Library().defaultHatchFile; });
}

// Texts, point labels and linetype elements draw with the fonts of their styles;
// texts smaller on screen than the library's setting are drawn as boxes.
void GlyphServices(const gx::StartupContext&) {
  gx::text::RegisterLabelFonts();
  RegisterGlyphProvider(&gx::text::LinetypeGlyph);
  RegisterSmallestGlyphSize([] { return static_cast<int>(gx::Library().lowDetailTextHeight); });
}

void BuiltInFonts(const gx::StartupContext&) { gx::text::AddBuiltInFonts(); }
void FontProps(const gx::StartupContext&) { gx::InstallFontProps(); }
void FontRegistry(const gx::StartupContext& c) { GxFontReg::Get().Init(c.fontsFolder); }
void FontReplacements(const gx::StartupContext& c) { GxFontReg::Get().LoadReplacements(c.ConfigFile(u".fmp")); }
void SaveFontReplacements(const gx::StartupContext&) { GxFontReg::Get().SaveReplacements(); }
void ReleaseFonts(const gx::StartupContext&) {
  gx::text::ForgetStyleFonts();
  GxFontReg::Get().Clear();
  ReleaseSystemFontList();
}

void DialogIcons(const gx::StartupContext&) { RegisterDialogIconLoader(); }

// Picks and snaps meet entities through entity intersection; the smooth connection
// warns through the engine's message boxes.
void EditOperations(const gx::StartupContext&) {
  RegisterEntityIntersection();
  RegisterSmoothConnectWarning([](const char16_t* text, const char16_t* title) {
    MessageBoxService().Show(nullptr, text, title, gx::kMbOk);
  });
}

// Block comparison and rasterising draw in hidden windows of the view.
void BlockPictures(const gx::StartupContext&) { InstallBlockRasterService(); }

// The view windows' default key bindings (zoom, layouts, clipboard, drawing aids).
void KeyMap(const gx::StartupContext&) { InitDefaultKeyMap(); }

// Every window gets the interactive commands; started commands run inside the call
// that started them.
void Commands(const gx::StartupContext&) {
  RegisterStandardCommands();
  GxWindow::SetNestedCommandLoops(true);
}

// The drawing exports reach the window they are given through these hooks.
GxWindow* Window(void* handle) { return static_cast<GxWindow*>(static_cast<GxWindowHead*>(handle)); }

void WindowHooks(const gx::StartupContext&) {
  gx::GxWindowLink link;
  link.parentWidget = [](void* w) { return Window(w)->View(); };
  link.shownBlock = [](void* w) { return Window(w)->CurrentBlock(); };
  link.setBlock = [](void* w, GxDbBlock* block) { Window(w)->SetBlock(block, true); };
  link.takeFocus = [](void* w) { Window(w)->TakeFocus(); };
  link.fitToBlock = [](void* w) {
    Window(w)->UpdateFromBlock();
    Window(w)->ZoomExtents();
  };
  link.zoomRect = [](void* w, const double box[4]) { Window(w)->ZoomRect(box[0], box[1], box[2], box[3]); };
  link.updateRecentEntry = [](void* w, bool forced) { gx::UpdateRecentEntry(*Window(w), forced); };
  link.renderPreview = [](void* w, int width, int height) {
    std::vector<std::uint8_t> bmp;
    if (Window(w)->RenderPreviewBitmap(width, height, bmp, true) == 0) bmp.clear();
    return bmp;
  };
  gx::SetWindowLink(link);
  // The windows and the layer window follow layer changes made from anywhere.
  SetTableChangeListener(&FollowTableChange);
}

// The caption and version text of the windows' message boxes and About box: the
// library's caption (property 3, whose every put refreshes the copy) and version.
void EngineTexts(const gx::StartupContext&) {
  SetEngineCaption(gx::Library().caption);
  SetVersionText(gx::Library().version);
  gx::RegisterCaptionFollower(&SetEngineCaption);
}

// The window, grid, status-bar and paint-image properties answer, and window
// handles are checked for a live view.
void WindowInterface(const gx::StartupContext&) {
  gx::InstallWindowInterface();
  // Camera views show the camera library's camera.
  GxWindow::SetCameraDevice(&gx::GxLibraryCamera::Get());
}

// Point buffers and multipolygons: their properties answer and paint images clip
// with buffers; at unload the host's leftovers are freed.
void PaintObjects(const gx::StartupContext&) {
  gx::InstallMultipolygonProps();
  gx::SetPointBufferReader(&gx::ReadPointBuffer);
}
void ReleasePaintObjects(const gx::StartupContext&) {
  gx::ReleaseMultipolygons();
  gx::ReleasePointBuffers();
}

// Road-plan vertex handles answer their property gets (ids 10041-10070).
void RoadPlanVertexProps(const gx::StartupContext&) { gx::InstallRPlanVertexProps(); }

// Block references: their kind, the maker the block edits use, the attribute
// handles' properties and what leaving a block edit does to the references.
void References(const gx::StartupContext&) {
  RegisterBlockRefEntity();
  gx::InstallBlockRefProps();
  GxBlockRefOps ops;
  ops.shift = &ShiftBlockRefs;
  ops.update = &UpdateBlockRefs;
  ops.shapeFromBlock = &gx::ShapeFromEditBlock;
  SetBlockRefOps(ops);
  // Raster pictures placed in blocks, with their one-shot commands in the windows.
  RegisterImageRefEntity();
  InstallImageRefCommands();
  RegisterBigRasterEntity();
  InstallBriLoadBox();  // "Loading image..." while a big raster file is read
  // ECW images; the window's "open ECW" asks whether their decoder is there.
  RegisterEcwEntity();
  EcwAvailable() = EcwLoadLibrary();
  // External drawings: their kind, and the view's 5-second check for changed files.
  RegisterXrefEntity();
  GxWindow::SetXrefReloader(&ReloadChangedXrefs);
  GxWindow::XrefWatchSettings() = {true, 5000};
  // Viewports: a changed rectangle or view refreshes its active record in model space.
  RegisterViewportEntity();
  RegisterViewportChangedHook([](GxDbViewport* vp) {
    GxDrawing* d = vp->Drawing();
    if (d && d->ModelSpace()) UpdateActVport(*d->ModelSpace(), vp);
  });
}

// The TIN points, triangles and model answer their property ids; the windows show
// the TIN's elevation under the cursor; saved drawings carry the surface.
void TinProps(const gx::StartupContext&) {
  gx::InstallTinProps();
  gx::InstallTinDrawingSection();
  // gxTIN_GenFill builds the colour fill as a tiled raster image the windows draw.
  InstallTinFillImageBuilder();
  GxWindow::SetHeightProvider([](GxWindow*, const CGePoint& at, double& z) {
    return gx::tin::TinHeightUnderCursor(gx::tin::TheTinModel(), at.x, at.y, z);
  });
}
// Raster pictures: image records read and hold them as CQvDib; the image library
// (FreeImage) comes from the engine's folder or the system, BMP only without it.
void RasterLibraries(const gx::StartupContext& context) {
  gx::raster::InstallPictureOps();
  gx::raster::ImageLibLoad(platform::Utf16ToUtf8Lossy(context.programFolder));
}
void ReleaseRasterLibraries(const gx::StartupContext&) { gx::raster::ImageLibUnload(); }

struct EngineLibrary {
  EngineLibrary() {
    gx::AddStartupStep(gx::StartupSlot::kLoadFolders, &EngineTexts);
    gx::AddStartupStep(gx::StartupSlot::kLoadEntityKinds, &EntityKinds);
    gx::AddStartupStep(gx::StartupSlot::kLoadResources, &DialogIcons);
    gx::AddStartupStep(gx::StartupSlot::kLoadResources, &BlockPictures);
    gx::AddStartupStep(gx::StartupSlot::kLoadListeners, &WindowHooks);
    gx::AddStartupStep(gx::StartupSlot::kLoadListeners, &WindowInterface);
    gx::AddStartupStep(gx::StartupSlot::kInitKeyMap, &KeyMap);
    gx::AddStartupStep(gx::StartupSlot::kLoadEntityKinds, &GlyphServices);
    gx::AddStartupStep(gx::StartupSlot::kLoadEntityKinds, &EditOperations);
    gx::AddStartupStep(gx::StartupSlot::kLoadEntityKinds, &HatchPatternFiles);
    gx::AddStartupStep(gx::StartupSlot::kLoadListeners, &FontProps);
    gx::AddStartupStep(gx::StartupSlot::kInitBuiltInFonts, &BuiltInFonts);
    gx::AddStartupStep(gx::StartupSlot::kInitFontRegistry, &FontRegistry);
    gx::AddStartupStep(gx::StartupSlot::kInitFontReplacements, &FontReplacements);
    gx::AddStartupStep(gx::StartupSlot::kSaveFontReplacements, &SaveFontReplacements);
    gx::AddStartupStep(gx::StartupSlot::kUnloadResources, &ReleaseFonts);
    gx::AddStartupStep(gx::StartupSlot::kLoadListeners, &Commands);
    gx::AddStartupStep(gx::StartupSlot::kLoadListeners, &PaintObjects);
    gx::AddStartupStep(gx::StartupSlot::kUnloadLists, &ReleasePaintObjects);
    // The input watch of the views leaves the host's application with the engine.
    gx::AddStartupStep(gx::StartupSlot::kUnloadLists, [](const gx::StartupContext&) { StopWatchingInput(); });
    gx::AddStartupStep(gx::StartupSlot::kLoadListeners, &RoadPlanVertexProps);
    gx::AddStartupStep(gx::StartupSlot::kLoadEntityKinds, &References);
    // The engine's own dialogs replace the plain stand-ins of the view.
    gx::AddStartupStep(gx::StartupSlot::kLoadListeners,
                       [](const gx::StartupContext&) {
                         gx::dlg::InstallEngineDialogs();
                         // The layer manager's "Load ESRI Shapefile" reads through the TIN side's reader.
                         gx::dlg::RegisterShapefileLoader([](GxDbBlock* block, const std::u16string& path,
                                                             GxDbLayer* layer) {
                           return gx::ImportShapefile(block, path, layer);
                         });
                       });
    gx::AddStartupStep(gx::StartupSlot::kLoadListeners, &TinProps);
    // Raster libraries and the printer join their slots here (kLoadRasterLibraries, ...).
    gx::AddStartupStep(gx::StartupSlot::kLoadRasterLibraries, &RasterLibraries);
    gx::AddStartupStep(gx::StartupSlot::kUnloadRasterLibraries, &ReleaseRasterLibraries);
    gx::RegisterInterfaceStartup();
    gx::LibraryLoad(gx::EngineModuleFolder());
  }
  ~EngineLibrary() { gx::LibraryUnload(); }
};

EngineLibrary g_engineLibrary;

}  // namespace
