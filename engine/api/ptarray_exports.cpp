// The point-array export: adding a cloud of points read from a text file.
#include "engine/api/vextral64.h"

#include <memory>

#include "engine/api/drawing_dialogs.h"
#include "engine/api/entry_guard.h"
#include "engine/api/export_args.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/api/window_link.h"
#include "engine/core/error_state.h"
#include "engine/database/block.h"
#include "engine/database/progress.h"
#include "engine/entities/point_array.h"

GX_API GXHANDLE gxBlockAddPtArray(GXHANDLE blockHandle, const char16_t* fileName, GXHANDLE parentHandle) try {
  GX_ENTRY_GUARD();
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block || !fileName) return nullptr;
  gx::ClearErrorMessage();
  auto* a = static_cast<GxDbPtArray*>(block->AppendEntity(GxDbPtArray::New(block)));
  if (!a) return nullptr;
  // The parent may be an engine window or a host window.
  void* parent = parentHandle;
  if (void* window = gx::CheckWindow(parentHandle, gx::Report::kNo)) {
    const auto& link = gx::WindowLink();
    parent = link.parentWidget ? link.parentWidget(window) : nullptr;
  }
  std::unique_ptr<GxProgress> box = gx::DrawingDialogs().OpenProgress(parent, u"Vextral");
  if (box) box->Open(u"Vextral", u"Loading the points...", 0);
  const std::u16string_view name(fileName);
  a->LoadFile(name, box.get());
  if (box) box->Close();
  // The array stays even when the file gave nothing; the error text tells the
  // host what the file held and which lines gave no point.
  const GxPointsFileReport& r = a->LastReport();
  if (!r.opened || r.skippedLines > 0 || r.points == 0) gx::SetErrorMessage(r.Describe(name));
  a->UpdateExtents();
  return gx::Handle(a);
} GX_EXPORT_CATCH()
