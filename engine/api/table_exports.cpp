// The drawing's table records through the interface: iterate, count, find by name
// and id, delete, sort, clear extended data, and add records of every kind.

#include <fstream>
#include <optional>
#include <string>

#include "engine/api/camera_picture.h"
#include "engine/api/entry_guard.h"
#include "engine/api/export_args.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/api/made_undo.h"
#include "engine/api/vextral64.h"
#include "engine/core/error_state.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/image_filling.h"
#include "engine/database/layer_tables.h"
#include "engine/database/record_undo.h"
#include "engine/database/style_tables.h"
#include "engine/raster/dib.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace gx {
// The pattern line of fillings that gxFillSetLine last addressed (process-wide).
int& CurrentFillingLine() {
  // Starts at 0 and is handed out by reference, so a caller that assigns through it changes the
  // line for every later caller and every drawing in the process.
  static int line = 0;
  return line;
}
}  // namespace gx

namespace {

// The id that asks gxDrwGetObjectByID to renumber tables instead of looking up.
constexpr int kRenumberId = 586217043;
// Table-record property holding that mark.
constexpr int kRenumberMarkProp = 4064;

// While set, gxDrwGetNextObject on a block steps only through layouts.
bool g_layoutIteration = false;

using gx::View;

using gx::Handle;

// The cast is unchecked, so pass only records of the block table. The model block counts as a
// layout here; code that wants paper layouts alone compares BlockKind() with kBlockLayout itself.
bool IsLayout(const GxDbTableRecord* r) {
  const auto* b = static_cast<const GxDbBlock*>(r);
  return b->BlockKind() == gx::kBlockModel || b->BlockKind() == gx::kBlockLayout;
}

// The table of a kind the kind-based exports serve (1-6, 9, 10; 11 is the block table).
GxDbSymbolTable* TableForKind(GxDrawing* d, int kind) {
  // Kinds 7 and 8 fall to the default and give null, so callers must test the result. An export
  // that serves the multiline styles (8) has to pick that table itself, as gxDrwClearXData does.
  switch (kind) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 9: case 10: return d->TableOfKind(kind);
    case 11: return &d->Blocks();
    default: return nullptr;
  }
}

// A record of the drawing (any kind): a handle of another drawing is refused.
GxDbTableRecord* RecordOf(GxDrawing* d, GXHANDLE handle, int kind = gx::kAnySubKind) {
  // The lookup reports nothing, so a bad handle ends as a quiet null. The kind argument narrows
  // what is accepted, which is what makes the callers' static_cast to a concrete record type
  // valid.
  GxDbTableRecord* r = gx::CheckRecord(handle, kind, gx::Report::kNo);
  return r && r->Drawing() == d ? r : nullptr;
}

GxDbTableRecord* FindByIdIn(GxDrawing* d, int kind, std::int64_t id) {
  // Id 0 never reaches the table, so it cannot match a record whose key happens to be 0.
  if (id == 0) return nullptr;
  GxDbSymbolTable* table = TableForKind(d, kind);
  return table ? table->FindById(id) : nullptr;
}

bool CarriesRenumberMark(const GxDbTableRecord* r) {
  // Both tests are needed: the property must be present, and its value must equal the mark. A
  // record whose mark was overwritten with 0 therefore counts as unmarked.
  GxPropValue v;
  return r->GetProp(kRenumberMarkProp, v) == 1 && v.i == kRenumberId;
}

// Records without the mark take new ids; those with it keep theirs and lose the mark.
void Renumber(GxDrawing* d, GxDbSymbolTable* table) {
  // A table with no marked record is left alone; without this first pass, a call on such a table
  // would give new ids to all its records. The loop stops at the first mark it meets.
  bool marked = false;
  for (GxDbTableRecord* r = table->First(); r && !marked; r = GxDbSymbolTable::NextOf(r)) marked = CarriesRenumberMark(r);
  if (!marked) return;
  // With records keyed 5, 6 and 7 and only 6 marked, 5 and 7 take new ids, while 6 keeps its key
  // and has its mark set to 0. A second call then finds no mark and changes nothing.
  for (GxDbTableRecord* r = table->First(); r; r = GxDbSymbolTable::NextOf(r)) {
    if (CarriesRenumberMark(r)) {
      r->SetProp(kRenumberMarkProp, GxPropValue::Int(0));
    } else {
      r->key = d->NewObjectId();
    }
  }
}

// Stable sort of a table by the records' order values, ascending.
void SortByOrder(GxDbSymbolTable* table) {
  // The order values are compared, not subtracted, so a large difference cannot overflow or be cut
  // down to the int result. Equal values give 0. Orders 3, 1, 2 end up as 1, 2, 3.
  table->Records().Sort([](const CQvObject* a, const CQvObject* b) {
    const auto oa = static_cast<const GxDbTableRecord*>(a)->order;
    const auto ob = static_cast<const GxDbTableRecord*>(b)->order;
    return oa < ob ? -1 : oa > ob ? 1 : 0;
  });
}

// "*name,description" header and the definition line after it in a linetype file.
bool FindLinetypeInFile(std::u16string_view file, std::u16string_view wanted, std::u16string& definition,
                        std::u16string& description) {
  // Binary mode hands over the line ends as they are stored, which is why the carriage return of a
  // CRLF file is removed by hand below.
  std::ifstream in(platform::MapPath(platform::Utf16ToUtf8Lossy(file)), std::ios::binary);
  if (!in) return false;
  std::string line;
  bool found = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Linetype files are 8-bit text in the configured code page.
    const std::u16string text = platform::Utf8ToUtf16Lossy(platform::GbkToUtf8Lossy(line));
    // From here on the header has been matched, and the first line longer than two characters is
    // the definition. Empty and very short lines in between are passed over.
    if (found) {
      if (text.size() > 2) {
        definition = text;
        return true;
      }
      continue;
    }
    if (text.empty() || text[0] != u'*') continue;
    // For "*DASHED,Dashed __ __" the comma is at index 7, so the name is the 6 characters from
    // index 1, "DASHED", and the description is "Dashed __ __". Without a comma the whole rest of
    // the line is the name and the description is empty. Blanks are not trimmed, so they take part
    // in the comparison.
    const std::size_t comma = text.find(u',');
    const std::u16string_view name = std::u16string_view(text).substr(1, comma == std::u16string::npos ? std::u16string::npos : comma - 1);
    if (!platform::EqualsNoCase(name, wanted)) continue;
    description = comma == std::u16string::npos ? std::u16string() : text.substr(comma + 1);
    found = true;
  }
  // Reached when no header matched, or when the file ended before a definition followed one. In
  // the second case description is already filled, so callers must go by the return value.
  return false;
}

}  // namespace

// Starts a walk that gxDrwGetNextObject continues. Besides returning a record, kinds 10 and 11 set
// the process-wide mode that decides how the following block steps behave; the other kinds leave
// that mode as it was.
GX_API GXHANDLE gxDrwGetFirstObject(GXHANDLE drawing, int kind) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr) return nullptr;
  if (kind == 10) {
    g_layoutIteration = false;
    return Handle(d->Blocks().First());
  }
  if (kind == 11) {
    // The mode belongs to no particular drawing and stays on after the walk ends. A walk over all
    // blocks must therefore begin with kind 10, and the two sorts of block walk cannot be
    // interleaved.
    g_layoutIteration = true;
    GxDbTableRecord* first = d->Blocks().First();
    // The search begins at the second record of the block table and passes over blocks that are
    // not layouts. An empty table gives null through the test on first.
    for (GxDbTableRecord* r = first ? GxDbSymbolTable::NextOf(first) : nullptr; r; r = GxDbSymbolTable::NextOf(r))
      if (static_cast<GxDbBlock*>(r)->BlockKind() == gx::kBlockLayout) return Handle(r);
    return nullptr;
  }
  GxDbSymbolTable* table = kind == 8 ? nullptr : TableForKind(d, kind);
  return table ? Handle(table->First()) : nullptr;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxDrwGetNextObject(GXHANDLE drawing, GXHANDLE record) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr) return nullptr;
  GxDbTableRecord* r = RecordOf(d, record);
  if (r == nullptr) return nullptr;
  // The table is taken from the record itself, so the caller passes no kind. Blocks report 10,
  // also in a layout walk; only g_layoutIteration tells the two walks apart.
  const int kind = r->TableKind();
  if (kind == 8 || kind < 1 || kind > 10 || kind == 7) return nullptr;
  if (kind == 10 && g_layoutIteration) {
    // In a layout walk the step must start from a layout or the model block. Any other block ends
    // the walk with null, though layouts may follow it.
    if (!IsLayout(r)) return nullptr;
    for (GxDbTableRecord* n = GxDbSymbolTable::NextOf(r); n; n = GxDbSymbolTable::NextOf(n))
      if (IsLayout(n)) return Handle(n);
    return nullptr;
  }
  return Handle(GxDbSymbolTable::NextOf(r));
} GX_EXPORT_CATCH()

GX_API long long gxDrwCountObjects(GXHANDLE drawing, int kind) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr) return 0;
  // Kind 11 has no table of its own to ask for a count, so the block table is walked. The model
  // block is included: a model block, two layouts and five named blocks give 3.
  if (kind == 11) {
    long long n = 0;
    for (GxDbTableRecord* r = d->Blocks().First(); r; r = GxDbSymbolTable::NextOf(r)) n += IsLayout(r) ? 1 : 0;
    return n;
  }
  GxDbSymbolTable* table = TableForKind(d, kind);
  return table ? static_cast<long long>(table->Count()) : 0;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxDrwGetObjectByName(GXHANDLE drawing, int kind, const char16_t* name) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr || name == nullptr) return nullptr;
  if (kind == 11) {
    // Layouts by their layout name, with case.
    for (GxDbTableRecord* r = d->Blocks().First(); r; r = GxDbSymbolTable::NextOf(r)) {
      auto* b = static_cast<GxDbBlock*>(r);
      // This compares the layout name kept in the page settings, not the block's record name that
      // kind 10 searches by. The model block is not a candidate.
      if (b->BlockKind() == gx::kBlockLayout && b->page.layoutName == View(name)) return Handle(b);
    }
    return nullptr;
  }
  GxDbSymbolTable* table = TableForKind(d, kind);
  return table ? Handle(table->FindByName(View(name))) : nullptr;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxDrwGetObjectByID(GXHANDLE drawing, int kind, int id) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr) return nullptr;
  // Tested before any lookup, so this value cannot be used here to find a record. Kind -1
  // renumbers tables 1 to 4, kind 2 only its own, and a kind outside those does nothing. The
  // answer is null in each case, so null does not mean failure here.
  if (id == kRenumberId) {
    const int kinds[] = {1, 2, 3, 4};
    for (int k : kinds)
      if (kind == k || kind == -1) Renumber(d, d->TableOfKind(k));
    return nullptr;
  }
  // Kinds 10 and 11 search the same block table, so an id asked for under kind 11 may also return
  // a block that is not a layout.
  return Handle(FindByIdIn(d, kind == 11 ? 10 : kind, id));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxDrwGetObjectByIDH(GXHANDLE drawing, int kind, const char16_t* hexId) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr || View(hexId).empty()) return nullptr;
  // The id arrives as hexadecimal text and is searched as a 64-bit value, so it can be wider than
  // the int gxDrwGetObjectByID takes. The renumbering value has no special meaning on this path.
  return Handle(FindByIdIn(d, kind == 11 ? 10 : kind, HexStrToHandle(View(hexId))));
} GX_EXPORT_CATCH()

GX_API int gxDrwDeleteObject(GXHANDLE drawing, GXHANDLE record) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr) return 0;
  GxDbTableRecord* r = RecordOf(d, record);
  if (r == nullptr) return 0;
  const int kind = r->TableKind();
  // Images go through their own table's DeleteImage instead of the general Delete, so keep this
  // test ahead of the table lookup.
  if (kind == 6) return d->Images().DeleteImage(static_cast<GxDbImage*>(r)) ? 1 : 0;
  GxDbSymbolTable* table = kind == 8 ? nullptr : TableForKind(d, kind);
  return table && table->Delete(r) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxDrwDeleteUnused(void) try {
  GX_ENTRY_GUARD();
  return 0;
} GX_EXPORT_CATCH()

GX_API int gxDrwSortObjects(GXHANDLE drawing, int kind) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr) return 0;
  GxDbSymbolTable* table = TableForKind(d, kind);
  if (table == nullptr) return 0;
  // The step is created while the old order still stands and recorded once the new one is in
  // place; the sort has to stay between the two.
  gx::TableOrderStep step(*table);
  SortByOrder(table);
  step.Record();
  if (kind == 1) d->Layers().NotifyChanged();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxDrwClearXData(GXHANDLE drawing, int kind) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr) return 0;
  // Kind 0 is no table: it clears the extended data through the drawing itself.
  if (kind == 0) {
    d->ClearXData();
    return 1;
  }
  // Multiline styles are reachable by kind in this export, although TableForKind gives null for 8.
  GxDbSymbolTable* table = kind == 8 ? &d->MlineStyles() : TableForKind(d, kind);
  if (table == nullptr) return 0;
  table->ClearXData();
  return 1;
} GX_EXPORT_CATCH()

// ---- Adding records -----------------------------------------------------------------------

GX_API GXHANDLE gxDrwAddLayer(GXHANDLE drawing, const char16_t* name, const char16_t* color, GXHANDLE linetype,
                              int lineweight) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr) return nullptr;
  std::int32_t code = gx::PaletteColor(7);
  // An empty colour keeps the default, palette colour 7. Text that cannot be parsed sets the
  // default again, so whatever the parser left in code does not matter.
  if (!View(color).empty() && !ColorFromStr(code, View(color), true)) code = gx::PaletteColor(7);
  // A linetype handle that is null, of another kind or from another drawing becomes a null
  // linetype; the layer is still added and nothing is reported for it.
  auto* lt = static_cast<GxDbLinetype*>(RecordOf(d, linetype, gx::kRecLinetype));
  GxDbLayer* layer = d->Layers().Add(View(name), code, lt, lineweight);
  if (layer) d->Layers().RebuildIndex();
  return Handle(layer);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxDrwAddLayer2(GXHANDLE drawing, const char16_t* name, GXHANDLE sourceLayer) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr) return nullptr;
  // CheckRecord is used here instead of RecordOf because the source layer may belong to another
  // drawing.
  auto* source = static_cast<GxDbLayer*>(gx::CheckRecord(sourceLayer, gx::kRecLayer, gx::Report::kYes));
  if (source == nullptr) return nullptr;
  // A linetype of another drawing is bound by name to this one's.
  GxDbLinetype* lt = source->linetype;
  // If this drawing has no linetype of that name, lt becomes null and the layer is added without
  // one. The linetype itself is not copied over, and a pointer into the other drawing must not be
  // stored in this one.
  if (lt && lt->Drawing() != d) lt = d->Linetypes().Find(lt->Name());
  GxDbLayer* layer = d->Layers().Add(View(name), source->color, lt, source->lineweight);
  if (layer) d->Layers().RebuildIndex();
  return Handle(layer);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxDrwAddLinetype(GXHANDLE drawing, const char16_t* name, const char16_t* definition) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr) return nullptr;
  return Handle(d->Linetypes().Add(View(name), View(definition), u""));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxDrwAddLinetypeF(GXHANDLE drawing, const char16_t* name, const char16_t* file,
                                  const char16_t* nameInFile) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  // A name already in use is refused before the file is opened.
  if (d == nullptr || d->Linetypes().Find(View(name)) != nullptr) return nullptr;
  std::u16string definition, description;
  if (!FindLinetypeInFile(View(file), View(nameInFile), definition, description)) return nullptr;
  return Handle(d->Linetypes().Add(View(name), definition, description));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxDrwAddTextStyle(GXHANDLE drawing, const char16_t* name, const char16_t* font, int trueType) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr) return nullptr;
  GxDbTextStyle* style = d->TextStyles().Add(View(name), View(font), trueType != 0);
  // The Windows-font texts of a TrueType style are sized from its measured face.
  if (style && style->trueType) style->MeasureWinFont();
  return Handle(style);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxDrwAddDimStyle(GXHANDLE drawing, const char16_t* name) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr) return nullptr;
  return Handle(d->DimStyles().Add(View(name)));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxDrwAddMlineStyle(GXHANDLE drawing, const char16_t* name) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr) return nullptr;
  return Handle(d->MlineStyles().Add(View(name)));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxDrwAddPntStyle(GXHANDLE drawing, const char16_t* name, GXHANDLE block, double blockScale,
                                 GXHANDLE textStyle, double textHeight, double widthFactor) try {
  GX_ENTRY_GUARD();
  GX_FINITE(blockScale, textHeight, widthFactor);
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr) return nullptr;
  GxDbBlock* b = nullptr;
  GxDbTableRecord* ts = nullptr;
  // A null block or text style means "leave unset", but a handle that is given and does not
  // resolve fails the call. These checks come before AddNew, so a refused argument leaves no
  // half-made style behind.
  if (block != nullptr && (b = static_cast<GxDbBlock*>(RecordOf(d, block, gx::kRecBlock))) == nullptr) return nullptr;
  if (textStyle != nullptr && (ts = RecordOf(d, textStyle, gx::kRecTextStyle)) == nullptr) return nullptr;
  if (!View(name).empty() && d->PntStyles().FindByName(View(name))) return nullptr;
  std::u16string n(View(name));
  // An empty name asks for a generated one, made from the pattern "Style%d" with the bounds 1 and
  // 99. When no name comes back, the call fails.
  if (n.empty() && (n = d->PntStyles().FreeName("Style%d", 1, 99)).empty()) return nullptr;
  GxDbPntStyle* style = d->PntStyles().AddNew(n, 0, 0.0);
  if (style == nullptr) return nullptr;
  if (b) style->SetBlock(b);
  style->blockScale = blockScale;
  if (ts) style->SetTextStyle(ts);
  style->textHeight = textHeight;
  style->textWidth = widthFactor;
  return Handle(style);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxDrwAddFilling(GXHANDLE drawing, const char16_t* name) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr) return nullptr;
  GxDbFilling* filling = d->Fillings().AddFilling(View(name), 101);
  if (filling == nullptr) return nullptr;
  // The defaults go to the pattern line that the process-wide index currently names, which need
  // not be the first. The filling's other lines stay as AddFilling left them.
  GxDbFilling::Line& line = filling->lines[gx::CurrentFillingLine()];
  line.spacing = 1.0;
  line.angle = 0.0;
  line.offset = 0.0;
  line.startOffset = 0.0;
  line.endOffset = 0.0;
  return Handle(filling);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxDrwAddImage(GXHANDLE drawing, const char16_t* name, const char16_t* file) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr || View(file).empty()) return nullptr;
  return Handle(d->Images().AddFromFile(View(name), View(file)));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxDrwAddImage2(GXHANDLE drawing, const char16_t* name, int width, int height, int bitsPerPixel,
                               const void* pixels, int size) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  // The size must be positive before the cast below: a negative int would turn into an enormous
  // size_t, and the reader would run far past the buffer.
  if (d == nullptr || pixels == nullptr || size <= 0) return nullptr;
  return Handle(d->Images().AddFromPixels(View(name), width, height, bitsPerPixel, pixels, static_cast<std::size_t>(size)));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxDrwAddImage3(GXHANDLE drawing, const char16_t* name, void* bitmap) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr || bitmap == nullptr) return nullptr;
  return Handle(d->Images().AddFromBitmap(View(name), bitmap));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxDrwAddImageCam(GXHANDLE drawing, const char16_t* name) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  // The drawing is tested first and || stops there, so a bad drawing handle never asks the camera
  // for a picture. The frame is a local that lives until the image has been added.
  CQvDib frame;
  // Without a connected camera there is no frame to take.
  if (d == nullptr || !gx::CameraPicture(frame)) return nullptr;
  return Handle(d->Images().AddFromImage(View(name), &frame));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxDrwAddBlock(GXHANDLE drawing, const char16_t* name, double x, double y) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y);
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr) return nullptr;
  GxDbBlock* block = d->Blocks().AddNamed(View(name));
  if (block) block->basePoint = CGePoint(x, y);
  return Handle(block);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxDrwAddBlockCopy(GXHANDLE drawing, const char16_t* name, GXHANDLE sourceBlock) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr) return nullptr;
  // The source block is not compared with the destination drawing, so a block of another drawing
  // can be passed on to AddCopy.
  GxDbBlock* source = gx::CheckBlock(sourceBlock, gx::Report::kYes);
  if (source == nullptr) return nullptr;
  return Handle(d->Blocks().AddCopy(View(name), *source));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxDrwAddBlockPaper(GXHANDLE drawing, const char16_t* layoutName, int paperId, int landscape,
                                   double width, double height) try {
  GX_ENTRY_GUARD();
  GX_FINITE(width, height);
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr) return nullptr;
  GxDbBlock* layout = d->Blocks().AddPaperBlock(View(layoutName));
  if (layout == nullptr) return nullptr;
  // The paper is changed in a local copy and takes effect only through SetPaper. The result of
  // Choose is ignored, so a paper it does not accept does not fail the call, and the layout is
  // returned all the same.
  GxPaperSize paper = layout->page.Paper();
  (void)paper.Choose(paperId, landscape != 0, width, height);
  layout->page.SetPaper(paper);
  // Must be read after SetPaper, so that the extents and the saved view match the new paper and
  // not the one the layout was created with.
  const GxExtents rect = layout->page.GetPaperRect();
  layout->extents = rect;
  layout->savedView = rect;
  return Handle(layout);
} GX_EXPORT_CATCH()

namespace {
// Shared body of the two file exports; whole selects AddFromFile, otherwise ImportFromFile is
// used. Changes made during loading are kept out of the undo record one by one and are covered by
// the two steps around it.
GxDbBlock* BlockFromFile(GXHANDLE drawing, const char16_t* name, const char16_t* file, int reloadMode, bool whole) {
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr || View(file).empty()) return nullptr;
  std::u16string message;
  // The block and the records it brings along are one undo step.
  gx::TableAddsStep records(d);
  gx::RefillsStep refills(d);
  GxDbBlock* block = nullptr;
  {
    // The inner scope ends the suspension before the steps are recorded. Moving the Record calls
    // inside it would make them run while undo is still suspended.
    UndoSuspend suspended(d);
    block = whole ? d->Blocks().AddFromFile(View(name), View(file), reloadMode, &message)
                  : d->Blocks().ImportFromFile(View(name), View(file), reloadMode, &message);
  }
  records.Record();
  refills.Record();
  // A refilled block's references are measured anew (as gxDrwAddBlockFromDrw does).
  if (block) d->RegenAll();
  // The loader's text becomes the error only when no block came back; a message that accompanies a
  // successful load is dropped.
  if (block == nullptr && !message.empty()) gx::SetErrorMessage(message);
  return block;
}
}  // namespace

GX_API GXHANDLE gxDrwAddBlockFile(GXHANDLE drawing, const char16_t* name, const char16_t* file, int reloadMode,
                                  GXHANDLE /*parent*/) try {
  GX_ENTRY_GUARD();
  // The parent handle is accepted but has no effect, here and in the two exports that follow.
  return Handle(BlockFromFile(drawing, name, file, reloadMode, true));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxDrwAddBlockFromFile(GXHANDLE drawing, const char16_t* name, const char16_t* file, int reloadMode,
                                      GXHANDLE /*parent*/) try {
  GX_ENTRY_GUARD();
  return Handle(BlockFromFile(drawing, name, file, reloadMode, false));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxDrwAddBlockFromDrw(GXHANDLE drawing, const char16_t* name, GXHANDLE sourceDrawing,
                                     int reloadMode, GXHANDLE /*parent*/) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  // Both handles are checked before either result is tested, so a call with two bad drawings has
  // both of them reported.
  GxDrawing* source = gx::CheckDrawing(sourceDrawing, gx::Report::kYes);
  if (d == nullptr || source == nullptr) return nullptr;
  // The loop below walks the source's block table while importing adds to the destination's. With
  // one drawing in both roles it would be changing the table it is walking.
  if (d == source) {
    gx::RefuseArgument(__func__, "the source drawing is the destination");
    return nullptr;
  }
  GxDbBlock* first = nullptr;
  // The blocks and the records they bring along are one undo step.
  gx::TableAddsStep records(d);
  gx::RefillsStep refills(d);
  // Held in an optional so that the suspension can be ended at a chosen point, before the steps
  // are recorded, instead of lasting until the function returns.
  std::optional<UndoSuspend> suspended(d);
  // An empty name imports all the named blocks; a given name imports the first match, ignoring
  // case, and stops. Model, layout and other kinds of block are skipped.
  for (GxDbTableRecord* r = source->Blocks().First(); r; r = GxDbSymbolTable::NextOf(r)) {
    auto* b = static_cast<GxDbBlock*>(r);
    if (b->BlockKind() != gx::kBlockNamed) continue;
    if (!View(name).empty() && !platform::EqualsNoCase(b->Name(), View(name))) continue;
    GxDbBlock* imported = d->Blocks().ImportBlock(*b, reloadMode);
    // Keeps the first import that produced a block. With A, B and C in the source and an empty
    // name, all three are tried and A is returned, or B if importing A gave null.
    if (first == nullptr) first = imported;
    if (!View(name).empty()) break;
  }
  suspended.reset();
  records.Record();
  refills.Record();
  // One regeneration after the loop serves all the imported blocks, and none is done when nothing
  // came in.
  if (first) d->RegenAll();
  // Nothing to import is a failure the host must be able to tell from an empty answer.
  else if (View(name).empty()) gx::RefuseArgument(__func__, "the source drawing has no named block");
  else gx::RefuseArgument(__func__, "the source drawing has no block of that name");
  return Handle(first);
} GX_EXPORT_CATCH()
