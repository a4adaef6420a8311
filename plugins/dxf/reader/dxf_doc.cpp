/*
 * Reads a text DXF file into a document of layers, linetypes, text styles and blocks with their
 * entities. ReadDxfFile runs ReadFile, which first stores the whole file as pairs of group code
 * and raw value and then moves one shared cursor over them, section by section. References by name
 * or handle are turned into pointers after the last section, and the block graph is then checked
 * for cycles and depth. Lists own the records, while hash maps beside them hold plain pointers for
 * lookup and must be kept in step. A failing step returns false and leaves its message in m_error.
 */
#include "plugins/dxf/reader/dxf_doc.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/paths.h"
#include "plugins/dxf/reader/dxf_charset.h"
#include "shared/util/qv_str.h"

namespace {

// Binary DXF files begin with this sentinel; their values are not text lines.
constexpr std::string_view kBinarySentinel = "AutoCAD Binary DXF";

// Key for the name indexes. Only ASCII letters are folded, so "Wall" and "WALL" are the same
// record, while other letters must match exactly. Both storing and looking up have to use it.
std::u16string NameKey(std::u16string_view name) { return CQvStr::ToLowerAscii(name); }

template <class Record>
Record* FindIn(const std::unordered_map<std::u16string, Record*>& index, std::u16string_view name) {
  const auto it = index.find(NameKey(name));
  return it == index.end() ? nullptr : it->second;
}

// Keeps `list` ordered by the blocks' list positions.
void InsertOrdered(std::vector<CDxfBlock*>& list, CDxfBlock* block) {
  // The order numbers are unique within a document, so the search lands on the block itself if it
  // is already listed, and it is not added twice. With orders 2 and 5 present, a block of order 4
  // goes between them.
  const auto at = std::lower_bound(list.begin(), list.end(), block,
                                   [](const CDxfBlock* a, const CDxfBlock* b) { return a->order < b->order; });
  if (at == list.end() || *at != block) list.insert(at, block);
}

// Drops the key along with its last block, so renaming blocks leaves no empty lists behind. An
// unknown key is ignored.
template <class Key>
void RemoveFrom(std::unordered_map<Key, std::vector<CDxfBlock*>>& index, const Key& key, CDxfBlock* block) {
  const auto it = index.find(key);
  if (it == index.end()) return;
  auto& list = it->second;
  list.erase(std::remove(list.begin(), list.end(), block), list.end());
  if (list.empty()) index.erase(it);
}

}  // namespace

// A new document is empty. The standard records come from Reset, which ReadFile calls.
CDxfDoc::CDxfDoc() { Clear(); }

CDxfDoc::~CDxfDoc() { Clear(); }

void CDxfDoc::Clear() {
  fileName.clear();
  // The pairs live inside these chunks, so lastPairChunk and cursor would dangle if they were not
  // reset with them.
  pairChunks.DeleteAll();
  lastPairChunk = nullptr;
  cursor = nullptr;
  m_pairCount = 0;
  m_lineCount = 0;
  header.Reset();
  m_decoding = DxfTextDecoding();
  m_fileVersion = 0;
  m_guessedUtf8 = false;
  maxHandle = 0;
  curBlock = nullptr;
  curPolyline = nullptr;
  ltByBlock = ltByLayer = ltContinuous = nullptr;
  layerZero = nullptr;
  styleStandard = nullptr;
  modelSpace = nullptr;
  mtextBuffer.clear();
  // The indexes point at records without owning them, so they are emptied before the lists delete
  // those records.
  m_layerByName.clear();
  m_ltypeByName.clear();
  m_styleByName.clear();
  m_blockByName.clear();
  m_blockByHandle.clear();
  // Blocks first: their entities refer to the layers, linetypes and styles.
  blocks.DeleteAll();
  linetypes.DeleteAll();
  layers.DeleteAll();
  textStyles.DeleteAll();
  m_nextOrder = 0;
  m_error.clear();
}

// Puts the standard records in place before anything is read. The Merge methods then overwrite
// them where they stand when the file defines the same names, so the pointers kept here stay
// valid. Each handle also raises maxHandle, which ends at 1F.
void CDxfDoc::Reset() {
  Clear();
  ltByBlock = AddLtype(u"ByBlock", "14");
  ltByLayer = AddLtype(u"ByLayer", "15");
  ltContinuous = AddLtype(u"Continuous", "16");
  layerZero = AddLayer(u"0", "10");
  styleStandard = AddStandardStyle();
  modelSpace = AddBlock(u"*Model_Space", "1F");
}

// Keeps the first message, as the step nearest the cause reports first and its callers often add a
// more general one. The result is false so that a caller can fail and return in one statement.
bool CDxfDoc::Fail(std::string message) {
  if (m_error.empty()) m_error = std::move(message);
  return false;
}

// A null pair stands for having run out of pairs.
std::string CDxfDoc::Where(const DxfItem* pair) const {
  return pair ? "line " + std::to_string(pair->line) : std::string("the end of the file");
}

// ---- Pair store ---------------------------------------------------------------

DxfItem* CDxfDoc::AddPair(int32_t code, const char* value, size_t length, uint32_t line) {
  // A full chunk stays where it is and a new one is appended, so pointers to earlier pairs remain
  // good. The chunk is told the running count, which is the index of its first pair in the whole
  // file.
  if (lastPairChunk == nullptr || lastPairChunk->used == CDxfItemsBlock::kCapacity)
    lastPairChunk = pairChunks.Append(std::make_unique<CDxfItemsBlock>(m_pairCount));
  DxfItem& item = lastPairChunk->items[lastPairChunk->used];
  // A zero byte inside the value ends it, and a null value is stored as empty text.
  length = value ? strnlen(value, length) : 0;
  item.chunk = lastPairChunk;
  item.text = nullptr;
  item.index = lastPairChunk->used;
  item.line = line;
  item.code = code;
  item.length = static_cast<uint32_t>(length);
  // The comparison is strict because the terminating zero needs a place too: a value of
  // kInlineSize bytes already goes to the heap. A null item.text marks a value that is held
  // inline.
  if (length < DxfItem::kInlineSize) {
    if (length) std::memcpy(item.inlineText, value, length);
    item.inlineText[length] = '\0';
  } else {
    item.text = new char[length + 2];
    std::memcpy(item.text, value, length);
    item.text[length] = '\0';
  }
  ++lastPairChunk->used;
  ++m_pairCount;
  return &item;
}

DxfItem* CDxfDoc::FirstPair() const {
  for (CQvObject* p : pairChunks) {
    auto* chunk = static_cast<CDxfItemsBlock*>(p);
    if (chunk->used > 0) return &chunk->items[0];
  }
  return nullptr;
}

// Pairs keep the bytes of the file and are decoded when asked for, with the settings in force at
// that moment. The settings may therefore still change after the file has been loaded.
std::u16string CDxfDoc::DecodeText(const DxfItem& pair) const { return DxfDecodeText(pair.View(), m_decoding); }

// ---- Reading the file -----------------------------------------------------------

bool CDxfDoc::ReadFile(const char16_t* name, const DxfReadOptions& options) {
  const std::u16string shown(CQvStr::View(name));
  const std::string path = platform::MapPath(CQvStr::ToUtf8(shown)).string();
  m_progress = options.progress;
  const bool utf8 = DetectDxfCharset(path) == kDxfCharsetUtf8;
  // Reset also wipes the decoding settings, so the options and the detected charset are stored
  // after it.
  Reset();
  m_decoding.ansiCodePage = options.ansiCodePage;
  m_decoding.utf8 = utf8;
  m_guessedUtf8 = utf8;

  bool ok = LoadPairs(path);
  if (ok) Progress(0, m_pairCount);
  if (ok) ok = Parse();
  // The order matters: the check follows the block pointers that ResolveReferences fills in.
  if (ok) {
    ResolveReferences();
    ok = CheckBlockReferences();
  }
  if (ok) {
    fileName = shown;
  } else {
    // Records read before the failure stay in the document until the next Clear, but fileName
    // stays empty.
    m_error = CQvStr::ToUtf8(shown) + ": " + (m_error.empty() ? std::string("the file could not be read") : m_error);
  }
  Progress(2, 0);
  m_progress = nullptr;
  return ok;
}

// A pair is two lines, the group code and then its value. Reaching the end of the file is a
// success here even if no pair was found; Parse reports that case.
bool CDxfDoc::LoadPairs(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return Fail(std::string("cannot open the file (") + std::strerror(errno) + ")");

  char head[32] = {};
  const size_t got = std::fread(head, 1, sizeof head, file.get());
  if (std::string_view(head, got).substr(0, kBinarySentinel.size()) == kBinarySentinel)
    return Fail("this is a binary DXF file; only text DXF files can be read");
  // The bytes read for the sentinel test are also the first lines of the text, so reading starts
  // over.
  std::rewind(file.get());

  // getline allocates and enlarges this buffer with malloc, so it is released with free, whichever
  // return is taken.
  struct LineBuffer {
    char* data = nullptr;
    size_t capacity = 0;
    ~LineBuffer() { std::free(data); }
  } buffer;
  const char* line = nullptr;
  bool tooLong = false;
  // getline may move the buffer when it grows, so `line` is set again after each call. End of
  // file, a read error and an overlong line all come back as a negative number and are told apart
  // after the loop.
  auto readLine = [&]() -> ssize_t {
    const ssize_t n = getline(&buffer.data, &buffer.capacity, file.get());
    line = buffer.data;
    if (n < 0) return n;
    ++m_lineCount;
    if (static_cast<size_t>(n) > kDxfMaxLineBytes) {
      tooLong = true;
      return -1;
    }
    return n;
  };

  ssize_t n = readLine();
  while (n > 0) {
    const int32_t code = DxfCodeFromText(std::string_view(line, static_cast<size_t>(n)));
    // Messages name the line of the group code, and reading the value moves the line counter on.
    const uint32_t codeLine = m_lineCount;
    n = readLine();
    // A last code without a value line is dropped without an error.
    if (n <= 0) break;
    // A value line that begins with a zero byte is dropped together with its code. An empty line
    // still counts as a value, because it begins with its line end.
    if (line[0] != '\0') {
      size_t length = static_cast<size_t>(n);
      // A line ends with LF or CR LF; the value keeps everything else, blanks included.
      if (length > 0 && line[length - 1] == '\n') {
        --length;
        if (length > 0 && line[length - 1] == '\r') --length;
      }
      const DxfItem* pair = AddPair(code, line, length, codeLine);
      // Whatever follows the EOF pair is not read. The pair itself is stored.
      if (pair->IsCode0("EOF")) break;
    }
    n = readLine();
  }
  if (tooLong)
    return Fail("line " + std::to_string(m_lineCount) + " is longer than " + std::to_string(kDxfMaxLineBytes) +
                " bytes; this is not a DXF file");
  if (std::ferror(file.get())) return Fail("reading the file failed at line " + std::to_string(m_lineCount));
  return true;
}

bool CDxfDoc::Parse() {
  // The highest handle in the file must be known before any record is made. A record without a
  // handle takes the next number, which could otherwise belong to a record further down.
  for (const DxfItem* p = FirstPair(); p != nullptr; p = NextPair(p))
    if (p->code == 5) RaiseMaxHandle(DxfHandleFromText(p->View()));

  cursor = FirstPair();
  if (cursor == nullptr) return Fail("the file holds no DXF group codes");
  while (cursor != nullptr) {
    Progress(1, 0);
    if (cursor->IsCode0("SECTION")) {
      DxfItem* name = NextPair(cursor);
      if (name == nullptr) return Fail("the file ends after the SECTION at " + Where(cursor));
      cursor = name;
      // A SECTION without a name is not an error. The loop goes on from the pair that follows it.
      if (name->code == 2 && !ReadSection(name)) return false;
    }
    cursor = NextPair(cursor);
  }
  return true;
}

// Picks the reader for a section. For an unknown name the cursor stays on the name and Parse steps
// over the contents pair by pair, so such a section may lack its ENDSEC, unlike the known ones.
bool CDxfDoc::ReadSection(const DxfItem* name) {
  using Reader = bool (CDxfDoc::*)();
  Reader reader = nullptr;
  if (name->Is("HEADER"))
    reader = &CDxfDoc::ReadHeader;
  else if (name->Is("TABLES"))
    reader = &CDxfDoc::ReadTables;
  else if (name->Is("BLOCKS"))
    reader = &CDxfDoc::ReadBlocks;
  else if (name->Is("ENTITIES"))
    reader = &CDxfDoc::ReadEntities;
  else if (name->Is("CLASSES") || name->Is("OBJECTS"))
    return SkipSection(name);
  else
    return true;
  cursor = NextPair(name);
  if ((this->*reader)()) return true;
  // If the reader has already given a reason, Fail keeps that one and this message is dropped.
  return Fail("the file ends inside the " + std::string(name->View()) + " section that starts at " + Where(name));
}

// Leaves the cursor on the ENDSEC pair, from which Parse steps on.
bool CDxfDoc::SkipSection(const DxfItem* name) {
  for (cursor = NextPair(name); cursor != nullptr; cursor = NextPair(cursor)) {
    Progress(1, 0);
    if (cursor->IsCode0("ENDSEC")) return true;
  }
  return Fail("the file ends inside the " + std::string(name->View()) + " section that starts at " + Where(name));
}

// ---- Records ----------------------------------------------------------------------

CDxfLayer* CDxfDoc::FindLayer(std::u16string_view name) const { return FindIn(m_layerByName, name); }
CDxfLtype* CDxfDoc::FindLtype(std::u16string_view name) const { return FindIn(m_ltypeByName, name); }
CDxfStyle* CDxfDoc::FindStyle(std::u16string_view name) const { return FindIn(m_styleByName, name); }

// Blocks may come to share a name through renaming. The one that stands first in the block list
// wins.
CDxfBlock* CDxfDoc::FindBlock(std::u16string_view name) const {
  const auto it = m_blockByName.find(NameKey(name));
  return it == m_blockByName.end() || it->second.empty() ? nullptr : it->second.front();
}

CDxfBlock* CDxfDoc::FindBlockByHandle(uint64_t handle) const {
  // Zero means that a block has no handle. IndexBlock leaves such blocks out of this index.
  if (handle == 0) return nullptr;
  const auto it = m_blockByHandle.find(handle);
  return it == m_blockByHandle.end() || it->second.empty() ? nullptr : it->second.front();
}

namespace {

// The handle of a new record: from its text, else the next number.
uint64_t NewHandle(CDxfDoc& doc, std::string_view handleText) {
  // A handle given as text raises the maximum, so numbers handed out later do not repeat it.
  if (handleText.empty()) return doc.TakeNextHandle();
  const uint64_t handle = DxfHandleFromText(handleText);
  doc.RaiseMaxHandle(handle);
  return handle;
}

}  // namespace

// Returns null and changes nothing when the name is taken, in whatever ASCII case. MergeLayer is
// the way to overwrite a layer.
CDxfLayer* CDxfDoc::AddLayer(std::u16string_view name, std::string_view handleText) {
  if (FindLayer(name)) return nullptr;
  auto layer = std::make_unique<CDxfLayer>(this);
  layer->SetName(name);
  layer->handle = NewHandle(*this, handleText);
  CDxfLayer* added = layers.Append(std::move(layer));
  m_layerByName.emplace(NameKey(added->name), added);
  return added;
}

CDxfLtype* CDxfDoc::AddLtype(std::u16string_view name, std::string_view handleText) {
  if (FindLtype(name)) return nullptr;
  auto ltype = std::make_unique<CDxfLtype>(this);
  ltype->SetName(name);
  ltype->handle = NewHandle(*this, handleText);
  CDxfLtype* added = linetypes.Append(std::move(ltype));
  m_ltypeByName.emplace(NameKey(added->name), added);
  return added;
}

CDxfBlock* CDxfDoc::AddBlock(std::u16string_view name, std::string_view handleText) {
  if (FindBlock(name)) return nullptr;
  // The block learns its document in IndexBlock, after its name and handle are set, so it is
  // indexed under both.
  auto block = std::make_unique<CDxfBlock>(nullptr);
  block->SetName(name);
  block->handle = NewHandle(*this, handleText);
  CDxfBlock* added = blocks.Append(std::move(block));
  IndexBlock(added);
  return added;
}

CDxfStyle* CDxfDoc::AddStandardStyle() {
  if (FindStyle(u"Standard")) return nullptr;
  auto style = std::make_unique<CDxfStyle>(this);
  style->SetName(u"Standard");
  style->fontFile = u"txt.shx";
  style->handle = 0x11;
  // The handle is set directly and not through NewHandle, so the maximum has to be raised here.
  RaiseMaxHandle(style->handle);
  CDxfStyle* added = textStyles.Append(std::move(style));
  m_styleByName.emplace(NameKey(added->name), added);
  return added;
}

void CDxfDoc::IndexBlock(CDxfBlock* block) {
  block->doc = this;
  // The number must be set before the inserts, which sort by it. Blocks are appended to the list
  // just before they are indexed, so rising numbers match their list positions.
  block->order = m_nextOrder++;
  InsertOrdered(m_blockByName[NameKey(block->name)], block);
  if (block->handle != 0) InsertOrdered(m_blockByHandle[block->handle], block);
}

// Moves a block to its new keys after a change; the block already holds the new values and the old
// ones are passed in. Changing "Door" to "DOOR" leaves the name key as it was, so nothing moves. A
// block outside this document's list is ignored, as it was never indexed.
void CDxfDoc::OnBlockChanged(CDxfBlock* block, std::u16string_view oldName, uint64_t oldHandle) {
  if (!blocks.Contains(block)) return;
  const std::u16string oldKey = NameKey(oldName);
  const std::u16string newKey = NameKey(block->name);
  if (oldKey != newKey) {
    RemoveFrom(m_blockByName, oldKey, block);
    InsertOrdered(m_blockByName[newKey], block);
  }
  if (oldHandle != block->handle) {
    if (oldHandle != 0) RemoveFrom(m_blockByHandle, oldHandle, block);
    if (block->handle != 0) InsertOrdered(m_blockByHandle[block->handle], block);
  }
}

// A layer that already exists is overwritten in place, so pointers to it stay valid. Its index key
// still fits, because the two names differ at most in ASCII case.
CDxfLayer* CDxfDoc::MergeLayer(const CDxfLayer& from) {
  CDxfLayer* layer = FindLayer(from.name);
  if (layer == nullptr) {
    layer = layers.Append(std::make_unique<CDxfLayer>(this));
    layer->Assign(from);
    m_layerByName.emplace(NameKey(layer->name), layer);
    return layer;
  }
  layer->Assign(from);
  return layer;
}

CDxfLtype* CDxfDoc::MergeLtype(const CDxfLtype& from) {
  CDxfLtype* ltype = FindLtype(from.name);
  if (ltype == nullptr) {
    ltype = linetypes.Append(std::make_unique<CDxfLtype>(this));
    ltype->Assign(from);
    m_ltypeByName.emplace(NameKey(ltype->name), ltype);
    return ltype;
  }
  ltype->Assign(from);
  return ltype;
}

CDxfStyle* CDxfDoc::MergeStyle(const CDxfStyle& from) {
  CDxfStyle* style = FindStyle(from.name);
  if (style == nullptr) {
    style = textStyles.Append(std::make_unique<CDxfStyle>(this));
    style->Assign(from);
    m_styleByName.emplace(NameKey(style->name), style);
    return style;
  }
  style->Assign(from);
  return style;
}

CDxfBlock* CDxfDoc::MergeBlock(const CDxfBlock& from) {
  CDxfBlock* block = FindBlock(from.name);
  if (block == nullptr) {
    block = blocks.Append(std::make_unique<CDxfBlock>(nullptr));
    // A new block is indexed before Assign gives it a name and handle, so its entries depend on
    // OnBlockChanged to follow them.
    IndexBlock(block);
  }
  // Assign drops the block's entities; a polyline among them must not take vertices.
  if (curPolyline != nullptr && curPolyline->ownerBlock == block) curPolyline = nullptr;
  block->Assign(from);
  return block;
}

// ---- After the last section ---------------------------------------------------------

void CDxfDoc::ResolveReferences() {
  // Runs after all sections because a record may refer to one that comes later in the file. A
  // layer whose linetype is unknown gets null.
  for (CDxfLayer* layer = FirstLayer(); layer != nullptr; layer = layer->NextLayer())
    layer->ltype = FindLtype(layer->ltypeName);

  std::unordered_map<uint64_t, CDxfStyle*> styleByHandle;
  for (CDxfStyle* style = FirstStyle(); style != nullptr; style = style->NextStyle())
    styleByHandle.emplace(style->handle, style);
  for (CDxfLtype* ltype = FirstLtype(); ltype != nullptr; ltype = ltype->NextLtype()) {
    for (DxfLtElement& element : ltype->elements) {
      const auto it = styleByHandle.find(element.styleHandle);
      element.style = it == styleByHandle.end() ? nullptr : it->second;
    }
  }

  for (CDxfBlock* block = FirstBlock(); block != nullptr; block = block->NextBlock()) {
    for (CQvObject* p : block->entities) {
      auto* entity = static_cast<CDxfEntity*>(p);
      if (entity->entKind == kDxfInsert) {
        auto* insert = static_cast<CDxfEntInsert*>(entity);
        // When no block has the name, the pointer the INSERT already holds is left alone and not
        // cleared. Dimensions are treated the same way.
        if (CDxfBlock* target = insert->blockName.empty() ? nullptr : FindBlock(insert->blockName)) insert->block = target;
      } else if (entity->entKind == kDxfDimension) {
        auto* dim = static_cast<CDxfEntDim*>(entity);
        if (CDxfBlock* target = dim->blockName.empty() ? nullptr : FindBlock(dim->blockName)) dim->block = target;
      }
    }
  }
}

namespace {

// Walks the block reference graph once for cycles and the nesting depth. How many
// entities the references stand for does not matter: every INSERT becomes one block
// reference, whatever its block holds or its column and row counts say.
class BlockReferenceCheck {
 public:
  explicit BlockReferenceCheck(CDxfDoc& doc) : m_doc(doc) {}

  bool Run(std::string& error) {
    // Starts from each block in turn, so blocks that nothing inserts are checked as well. A layout
    // begins at level 0 and any other block at level 1, as if it were inserted once.
    for (CDxfBlock* b = m_doc.FirstBlock(); b != nullptr; b = b->NextBlock())
      if (!Visit(b, b->spaceKind != 0 ? 0 : 1, error)) return false;
    return true;
  }

 private:
  // The height counts the levels a block spans, itself included: 1 for a block without references,
  // 2 when it inserts such a block.
  struct Info {
    int state = 0;  // 0 not seen, 1 being visited, 2 done
    int height = 1;
  };

  static CDxfBlock* Target(const CDxfEntity* e) {
    if (e->entKind == kDxfInsert) return static_cast<const CDxfEntInsert*>(e)->block;
    if (e->entKind == kDxfDimension) return static_cast<const CDxfEntDim*>(e)->block;
    return nullptr;
  }

  static std::string Name(const CDxfBlock* b) {
    std::string quoted(1, '"');
    quoted += CQvStr::ToUtf8(b->name);
    quoted += '"';
    return quoted;
  }

  // `level` is the nesting level the block is inserted at (0 for a layout).
  bool Visit(CDxfBlock* block, int level, std::string& error) {
    Info& info = m_info[block];
    // The block is still open further up this path. If A inserts B and B inserts A, the second
    // visit to A ends here with A in the message.
    if (info.state == 1) {
      error = "block " + Name(block) + " inserts itself";
      return false;
    }
    if (info.state == 0) {
      // Checked before going down, which also bounds the recursion on a long chain of blocks.
      if (level > kDxfMaxInsertDepth) return Deep(block, error);
      info.state = 1;
      int height = 1;
      for (CQvObject* p : block->entities) {
        CDxfBlock* child = Target(static_cast<const CDxfEntity*>(p));
        if (child == nullptr) continue;
        if (!Visit(child, level + 1, error)) return false;
        height = std::max(height, m_info[child].height + 1);
      }
      Info& done = m_info[block];  // the map may have grown while visiting
      done.state = 2;
      done.height = height;
    }
    // A finished block is not walked again when another path reaches it at a deeper level; its
    // height is enough. At level 5 with height 3 its deepest reference lies at level 5 + 3 - 1 =
    // 7.
    if (level + m_info[block].height - 1 > kDxfMaxInsertDepth) return Deep(block, error);
    return true;
  }

  static bool Deep(const CDxfBlock* block, std::string& error) {
    error = "block references nest deeper than " + std::to_string(kDxfMaxInsertDepth) + " levels (at block " +
            Name(block) + ")";
    return false;
  }

  CDxfDoc& m_doc;
  std::unordered_map<const CDxfBlock*, Info> m_info;
};

}  // namespace

bool CDxfDoc::CheckBlockReferences() {
  std::string error;
  if (BlockReferenceCheck(*this).Run(error)) return true;
  return Fail(error);
}

// ---- Entry point ------------------------------------------------------------------

DxfReadResult ReadDxfFile(std::u16string_view path, const DxfReadOptions& options) {
  DxfReadResult result;
  auto doc = std::make_unique<CDxfDoc>();
  // ReadFile needs a text that ends in zero, which a string view does not promise, hence the copy.
  const std::u16string name(path);
  // The caller gets either a document or an error text. After a failure the partly read document
  // is destroyed on return, so its message is copied out first.
  if (doc->ReadFile(name.c_str(), options))
    result.doc = std::move(doc);
  else
    result.error = doc->LastError();
  return result;
}
