// The drawing exports: create and delete drawings; new, load, insert and save them
// through files, dialogs, the recent-files list and memory; copy them. Files are
// read and written by GxDrawing (native, or a plug-in by extension); what lies
// around that is here: special names, dialogs, progress box, backup copy, the
// window that shows the drawing, recent files, messages and error codes.

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "engine/api/drawing_dialogs.h"
#include "engine/api/entry_guard.h"
#include "engine/api/export_args.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/api/made_undo.h"
#include "engine/api/lang_format.h"
#include "engine/api/library_settings.h"
#include "engine/api/plugin_host.h"
#include "engine/api/recent_files.h"
#include "engine/api/string_table.h"
#include "engine/api/vextral64.h"
#include "engine/api/window_link.h"
#include "engine/api/xref_exports.h"
#include "engine/core/error_state.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/notify.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "shared/util/file_replacer.h"

namespace {

constexpr std::u16string_view kDialogName = u"<Dialog>";
constexpr std::u16string_view kRecentName = u"<Recent>";
constexpr std::u16string_view kOriginName = u"<Origin>";
constexpr std::size_t kMessageCapacity = 320;
constexpr std::size_t kNewNameLength = 250;
constexpr int kPreviewWidth = 300;
constexpr int kPreviewHeight = 225;

using gx::View;

GXHANDLE Handle(GxDrawing* d) { return d ? gx::HandleOf(static_cast<GxDrawingHead*>(d)) : nullptr; }

// An optional window: a handle that fails its check counts as absent.
void* OptionalWindow(GXHANDLE handle) { return gx::CheckWindow(handle, gx::Report::kNo); }

void* ParentOf(void* window) {
  const auto& link = gx::WindowLink();
  return window && link.parentWidget ? link.parentWidget(window) : nullptr;
}

void ShowBlock(void* window, GxDbBlock* block) {
  if (window && gx::WindowLink().setBlock) gx::WindowLink().setBlock(window, block);
}

void Focus(void* window) {
  if (window && gx::WindowLink().takeFocus) gx::WindowLink().takeFocus(window);
}

// The active layout, else the first block.
GxDbBlock* LayoutToShow(GxDrawing* d) { return d->ActiveLayout() ? d->ActiveLayout() : d->ModelSpace(); }

std::u16string Cut(std::u16string text, std::size_t capacity) {
  if (text.size() > capacity - 1) text.resize(capacity - 1);
  return text;
}

std::string Utf8(std::u16string_view text) { return platform::Utf16ToUtf8Lossy(text); }

// A progress box for a load or save, when library setting 33 asks for one.
std::unique_ptr<GxProgress> FileProgress(void* parent, std::u16string_view title) {
  if (!gx::Library().fileProgress) return nullptr;
  return gx::DrawingDialogs().OpenProgress(parent, title);
}

// Holds the drawing's progress box for the length of a read or write.
class ProgressScope {
 public:
  ProgressScope(GxDrawing* d, std::unique_ptr<GxProgress> box) : d_(d), box_(std::move(box)) { d_->progress = box_.get(); }
  ~ProgressScope() { Close(); }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;
  void Close() {
    d_->progress = nullptr;
    if (box_) box_->Close();
    box_.reset();
  }

 private:
  GxDrawing* d_;
  std::unique_ptr<GxProgress> box_;
};

// The file a load or insert reads: the name, or the one chosen in a dialog.
// Nothing (error 3) when a dialog was cancelled. `view` gets the remembered view
// of a recent-files entry.
std::optional<std::u16string> ChooseFileToRead(std::u16string_view name, void* parent, double view[4]) {
  std::u16string path;
  if (name.empty() || name == kDialogName) {
    if (!gx::DrawingDialogs().OpenFile(parent, path)) {
      gx::SetErrorCode(gx::kErrCancelled);
      return std::nullopt;
    }
    return path;
  }
  if (name == kRecentName) {
    if (!gx::DrawingDialogs().RecentFiles(parent, path)) {
      gx::SetErrorCode(gx::kErrCancelled);
      return std::nullopt;
    }
    if (view) gx::RecentFiles().GetViewRect(path, view);
    return path;
  }
  return std::u16string(name);
}

// "name.bak" in place of "name.ext", or the path followed by ".bak".
std::u16string BackupName(const std::u16string& path) {
  const std::size_t dot = path.rfind(u'.');
  const std::size_t sep = path.find_last_of(u"/\\");
  if (dot == std::u16string::npos || (sep != std::u16string::npos && dot < sep)) return path + u".bak";
  return path.substr(0, dot + 1) + u"bak";
}

std::filesystem::path NativePath(std::u16string_view path) { return platform::MapPath(Utf8(path)); }

// Copies the file about to be saved over to its backup name, overwriting an older
// backup (which stays whole when the copy fails). A file not there yet needs none.
bool MakeBackup(const std::u16string& name, std::u16string& message) {
  std::error_code ec;
  const std::filesystem::path target = NativePath(name);
  if (!std::filesystem::exists(target, ec)) return true;
  const std::u16string backupName = BackupName(name);
  int error = 0;
  if (CopyWholeFile(target, NativePath(backupName), &error)) return true;
  message = u"Cannot make the backup copy " + backupName;
  if (error != 0) message += u": " + platform::Utf8ToUtf16Lossy(std::strerror(error));
  return false;
}

// The failure of a save: the stored message, the error box and the code (the
// writer's, else the save's own).
void SaveFailed(void* parent, const std::u16string& name, std::u16string& message) {
  gx::SetErrorMessage(Cut(std::move(message), kMessageCapacity));
  gx::DrawingDialogs().Message(parent, gx::FormatLangText(u"CANT_FILE_SAVE", Utf8(name).c_str()), gx::kBoxError);
  if (gx::ErrorCode() == gx::kErrNone) gx::SetErrorCode(gx::kErrSave);
}

}  // namespace

GX_API GXHANDLE gxCreateDrawing(void) try {
  GX_ENTRY_GUARD();
  auto* d = new GxDrawing();
  gx::SetErrorCode(gx::kErrNone);
  gx::ClearErrorMessage();
  d->InitNew();
  d->UpdateWinFonts();
  return Handle(d);
} GX_EXPORT_CATCH()

GX_API int gxDeleteDrawing(GXHANDLE drawing) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr) return 0;
  delete d;
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxDrwNew(GXHANDLE drawing, const char16_t* fileName, GXHANDLE window) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr) return 0;
  void* w = OptionalWindow(window);
  gx::SetErrorCode(gx::kErrNone);
  gx::ClearErrorMessage();
  ShowBlock(w, nullptr);
  d->InitNew();
  std::u16string name(View(fileName).substr(0, kNewNameLength));
  if (!name.empty()) {
    if (GetFileExt(name).empty()) {
      if (name.back() != u'.') name.push_back(u'.');
      name += u"vxl";
    }
    d->SetFileName(name);
  }
  ShowBlock(w, d->ModelSpace());
  Focus(w);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxDrwLoad(GXHANDLE drawing, const char16_t* fileName, GXHANDLE window) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr) return 0;
  void* w = OptionalWindow(window);
  gx::SetErrorCode(gx::kErrNone);
  gx::ClearErrorMessage();
  void* parent = ParentOf(w);
  double view[4] = {0, 0, 0, 0};
  const std::optional<std::u16string> path = ChooseFileToRead(View(fileName), parent, view);
  if (!path) return 0;

  std::unique_ptr<GxProgress> box;
  if (w) {
    if (gx::WindowLink().updateRecentEntry) gx::WindowLink().updateRecentEntry(w, false);
    ShowBlock(w, nullptr);
    box = FileProgress(parent, u"Loading the file...");
  }
  std::u16string message;
  bool ok = false;
  {
    ProgressScope scope(d, std::move(box));
    // The host's own load: a TIN surface saved with the drawing comes back.
    ok = d->LoadFile(*path, &message, true);
  }
  message = Cut(std::move(message), kMessageCapacity);
  // The external drawings are read again whether or not this read succeeded.
  gx::XrefsAfterDrawingLoad(d, w, parent);

  if (ok) {
    gx::RecentFiles().AddFile(*path, d->keepThumbnail != 0);
    if (w) {
      ShowBlock(w, LayoutToShow(d));
      const bool hasView = view[0] != 0 || view[1] != 0 || view[2] != 0 || view[3] != 0;
      if (hasView && d->keepThumbnail == 0 && gx::WindowLink().zoomRect) gx::WindowLink().zoomRect(w, view);
      Focus(w);
    }
    // Announced once the window shows it; the reader itself loads quietly, so
    // temporary drawings read for blocks, references or descriptions are not.
    NotifyDrwLoaded(d);
    return 1;
  }
  gx::SetErrorMessage(message);
  if (gx::ErrorCode() == gx::kErrNone) {
    gx::SetErrorCode(gx::kErrLoad);
    std::u16string text = gx::FormatLangText(u"CANT_FILE_LOAD", Utf8(*path).c_str());
    if (!message.empty()) text += u"\n" + message;
    gx::DrawingDialogs().Message(parent, text, gx::kBoxError);
  }
  // Never half-read: a failed load leaves an empty new drawing.
  d->InitNew();
  if (w) {
    ShowBlock(w, d->ModelSpace());
    Focus(w);
  }
  return 0;
} GX_EXPORT_CATCH()

GX_API int gxDrwInsert(GXHANDLE drawing, const char16_t* fileName, int reloadMode, GXHANDLE window) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr) return 0;
  void* w = OptionalWindow(window);
  gx::SetErrorCode(gx::kErrNone);
  gx::ClearErrorMessage();
  void* parent = ParentOf(w);
  const std::optional<std::u16string> path = ChooseFileToRead(View(fileName), parent, nullptr);
  if (!path) return 0;
  // An entry chosen from the recent files is not inserted.
  if (View(fileName) == kRecentName) return 0;

  std::unique_ptr<GxProgress> box;
  if (w) box = FileProgress(parent, u"Loading the file...");
  std::u16string message;
  bool ok = false;
  {
    GxDrawing source;
    ProgressScope scope(&source, std::move(box));
    {
      // The temporary drawing is no host's: its load is not announced.
      EventsOff quiet;
      ok = source.LoadFile(*path, &message);
    }
    if (ok) {
      // One undo step: the records the file brings (blocks, and the layers and
      // styles they name), then the entities added to model space, which undo
      // takes out first.
      gx::TableAddsStep records(d);
      gx::RefillsStep refills(d);
      gx::MadeEntitiesStep made(*d->ModelSpace(), false);
      {
        UndoSuspend suspended(d);
        // Named blocks first, by the reload mode, so that the copied references bind
        // to them by name.
        for (GxDbTableRecord* r = source.Blocks().First(); r; r = GxDbSymbolTable::NextOf(r)) {
          const auto* b = static_cast<const GxDbBlock*>(r);
          if (b->BlockKind() == gx::kBlockNamed) d->Blocks().ImportBlock(*b, reloadMode);
        }
        d->ModelSpace()->CopyFromBlock(*source.ModelSpace(), false, false);
      }
      records.Record();
      refills.Record();
      made.Record();
      d->RegenAll();
    }
  }
  if (!ok) {
    gx::SetErrorMessage(Cut(std::move(message), kMessageCapacity));
    if (gx::ErrorCode() == gx::kErrNone) gx::SetErrorCode(gx::kErrLoad);
    return 0;
  }
  if (w) {
    Focus(w);
    if (gx::WindowLink().fitToBlock) gx::WindowLink().fitToBlock(w);
  }
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxDrwSave(GXHANDLE drawing, const char16_t* fileName, int backup, GXHANDLE parentHandle) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr) return 0;
  // The parent may be an engine window, which then takes part in the save, or a
  // host window used as the dialogs' parent.
  void* w = OptionalWindow(parentHandle);
  void* parent = w ? ParentOf(w) : parentHandle;
  gx::SetErrorCode(gx::kErrNone);
  gx::ClearErrorMessage();
  if (View(fileName).empty()) {
    gx::SetErrorCode(gx::kErrFileName);
    return 0;
  }
  std::u16string name(View(fileName));
  if (name == kOriginName) name = d->FileName().empty() ? std::u16string(kDialogName) : d->FileName();
  if (name == kDialogName) {
    std::u16string chosen = d->FileName();
    if (!gx::DrawingDialogs().SaveFile(parent, gx::LangText(u"DG_SAVEFILE"), chosen)) {
      gx::SetErrorCode(gx::kErrCancelled);
      return 0;
    }
    name = std::move(chosen);
  }

  std::vector<std::uint8_t> preview;
  std::unique_ptr<GxProgress> box;
  if (w) {
    if (gx::WindowLink().renderPreview) preview = gx::WindowLink().renderPreview(w, kPreviewWidth, kPreviewHeight);
    box = FileProgress(parent, u"Saving the file...");
  }

  const std::u16string formerName = d->FileName();
  std::u16string message;
  if (backup != 0 && platform::EqualsNoCase(name, formerName) && !MakeBackup(name, message)) {
    // Without its backup the save does not go on: the old file is all there is.
    SaveFailed(parent, name, message);
    Focus(w);
    return 0;
  }

  GxDbBlock* shown = w && gx::WindowLink().shownBlock ? gx::WindowLink().shownBlock(w) : nullptr;
  if (shown && shown->Drawing() != d) shown = nullptr;
  d->SetActiveLayout(shown ? shown : LayoutToShow(d), false);
  bool ok = false;
  {
    ProgressScope scope(d, std::move(box));
    gx::PluginHost().SetExportPreview(preview.empty() ? nullptr : preview.data(), preview.size());
    ok = d->SaveFile(name, preview.empty() ? nullptr : preview.data(), preview.size(), &message);
    gx::PluginHost().SetExportPreview(nullptr, 0);
  }
  d->SetActiveLayout(nullptr, false);

  if (ok && w) {
    if (!PathsEqual(name, formerName)) gx::RecentFiles().AddFile(name, d->keepThumbnail != 0);
    if (gx::WindowLink().updateRecentEntry) gx::WindowLink().updateRecentEntry(w, true);
  }
  if (!ok) SaveFailed(parent, name, message);
  Focus(w);
  return ok ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxDrwLoadMem(GXHANDLE drawing, const void* memory, long long size, GXHANDLE window) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr) return 0;
  void* w = OptionalWindow(window);
  gx::SetErrorCode(gx::kErrNone);
  gx::ClearErrorMessage();
  const bool ok = memory != nullptr && size > 0 &&
                  d->LoadFromMem(static_cast<const std::uint8_t*>(memory), static_cast<std::size_t>(size), nullptr,
                                 true);
  if (ok) {
    ShowBlock(w, LayoutToShow(d));
    Focus(w);
    NotifyDrwLoaded(d);
    return 1;
  }
  gx::SetErrorMessage(u"Can't load from memory");
  if (gx::ErrorCode() == gx::kErrNone) gx::SetErrorCode(gx::kErrLoad);
  d->InitNew();
  ShowBlock(w, d->ModelSpace());
  Focus(w);
  return 0;
} GX_EXPORT_CATCH()

GX_API long long gxDrwSaveMem(GXHANDLE drawing, void* memory, int capacity) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr) return 0;
  if (memory == nullptr) return d->SaveToMem(nullptr, 0);
  if (capacity <= 0) return 0;
  return d->SaveToMem(static_cast<std::uint8_t*>(memory), capacity);
} GX_EXPORT_CATCH()

GX_API int gxDrwCopy(GXHANDLE destination, GXHANDLE source) try {
  GX_ENTRY_GUARD();
  // Only the source tells in the error code; a bad destination is the 0 alone.
  GxDrawing* to = gx::CheckDrawing(destination, gx::Report::kNo);
  GxDrawing* from = gx::CheckDrawing(source, gx::Report::kYes);
  if (to == nullptr || from == nullptr) return 0;
  // A copy of the drawing alone: the TIN surface is the engine's, not the drawing's.
  const std::int64_t size = from->SaveToMem(nullptr, 0, false);
  if (size <= 0) return 0;
  std::vector<std::uint8_t> image(static_cast<std::size_t>(size) + 32);
  const std::int64_t written = from->SaveToMem(image.data(), static_cast<std::int64_t>(image.size()), false);
  if (written > 0) to->LoadFromMem(image.data(), static_cast<std::size_t>(written), nullptr);
  to->NewIdentity();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxDrwLoadCB(void) try {
  GX_ENTRY_GUARD();
  return 0;
} GX_EXPORT_CATCH()

GX_API int gxDrwSaveCB(void) try {
  GX_ENTRY_GUARD();
  return 0;
} GX_EXPORT_CATCH()
