// The progress box of the interface: one box at a time, over an engine window, a
// host widget or the active window, driven by the host while it works.

#include <QPointer>
#include <QWidget>
#include <string>

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/string_table.h"
#include "engine/api/vextral64.h"
#include "engine/api/window/ui_exports.h"
#include "engine/view/progress_box.h"

namespace {

// Texts that begin with "#" name a string-table key.
std::u16string_view Looked(const char16_t* text) {
  if (!text) return {};
  return gx::LookupHashKeyString(text);
}

}  // namespace

GX_API int gxProgressCreate(GXHANDLE parent, int width, int height, const char16_t* title) try {
  GX_ENTRY_GUARD();
  CProgressBox& box = CProgressBox::Shared();
  if (box.IsOpen()) return 0;
  bool ok = false;
  QWidget* owner = gx::ParentWidget(parent, ok);
  if (!ok) return 0;
  const std::u16string text(Looked(title));
  return box.Create(owner, width, height, text) && box.IsOpen() ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxProgressStart(int a, int b) try {
  GX_ENTRY_GUARD();
  CProgressBox::Shared().SetRange(a, b);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxProgressSetPos(int position) try {
  GX_ENTRY_GUARD();
  return CProgressBox::Shared().SetPos(position) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxProgressInc(void) try {
  GX_ENTRY_GUARD();
  return CProgressBox::Shared().Step() ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxProgressSetText(const char16_t* text) try {
  GX_ENTRY_GUARD();
  const std::u16string t(Looked(text));
  CProgressBox::Shared().SetText(t);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxProgressDelete(void) try {
  GX_ENTRY_GUARD();
  CProgressBox& box = CProgressBox::Shared();
  if (!box.IsOpen()) return 0;
  // Closing hands the focus back to where it was; the host's window the box stood
  // over then takes it.
  const QPointer<QWidget> parent(static_cast<QWidget*>(box.Owner()));
  box.Close();
  if (parent) parent->setFocus();
  return 1;
} GX_EXPORT_CATCH()
