#include "engine/dialogs/xrefs_dialog.h"

#include <QFileDialog>
#include <QScreen>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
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
#include "engine/view/message_box.h"
#include "engine/view/popup_menu.h"
#include "engine/view/prompt_services.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"

namespace gx::dlg {

namespace {

constexpr int kXrefReload = 1;
constexpr int kXrefReloadDir = 2;
constexpr int kXrefUnload = 3;
constexpr int kXrefDelete = 4;
constexpr int kXrefExit = 5;
constexpr int kXrefExitCode = 16;

std::u16string XrefFileName(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string XrefFolder(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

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
  int x = -1, y = -1, width = 600, height = 400;
  int columns[4] = {0, 0, 0, 0};
};
XrefsPlace& XrefsPlaceOf() {
  static XrefsPlace place;
  return place;
}

// A cell that sorts by its record's order for its column.
class XrefItem : public QTableWidgetItem {
 public:
  XrefItem(const QString& text, GxXrefDrw* record, int column)
      : QTableWidgetItem(text), record_(record), column_(column) {}
  bool operator<(const QTableWidgetItem& other) const override {
    const auto& o = static_cast<const XrefItem&>(other);
    return CompareXrefs(*record_, *o.record_, column_, true) < 0;
  }
  GxXrefDrw* Record() const { return record_; }

 private:
  GxXrefDrw* record_;
  int column_;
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
      const QRect screen = this->screen() ? this->screen()->geometry() : QRect(0, 0, 1024, 768);
      p.x = (screen.width() - p.width) / 2;
      p.y = (screen.height() - p.height) / 2;
    }
    resize(p.width, p.height);
    move(p.x, p.y);
    shown_ = true;
  }
  void moveEvent(QMoveEvent* event) override {
    QDialog::moveEvent(event);
    if (shown_) {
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
    block->UpdateExtents();
  }
}

}  // namespace

std::u16string XrefStatus(const GxXrefDrw& r) {
  if (r.drawing) return GetLangStr(u"DG_XREF_LOADED");
  return GetLangStr(GxXrefDrw::FileExists(&r) ? u"DG_XREF_UNLOADED" : u"DG_XREF_NOTFOUND");
}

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

bool XrefsDialog(GxWindow& window) {
  if (!gx::WidgetsAvailableFor("external references")) return false;
  GxDrawing* drawing = window.GetDrawing();
  XrefsWindow dialog(static_cast<QWidget*>(window.View()));
  auto* grid = new QTableWidget(0, 4, &dialog);
  grid->setObjectName(QStringLiteral("101"));
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  static constexpr const char16_t* kHeads[4] = {u"DG_XRE_H_NAME", u"DG_XRE_H_STATUS", u"DG_XRE_H_REFS",
                                                u"DG_XRE_H_PATH"};
  static constexpr int kWidths[4] = {170, 75, 75, 350};
  QStringList heads;
  for (const char16_t* key : kHeads) heads << Text(key);
  grid->setHorizontalHeaderLabels(heads);
  for (int c = 0; c < 4; ++c) grid->setColumnWidth(c, XrefsPlaceOf().columns[c] > 0 ? XrefsPlaceOf().columns[c] : kWidths[c]);
  auto* path = new QLabel(&dialog);
  path->setObjectName(QStringLiteral("102"));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(grid);
  layout->addWidget(path);

  auto showCurrent = [&] {
    GxXrefDrw* r = GxXrefDrw::GetCurrent();
    path->setText(r && GxXrefDrw::InList(r) ? QString::fromStdU16String(r->path) : QString());
  };
  auto fill = [&] {
    grid->setSortingEnabled(false);
    grid->setRowCount(0);
    int row = 0;
    for (CQvObject* o = GxXrefDrw::List().Head(); o; o = o->Next(), ++row) {
      auto* r = static_cast<GxXrefDrw*>(o);
      grid->insertRow(row);
      const std::u16string texts[4] = {XrefFileName(r->path), XrefStatus(*r), std::u16string(), XrefFolder(r->path)};
      for (int c = 0; c < 4; ++c) {
        const QString text = c == 2 ? QString::number(r->refCount) : QString::fromStdU16String(texts[c]);
        grid->setItem(row, c, new XrefItem(text, r, c));
      }
    }
    // After every change the list is in file-name order again.
    grid->setSortingEnabled(true);
    grid->sortItems(0, Qt::AscendingOrder);
    GxXrefDrw* cur = GxXrefDrw::GetCurrent();
    for (int i = 0; i < grid->rowCount(); ++i)
      if (static_cast<XrefItem*>(grid->item(i, 0))->Record() == cur) grid->selectRow(i);
    showCurrent();
    dialog.setWindowTitle(Text(u"DG_XREFS") + QStringLiteral("  (%1)").arg(grid->rowCount()));
  };
  auto recordAt = [&](int row) -> GxXrefDrw* {
    if (row < 0 || row >= grid->rowCount()) return nullptr;
    return static_cast<XrefItem*>(grid->item(row, 0))->Record();
  };
  QObject::connect(grid, &QTableWidget::cellClicked, &dialog, [&](int row, int) {
    GxXrefDrw::SetCurrent(recordAt(row));
    showCurrent();
  });
  auto box = [&](const std::u16string& text, unsigned type) {
    return MessageBoxService().Show(&dialog, text, EngineCaption(), type);
  };
  auto withArgument = [](std::u16string_view key, const std::u16string& argument) {
    std::u16string text = GetLangStr(key);
    const std::size_t at = text.find(u"%s");
    if (at != std::u16string::npos) text.replace(at, 2, argument);
    return text;
  };
  QObject::connect(grid, &QTableWidget::customContextMenuRequested, &dialog, [&](const QPoint& at) {
    const int row = grid->rowAt(at.y());
    std::vector<GxMenuItem> items;
    if (row >= 0) {
      items = {{kXrefReload, GetLangStr(u"DG_XREF_M_RELOAD")}, {kXrefReloadDir, GetLangStr(u"DG_XREF_M_DIR")}, {0, {}},
               {kXrefUnload, GetLangStr(u"DG_XREF_M_UNLOAD")}, {kXrefDelete, GetLangStr(u"DG_XREF_M_DELETE")}, {0, {}}};
      GxXrefDrw::SetCurrent(recordAt(row));
    }
    items.push_back({kXrefExit, GetLangStr(u"DG_XREF_M_EXIT")});
    const QPoint global = grid->viewport()->mapToGlobal(at);
    const int chosen = CommandMenuService().Show(window, items, GxPixel{global.x(), global.y()});
    if (chosen == kXrefExit) {
      dialog.done(kXrefExitCode);
      return;
    }
    GxXrefDrw* r = GxXrefDrw::GetCurrent();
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
          if (drawing) RefreshXrefExtents(*drawing, r);
          fill();
        } else {
          box(withArgument(u"CANT_FILE_LOAD", path), gx::kMbOk | gx::kMbIconError);
        }
        break;
      }
      case kXrefReloadDir: {
        std::u16string folder = XrefFolder(r->path);
        if (!folder.empty()) folder.pop_back();
        const QString chosenDir = QFileDialog::getExistingDirectory(&dialog, QString::fromStdU16String(folder));
        if (chosenDir.isEmpty()) return;
        if (GxXrefDrw::ReloadDirectory(folder, chosenDir.toStdU16String()) > 0) {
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
        if (box(withArgument(u"DG_XREF_ASKDEL", r->path), gx::kMbYesNo | gx::kMbIconQuestion) != gx::kIdYes) return;
        const int erased = drawing ? EraseXrefEntities(*drawing, r) : 0;
        if (r->refCount == 0) GxXrefDrw::Remove(r);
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
  });
  fill();
  const int result = dialog.Run();
  for (int c = 0; c < 4; ++c) XrefsPlaceOf().columns[c] = grid->columnWidth(c);
  window.TakeFocus();
  return result == 901;
}

}  // namespace gx::dlg
