/*
 * Lists the process's external drawings in a sortable grid and lets a context menu reload,
 * redirect, unload or delete them. XrefsDialog fills one shared grid with a row per record of
 * GxXrefDrw::List; its callbacks set the current record, act on it and fill the grid again. Rows
 * borrow their records, and the callbacks refer to the dialog's locals, so both are dropped from
 * the grid when the dialog ends. Actions take effect at once, with no OK to confirm them. Window
 * place and column widths are kept in a static for the next opening.
 */
#include "engine/dialogs/xrefs_dialog.h"

#include <QFileDialog>
#include <QScreen>
#include <QCursor>
#include <QLabel>
#include <memory>
#include <QVBoxLayout>
#include <algorithm>
#include <string>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/table_record.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/file_dialogs.h"
#include "engine/raster/xref.h"
#include "engine/view/grid_list.h"
#include "engine/view/message_box.h"
#include "engine/view/popup_menu.h"
#include "engine/view/prompt_services.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"

namespace gx::dlg {

namespace {

// Ids returned by the context menu. They start at 1 because the textless entries between the
// groups use 0.
constexpr int kXrefReload = 1;
constexpr int kXrefReloadDir = 2;
constexpr int kXrefUnload = 3;
constexpr int kXrefDelete = 4;
constexpr int kXrefExit = 5;
// A dialog result, not a menu id: shared by the Exit item and the window's close code.
constexpr int kXrefExitCode = 16;

// Accepts either separator: "/missing/a.vxl" gives "a.vxl". A path without one is returned whole,
// and one ending in a separator gives an empty name.
std::u16string XrefFileName(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Keeps the last separator, so folder plus file name gives the path again: "/missing/a.vxl" gives
// "/missing/".
std::u16string XrefFolder(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// Folds the letters A to Z and compares other characters by code unit, so accented capitals stay
// distinct. When one text is the start of the other, the shorter comes first.
int XrefCompareNoCase(const std::u16string& a, const std::u16string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = x - u'A' + u'a';
    if (y >= u'A' && y <= u'Z') y = y - u'A' + u'a';
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The remembered window, for the life of the process.
struct XrefsPlace {
  // -1 stands for not placed yet and makes the first showing centre the window.
  int x = -1, y = -1, width = 600, height = 400;
  // 0 stands for no remembered width; the dialog then takes its default for that column.
  int columns[4] = {0, 0, 0, 0};
};
XrefsPlace& XrefsPlaceOf() {
  static XrefsPlace place;
  return place;
}

// One external file of the list: its texts and its order by a column.
class CXrefRow : public CQvTRow {
 public:
  explicit CXrefRow(GxXrefDrw& record) : record_(record) {}
  std::u16string GetText(CQvGridCtrl&, int columnId) const override;
  void SetText(CQvGridCtrl&, int, const std::u16string&) override {}
  int Compare(const CQvTRow& other, int columnId, bool ascending) const override {
    // The cast needs the grid to hold rows of this class and no other, which fill ensures.
    return CompareXrefs(record_, static_cast<const CXrefRow&>(other).record_, columnId, ascending);
  }
  GxXrefDrw* Record() const { return &record_; }

 private:
  // Borrowed from the process list, not owned: after a record is removed the grid must be filled
  // again before its row is used.
  GxXrefDrw& record_;
};

// The grid lets go of the rows and of the dialog's callbacks when the dialog ends.
struct XrefGridRelease {
  CQvGridCtrl& grid;
  // The grid outlives the dialog, and callbacks left in it would refer to locals that are gone. A
  // destructor covers each return path.
  ~XrefGridRelease() {
    grid.Clear();
    grid.onClick = nullptr;
    grid.onRightClick = nullptr;
    grid.onEnter = nullptr;
  }
};

class XrefsWindow : public GxEngineDialog {
 public:
  XrefsWindow(QWidget* parent) : GxEngineDialog(parent, 1991, 0, nullptr) {
    SetCloseCode(kXrefExitCode);
    setMinimumSize(400, 400);
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    XrefsPlace& p = XrefsPlaceOf();
    if (p.x < 0 || p.y < 0) {
      // Centres the default 600 by 400 window; on the fallback screen of 1024 by 768 that gives
      // 212, 184.
      const QRect screen = this->screen() ? this->screen()->geometry() : QRect(0, 0, 1024, 768);
      p.x = (screen.width() - p.width) / 2;
      p.y = (screen.height() - p.height) / 2;
    }
    resize(p.width, p.height);
    move(p.x, p.y);
    // Set last, so that the move and resize events caused by creating and placing the window do
    // not overwrite the remembered place.
    shown_ = true;
  }
  void moveEvent(QMoveEvent* event) override {
    QDialog::moveEvent(event);
    if (shown_) {
      // The frame's corner is what move() expects, while the size below excludes the frame, as
      // resize() does. Mixing the two would shift or grow the window at each opening.
      XrefsPlaceOf().x = frameGeometry().x();
      XrefsPlaceOf().y = frameGeometry().y();
    }
  }
  void resizeEvent(QResizeEvent* event) override {
    QDialog::resizeEvent(event);
    if (shown_) {
      XrefsPlaceOf().width = width();
      XrefsPlaceOf().height = height();
    }
  }

 private:
  bool shown_ = false;
};

// The references of the record (all of them for none) take the extents of what
// they now show.
void RefreshXrefExtents(GxDrawing& drawing, const GxXrefDrw* record) {
  for (auto* r = drawing.Blocks().First(); r; r = static_cast<GxDbTableRecord*>(r->Next())) {
    auto* block = static_cast<GxDbBlock*>(r);
    for (GxDbEntity* e = block->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (e->TypeCode() == gx::kTypeXref && (!record || static_cast<GxDbXref*>(e)->Record() == record))
        e->UpdateExtents();
    // Comes after the block's entities, so that the block's extents take in their new sizes.
    block->UpdateExtents();
  }
}

}  // namespace

std::u16string XrefStatus(const GxXrefDrw& r) {
  // A loaded drawing counts as loaded even if its file has since gone; the disk is asked only when
  // nothing is loaded.
  if (r.drawing) return GetLangStr(u"DG_XREF_LOADED");
  return GetLangStr(GxXrefDrw::FileExists(&r) ? u"DG_XREF_UNLOADED" : u"DG_XREF_NOTFOUND");
}

// Counts compare as numbers, giving 2, 3, 10 where text order would give 10, 2, 3. Status compares
// by its displayed text, so that order depends on the language. An unknown column makes the rows
// equal.
int CompareXrefs(const GxXrefDrw& a, const GxXrefDrw& b, int column, bool ascending) {
  int c = 0;
  switch (column) {
    case 0: c = XrefCompareNoCase(XrefFileName(a.path), XrefFileName(b.path)); break;
    case 1: c = XrefCompareNoCase(XrefStatus(a), XrefStatus(b)); break;
    case 2: c = a.refCount == b.refCount ? 0 : (a.refCount < b.refCount ? -1 : 1); break;
    case 3: c = XrefCompareNoCase(XrefFolder(a.path), XrefFolder(b.path)); break;
    default: break;
  }
  return ascending ? c : -c;
}

int EraseXrefEntities(GxDrawing& drawing, GxXrefDrw* record) { return EraseXrefReferences(drawing, record); }

namespace {
std::u16string CXrefRow::GetText(CQvGridCtrl&, int columnId) const {
  switch (columnId) {
    case 0: return XrefFileName(record_.path);
    case 1: return XrefStatus(record_);
    case 2: {
      const std::string n = std::to_string(record_.refCount);
      return std::u16string(n.begin(), n.end());
    }
    case 3: return XrefFolder(record_.path);
    default: return {};
  }
}
}  // namespace

CQvGridCtrl& XrefsGrid() {
  // Created on first use and never deleted, so the same grid serves each opening of the dialog.
  static auto* grid = new CQvGridCtrl;
  return *grid;
}

bool XrefsDialog(GxWindow& window) {
  if (!gx::WidgetsAvailableFor("external references")) return false;
  GxDrawing* drawing = window.GetDrawing();
  XrefsWindow dialog(static_cast<QWidget*>(window.View()));
  CQvGridCtrl& grid = XrefsGrid();
  // Declared after the dialog and therefore destroyed before it, so the grid lets go while the
  // window still exists.
  XrefGridRelease release{grid};
  grid.Clear();
  // The shared grid still has the columns of the last opening; without this a second opening would
  // show eight.
  grid.RemoveAllColumns();
  static constexpr const char16_t* kHeads[4] = {u"DG_XRE_H_NAME", u"DG_XRE_H_STATUS", u"DG_XRE_H_REFS",
                                                u"DG_XRE_H_PATH"};
  static constexpr int kWidths[4] = {170, 75, 75, 350};
  for (int c = 0; c < 4; ++c)
    grid.AddColumn(c, Text(kHeads[c]).toStdU16String(),
                   XrefsPlaceOf().columns[c] > 0 ? XrefsPlaceOf().columns[c] : kWidths[c],
                   CQvGridColumn::kLeft, true);  // every column left-aligned, the counter too
  QWidget* gridWindow = grid.CreateWidget(&dialog);
  gridWindow->setObjectName(QStringLiteral("101"));
  gridWindow->setMinimumSize(300, 150);
  auto* path = new QLabel(&dialog);
  path->setObjectName(QStringLiteral("102"));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(gridWindow, 1);
  layout->addWidget(path);

  auto showCurrent = [&] {
    GxXrefDrw* r = GxXrefDrw::GetCurrent();
    // The current pointer may outlast its record, so membership in the list is tested before the
    // path is read.
    path->setText(r && GxXrefDrw::InList(r) ? QString::fromStdU16String(r->path) : QString());
  };
  // Rebuilds the rows from the process list and selects the current record again. Called at the
  // start and after each change, since rows hold references to records.
  auto fill = [&] {
    grid.Clear();
    CXrefRow* current = nullptr;
    for (CQvObject* o = GxXrefDrw::List().Head(); o; o = o->Next()) {
      auto row = std::make_unique<CXrefRow>(*static_cast<GxXrefDrw*>(o));
      // The plain pointer is taken before ownership moves to the grid; moving the unique_ptr does
      // not move the row itself.
      if (row->Record() == GxXrefDrw::GetCurrent()) current = row.get();
      grid.AddRow(std::move(row));
    }
    // After every change the list is in file-name order again.
    grid.SetSortColumn(0);
    grid.Refill();
    if (current) {
      grid.SelectRow(current);
      current->SetMarked(true);
    }
    showCurrent();
    // Counts the displayed rows, so it must follow Refill; three files add "(3)" to the title.
    dialog.setWindowTitle(Text(u"DG_XREFS") + QStringLiteral("  (%1)").arg(grid.DisplayCount()));
  };
  grid.onClick = [&](CQvGridCtrl&, CQvTRow* row, int, bool&) {
    GxXrefDrw::SetCurrent(static_cast<CXrefRow*>(row)->Record());
    showCurrent();
  };
  grid.onEnter = [](CQvGridCtrl&, CQvTRow*, int, bool&) {};  // no cell is edited
  auto box = [&](const std::u16string& text, unsigned type) {
    return MessageBoxService().Show(&dialog, text, EngineCaption(), type);
  };
  // Replaces the first %s by plain substitution, so percent signs in a path have no effect. A text
  // without %s is returned unchanged.
  auto withArgument = [](std::u16string_view key, const std::u16string& argument) {
    std::u16string text = GetLangStr(key);
    const std::size_t at = text.find(u"%s");
    if (at != std::u16string::npos) text.replace(at, 2, argument);
    return text;
  };
  // The row's menu (only Exit below the rows), at the pointer.
  grid.onRightClick = [&](CQvGridCtrl&, CQvTRow* row, int) {
    std::vector<GxMenuItem> items;
    if (row) {
      items = {{kXrefReload, GetLangStr(u"DG_XREF_M_RELOAD")}, {kXrefReloadDir, GetLangStr(u"DG_XREF_M_DIR")}, {0, {}},
               {kXrefUnload, GetLangStr(u"DG_XREF_M_UNLOAD")}, {kXrefDelete, GetLangStr(u"DG_XREF_M_DELETE")}, {0, {}}};
      // Makes the clicked row current before the menu opens, because the actions below work on the
      // current record and not on the row.
      GxXrefDrw::SetCurrent(static_cast<CXrefRow*>(row)->Record());
    }
    items.push_back({kXrefExit, GetLangStr(u"DG_XREF_M_EXIT")});
    const QPoint global = QCursor::pos();
    const int chosen = CommandMenuService().Show(window, items, GxPixel{global.x(), global.y()});
    // Handled before the record is looked up, since Exit must also work below the rows with no
    // current record.
    if (chosen == kXrefExit) {
      dialog.done(kXrefExitCode);
      return;
    }
    GxXrefDrw* r = GxXrefDrw::GetCurrent();
    // Looked up again after the menu closes: a record no longer in the list must not be used, and
    // the stale pointer is cleared.
    if (!r || !GxXrefDrw::InList(r)) {
      GxXrefDrw::SetCurrent(nullptr);
      return;
    }
    switch (chosen) {
      case kXrefReload: {
        // The engine's open-drawing dialog: the plug-ins' formats and the preview.
        std::u16string path;
        if (!DlgOpenDrawingFile(&dialog, path)) return;
        if (GxXrefDrw::Load(r, &path)) {
          // Limited to this record's references; their extents depend on the drawing just loaded.
          if (drawing) RefreshXrefExtents(*drawing, r);
          fill();
        } else {
          box(withArgument(u"CANT_FILE_LOAD", path), gx::kMbOk | gx::kMbIconError);
        }
        break;
      }
      case kXrefReloadDir: {
        std::u16string folder = XrefFolder(r->path);
        // Drops the trailing separator, so "/missing/" becomes "/missing", the form in which the
        // directory dialog returns its choice.
        if (!folder.empty()) folder.pop_back();
        const QString chosenDir = QFileDialog::getExistingDirectory(&dialog, QString::fromStdU16String(folder));
        if (chosenDir.isEmpty()) return;
        if (GxXrefDrw::ReloadDirectory(folder, chosenDir.toStdU16String()) > 0) {
          // One call can reload several records from the folder, so the references of all records
          // are refreshed.
          if (drawing) RefreshXrefExtents(*drawing, nullptr);
          fill();
        }
        break;
      }
      case kXrefUnload:
        GxXrefDrw::Unload(r);
        fill();
        break;
      case kXrefDelete: {
        // Any answer other than Yes leaves the drawing and the list as they were.
        if (box(withArgument(u"DG_XREF_ASKDEL", r->path), gx::kMbYesNo | gx::kMbIconQuestion) != gx::kIdYes) return;
        const int erased = drawing ? EraseXrefEntities(*drawing, r) : 0;
        // Each erased entity lowers the count. It may stay above 0 when references remain
        // elsewhere, and the record must then be kept.
        if (r->refCount == 0) GxXrefDrw::Remove(r);
        // Runs before the message, so the deleted row has already gone while the count is shown.
        fill();
        std::u16string text = GetLangStr(u"DG_XREF_NDELS");
        const std::size_t at2 = text.find(u"%d");
        const std::string n = std::to_string(erased);
        if (at2 != std::u16string::npos) text.replace(at2, 2, std::u16string(n.begin(), n.end()));
        box(text, gx::kMbOk | gx::kMbIconInformation);
        window.Redraw();
        break;
      }
      default: break;
    }
  };
  fill();
  const int result = dialog.Run();
  // Read after the dialog has run, to catch widths the user dragged. The columns are still there,
  // because the release clears only rows and callbacks.
  for (int c = 0; c < 4 && c < grid.ColumnCount(); ++c) XrefsPlaceOf().columns[c] = grid.GetColumn(c)->width;
  window.TakeFocus();
  // Exit and the close code both end with 16, so these ways out return false.
  return result == 901;
}

}  // namespace gx::dlg
