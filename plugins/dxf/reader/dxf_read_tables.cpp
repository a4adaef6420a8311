// The TABLES section (linetypes, layers, text styles, block records) and the BLOCKS
// section's block headers. A table entry that repeats a name the document holds
// updates that record.
#include <cmath>
#include <cstdlib>

#include "plugins/dxf/reader/dxf_doc.h"
#include "shared/util/qv_str.h"

namespace {

constexpr double kTableDegree = 3.141592653589793 / 180.0;

}  // namespace

// Walks from TABLE to TABLE and lets the reader chosen by the table's name consume everything up
// to ENDTAB. A reader that succeeds leaves the cursor on ENDTAB, and the loop's own step then
// moves past it. Groups between tables are passed over.
bool CDxfDoc::ReadTables() {
  for (; cursor != nullptr; cursor = NextPair(cursor)) {
    Progress(1, 0);
    if (cursor->IsCode0("ENDSEC")) return true;
    if (!cursor->IsCode0("TABLE")) continue;
    const DxfItem* table = cursor;
    DxfItem* name = NextPair(cursor);
    if (name == nullptr) return Fail("the file ends after the TABLE at " + Where(table));
    cursor = name;
    if (name->code != 2) continue;
    using Reader = bool (CDxfDoc::*)();
    // Stays null for a table name not listed below; the loop then walks through that table's pairs
    // one by one until the next TABLE or ENDSEC.
    Reader reader = nullptr;
    if (name->Is("LTYPE"))
      reader = &CDxfDoc::ReadLtypeTable;
    else if (name->Is("LAYER"))
      reader = &CDxfDoc::ReadLayerTable;
    else if (name->Is("STYLE"))
      reader = &CDxfDoc::ReadStyleTable;
    else if (name->Is("BLOCK_RECORD"))
      reader = &CDxfDoc::ReadBlockRecordTable;
    else if (name->Is("VPORT") || name->Is("VIEW") || name->Is("UCS") || name->Is("APPID") || name->Is("DIMSTYLE"))
      reader = &CDxfDoc::SkipTable;
    if (reader != nullptr && !(this->*reader)())
      return Fail("the file ends inside the " + std::string(name->View()) + " table that starts at " + Where(table));
  }
  // The TABLES section alone may end with the file.
  return true;
}

// Keeps the same contract as the other readers: it starts on the table's name pair, returns true
// with the cursor on ENDTAB, and false with a null cursor when the pairs run out.
bool CDxfDoc::SkipTable() {
  for (cursor = NextPair(cursor); cursor != nullptr; cursor = NextPair(cursor)) {
    Progress(1, 0);
    if (cursor->IsCode0("ENDTAB")) return true;
  }
  return false;
}

// One table: `begin` opens a new entry (template at its defaults), `apply` takes a group
// of the open entry (false fails the table), `finish` merges the entry into the document.
// Groups before the first entry belong to the table itself and are passed over.
template <class Begin, class Apply, class Finish>
bool CDxfDoc::ReadTable(std::string_view entryName, Begin&& begin, Apply&& apply, Finish&& finish) {
  bool open = false;
  for (cursor = NextPair(cursor); cursor != nullptr; cursor = NextPair(cursor)) {
    Progress(1, 0);
    if (cursor->IsCode0("ENDTAB")) {
      // An entry has no end mark of its own, so the last one is finished by ENDTAB and each
      // earlier one by the start of its successor. If the pairs run out first, the open entry is
      // not merged.
      if (open) finish();
      return true;
    }
    if (cursor->IsCode0(entryName)) {
      if (open) finish();
      begin();
      open = true;
      continue;
    }
    // The check on open also protects the callbacks: their entry pointer is null until begin has
    // run.
    if (open && !apply(*cursor)) return false;
  }
  return false;
}

bool CDxfDoc::ReadLtypeTable() {
  std::unique_ptr<CDxfLtype> entry;
  const DxfItem* entryStart = nullptr;
  int element = -1;
  // UINT64_MAX means not yet computed. The end is kept as an ordinal so that a repeated group 73
  // needs no second scan: with the first at ordinal 100 and 10 groups to go, the end is 110, and
  // another 73 at ordinal 104 may declare at most 6 elements.
  uint64_t entryEnd = UINT64_MAX;  // ordinal of the entry's end, found at its first count group
  // The element that the latest group 49 opened, or null before the first 49 and again after each
  // 73. The groups that describe an element are dropped while this is null.
  auto current = [&]() -> DxfLtElement* {
    return element >= 0 && static_cast<size_t>(element) < entry->elements.size() ? &entry->elements[static_cast<size_t>(element)]
                                                                                  : nullptr;
  };
  auto begin = [&]() {
    entry = std::make_unique<CDxfLtype>(this);
    entryStart = cursor;
    element = -1;
    entryEnd = UINT64_MAX;
  };
  auto apply = [&](const DxfItem& p) {
    switch (p.code) {
      case 2: entry->SetName(DecodeText(p)); break;
      case 3: entry->description = DxfCutText(DecodeText(p), kDxfNameMax); break;
      case 5: entry->handle = DxfHandleFromText(p.View()); break;
      case 40: entry->patternLength = DxfToReal(p); break;
      case 70: entry->flags = DxfToInt(p); break;
      case 73: {
        const int32_t n = DxfToInt(p);
        if (entryEnd == UINT64_MAX) entryEnd = p.Ordinal() + DxfGroupsToNextCode0(&p);
        // Each element has a group of its own: a count beyond the groups left is not a
        // linetype but damage, and must not size an allocation.
        if (n > 0 && static_cast<uint64_t>(n) > entryEnd - p.Ordinal())
          return Fail("the LTYPE entry at " + Where(entryStart) + " declares " + std::to_string(n) +
                      " pattern elements but holds only " + std::to_string(entryEnd - p.Ordinal()) + " more groups");
        entry->elementCount = n;
        entry->SetElementCount(n);
        // The elements have just been replaced, so the index starts over and the next 49 fills
        // element 0.
        element = -1;
        break;
      }
      case 49:
        if (entry->elements.empty()) break;
        // Each 49 moves to the next element and wraps after the last, so the index stays within
        // the vector. With three elements, four dashes go to 0, 1, 2 and then 0 again, overwriting
        // the first. A 49 that comes before any usable count is ignored above.
        element = static_cast<size_t>(element + 1) < entry->elements.size() ? element + 1 : 0;
        entry->elements[static_cast<size_t>(element)].dash = DxfToReal(p);
        break;
      case 9:
        if (DxfLtElement* e = current()) e->text = DxfCutText(DecodeText(p), kDxfLtTextMax);
        break;
      case 44:
        if (DxfLtElement* e = current()) e->xOffset = DxfToReal(p);
        break;
      case 45:
        if (DxfLtElement* e = current()) e->yOffset = DxfToReal(p);
        break;
      case 46:
        if (DxfLtElement* e = current()) e->scale = DxfToReal(p);
        break;
      case 50:
        // Kept in the file's own unit, unlike the oblique angle of a text style, which is
        // converted to radians on reading.
        if (DxfLtElement* e = current()) e->rotation = DxfToReal(p);
        break;
      case 74:
        // Only the lowest bit counts here: 5 gives true, 4 gives false.
        if (DxfLtElement* e = current()) e->absRotation = (DxfToInt(p) & 1) != 0;
        break;
      case 75:
        if (DxfLtElement* e = current()) e->shapeNumber = DxfToInt(p);
        break;
      case 340:
        if (DxfLtElement* e = current()) e->styleHandle = DxfHandleFromText(p.View());
        break;
      default: break;
    }
    return true;
  };
  auto finish = [&]() { MergeLtype(*entry); };
  return ReadTable("LTYPE", begin, apply, finish);
}

bool CDxfDoc::ReadLayerTable() {
  std::unique_ptr<CDxfLayer> entry;
  // Extended data of the layer: the application it belongs to and how many of its
  // strings have been read.
  bool layerStandardData = false;
  int dataStrings = 0;
  auto begin = [&]() {
    entry = std::make_unique<CDxfLayer>(this);
    layerStandardData = false;
    dataStrings = 0;
  };
  auto apply = [&](const DxfItem& p) {
    switch (p.code) {
      case 1001:
        // Each 1001 starts the data of another application, so the string count restarts and
        // strings under other names are not mistaken for the description.
        layerStandardData = DecodeText(p) == u"AcAecLayerStandard";
        dataStrings = 0;
        break;
      case 1000:
        // The count rises only inside the matching application's data, because the left side is
        // tested first. The first string is skipped, the second is kept, and a third makes the
        // count 3 and is ignored.
        if (layerStandardData && ++dataStrings == 2) entry->description = DxfCutText(DecodeText(p), kDxfDescriptionMax);
        break;
      case 2: entry->SetName(DecodeText(p)); break;
      case 5: entry->handle = DxfHandleFromText(p.View()); break;
      case 6:
        entry->ltypeName = DxfCutText(DecodeText(p), kDxfNameMax);
        // The pointer must not outlive the name it was found for; from here on the layer refers to
        // its linetype by name only.
        entry->ltype = nullptr;
        break;
      case 62: {
        // A negative colour number switches the layer off.
        const int64_t v = DxfToInt(p);
        // Computed in 64 bits because the magnitude of the smallest 32-bit integer does not fit in
        // 32 bits.
        const int64_t magnitude = std::llabs(v);
        // A number outside 1 to 255 leaves the colour as it was, but its sign still decides
        // whether the layer is off: -5 gives colour 5 and off, -300 keeps the default 7 and is off
        // too.
        if (magnitude >= 1 && magnitude <= 255) entry->color = static_cast<int32_t>(magnitude);
        entry->off = v < 0;
        break;
      }
      case 70: {
        const int32_t v = DxfToInt(p);
        // The flags are independent bits: 5 means frozen and locked, 2 means frozen in new
        // viewports only.
        entry->frozen = (v & 1) != 0;
        entry->frozenNewVp = (v & 2) != 0;
        entry->locked = (v & 4) != 0;
        break;
      }
      case 290: entry->plot = DxfToInt(p) != 0; break;
      case 370: {
        const int32_t v = DxfToInt(p);
        // Other values, such as -1 or -2, leave the lineweight already held, which is -3 for a new
        // entry.
        if (v == -3 || (v >= 0 && v <= 1000)) entry->lineWeight = v;
        break;
      }
      case 420: entry->trueColor = DxfTrueColor(DxfToInt(p)); break;
      default: break;
    }
    return true;
  };
  auto finish = [&]() { MergeLayer(*entry); };
  return ReadTable("LAYER", begin, apply, finish);
}

bool CDxfDoc::ReadStyleTable() {
  std::unique_ptr<CDxfStyle> entry;
  auto begin = [&]() { entry = std::make_unique<CDxfStyle>(this); };
  auto apply = [&](const DxfItem& p) {
    switch (p.code) {
      case 2: entry->SetName(DecodeText(p)); break;
      case 3:
      // Both groups write the same field, so the later one in the entry wins.
      case 1000: entry->fontFile = DxfCutText(DecodeText(p), kDxfNameMax); break;
      case 4: entry->bigFontFile = DxfCutText(DecodeText(p), kDxfNameMax); break;
      case 5: entry->handle = DxfHandleFromText(p.View()); break;
      case 40: entry->height = DxfToReal(p); break;
      case 41: entry->widthFactor = DxfToReal(p); break;
      case 42: entry->lastHeight = DxfToReal(p); break;
      case 50:
        // The file gives degrees and the record holds radians: 15 becomes about 0.262.
        entry->oblique = DxfToReal(p) * kTableDegree;
        break;
      case 70: {
        const int32_t v = DxfToInt(p);
        // Groups 70 and 71 both use the bit of value 4, for different things: vertical text here,
        // upside-down text in 71.
        entry->isShape = (v & 1) != 0;
        entry->vertical = (v & 4) != 0;
        break;
      }
      case 71: {
        const int32_t v = DxfToInt(p);
        entry->backward = (v & 2) != 0;
        entry->upsideDown = (v & 4) != 0;
        break;
      }
      case 1071: entry->fontFlags = DxfToInt(p); break;
      default: break;
    }
    return true;
  };
  auto finish = [&]() { MergeStyle(*entry); };
  return ReadTable("STYLE", begin, apply, finish);
}

bool CDxfDoc::ReadBlockRecordTable() {
  std::unique_ptr<CDxfBlock> entry;
  auto begin = [&]() { entry = std::make_unique<CDxfBlock>(this); };
  auto apply = [&](const DxfItem& p) {
    switch (p.code) {
      // SetName reports to the document through OnBlockChanged, so the document hears of this
      // entry while it is still a temporary owned here and not yet merged.
      case 2: entry->SetName(DecodeText(p)); break;
      case 5: entry->handle = DxfHandleFromText(p.View()); break;
      case 70: entry->insertUnits = DxfToInt(p); break;
      case 280: entry->explodable = DxfToInt(p); break;
      case 281: entry->scalable = DxfToInt(p); break;
      default: break;
    }
    return true;
  };
  auto finish = [&]() { MergeBlock(*entry); };
  return ReadTable("BLOCK_RECORD", begin, apply, finish);
}

// curBlock is the block that receives entities. It is set by ReadBlockHeader, cleared at ENDBLK
// and on every way out, and stays null for a block that could not be placed, whose entities are
// then passed over. Unlike TABLES, this section must close with ENDSEC.
bool CDxfDoc::ReadBlocks() {
  curBlock = nullptr;
  const DxfItem* blockStart = nullptr;
  for (; cursor != nullptr; cursor = NextPair(cursor)) {
    Progress(1, 0);
    if (cursor->code != 0) continue;
    if (cursor->Is("ENDSEC")) {
      curBlock = nullptr;
      for (CDxfBlock* b = FirstBlock(); b != nullptr; b = b->NextBlock()) {
        if (CQvStr::EqualsNoCase(b->name, u"$Paper_Space")) {
          // Done once all blocks are read, for the first match only. Going through SetName also
          // makes the block's spaceKind 2 and tells the document of the new name.
          b->SetName(u"*Paper_Space");
          break;
        }
      }
      return true;
    }
    if (cursor->Is("BLOCK")) {
      blockStart = cursor;
      cursor = NextPair(cursor);
      // The cursor may already be null here, when BLOCK is the last pair; ReadBlockHeader then
      // returns false at once.
      if (!ReadBlockHeader()) {
        curBlock = nullptr;
        return Fail("the file ends inside the block that starts at " + Where(blockStart));
      }
    } else if (cursor->Is("ENDBLK")) {
      curBlock = nullptr;
    } else if (curBlock != nullptr) {
      if (!ReadEntityRun()) {
        curBlock = nullptr;
        return false;
      }
    }
  }
  if (curBlock != nullptr) {
    curBlock = nullptr;
    return Fail("the file ends inside the block that starts at " + Where(blockStart));
  }
  return false;
}

// Collects the header's groups in locals and picks the block only at the next code 0, since the
// owner handle or the name may come at any place among them.
bool CDxfDoc::ReadBlockHeader() {
  std::u16string name;
  std::u16string description;
  std::u16string xrefPath;
  DxfPoint base;
  int32_t flags = 0;
  uint64_t ownHandle = 0;
  uint64_t ownerHandle = 0;
  for (; cursor != nullptr; cursor = NextPair(cursor)) {
    Progress(1, 0);
    const DxfItem& p = *cursor;
    switch (p.code) {
      case 0: {
        // Steps back one pair so that the step in ReadBlocks lands on this code 0 again and can
        // treat it as ENDBLK, an entity or another BLOCK.
        cursor = PrevPair(cursor);
        // An owner handle, when given, decides alone; the name is not tried as a second choice if
        // no block has that handle.
        CDxfBlock* block = ownerHandle != 0 ? FindBlockByHandle(ownerHandle) : FindBlock(name);
        if (block == nullptr) {
          // Without a block record the BLOCK names its block; a name already taken
          // (by a record whose handle did not match) leaves the entities unplaced.
          block = AddBlock(name);
          // Only a block made here takes the BLOCK's own handle; one found through its record
          // keeps the handle it has. The document is told afterwards and gets the previous handle.
          if (block != nullptr && ownHandle != 0) {
            const uint64_t old = block->handle;
            block->handle = ownHandle;
            OnBlockChanged(block, block->name, old);
          }
        }
        curBlock = block;
        if (block != nullptr) {
          // These four are overwritten even when the header had no such group, so a missing
          // description leaves an empty one.
          block->description = description;
          block->xrefPath = xrefPath;
          block->basePoint = base;
          block->blockFlags = flags;
        }
        return true;
      }
      case 1: xrefPath = DxfCutText(DecodeText(p), kDxfNameMax); break;
      case 2: name = DxfCutText(DecodeText(p), kDxfNameMax); break;
      case 4: description = DxfCutText(DecodeText(p), kDxfNameMax); break;
      case 5: ownHandle = DxfHandleFromText(p.View()); break;
      case 10: base.x = DxfToReal(p); break;
      case 20: base.y = DxfToReal(p); break;
      case 30: base.z = DxfToReal(p); break;
      case 70: flags = DxfToInt(p); break;
      case 330: ownerHandle = DxfHandleFromText(p.View()); break;
      default: break;
    }
  }
  return false;
}
