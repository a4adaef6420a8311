#pragma once
// A whole DXF file read into plain records: the pair store, the header variables, the
// linetype, layer, text style and block tables, and the entities of every block. The
// reader reads the file first and parses the stored pairs afterwards; the records never
// touch the engine.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "plugins/dxf/reader/dxf_entities.h"
#include "plugins/dxf/reader/dxf_header.h"
#include "plugins/dxf/reader/dxf_pairs.h"
#include "plugins/dxf/reader/dxf_records.h"
#include "plugins/dxf/reader/dxf_text.h"

class CDxfDoc;

/// Progress of a read: stage 0 with the number of pairs stored, 1 for each pair a reader
/// visits, 2 at the end.
using DxfProgressFn = void (*)(CDxfDoc* doc, int stage, uint64_t count);

struct DxfReadOptions {
  /// The system ANSI code page for files that name none (see DxfTextDecoding).
  int ansiCodePage = kDxfDefaultAnsiCodePage;
  /// Called as described at DxfProgressFn; null for none.
  DxfProgressFn progress = nullptr;
};

// Limit of block references: a file whose blocks insert themselves or nest deeper
// fails, since drawing it would recurse without end.
inline constexpr int kDxfMaxInsertDepth = 32;
// No value line of a DXF file comes near this; a longer line is not a DXF file.
inline constexpr size_t kDxfMaxLineBytes = 16u << 20;

class CDxfDoc {
 public:
  CDxfDoc();
  ~CDxfDoc();
  CDxfDoc(const CDxfDoc&) = delete;
  CDxfDoc& operator=(const CDxfDoc&) = delete;

  // ---- Reading --------------------------------------------------------------

  /// Reads, parses and resolves one DXF file; false with LastError() when it cannot be
  /// opened, is binary, or ends inside a section, table, block or entity, or when its
  /// blocks insert themselves, nest too deep or expand too far. The document is reset
  /// first; fileName is set only on success.
  bool ReadFile(const char16_t* name, const DxfReadOptions& options = {});
  /// Clear, then the default records (linetypes ByBlock, ByLayer, Continuous, layer 0,
  /// text style Standard, block *Model_Space).
  void Reset();
  /// Empties everything: pairs, header, records, reader state, error text.
  void Clear();
  /// Why the last read failed; empty after a successful one.
  const std::string& LastError() const { return m_error; }

  // ---- Pair store -----------------------------------------------------------

  /// Appends a pair (value of `length` bytes, cut at a NUL byte); returns it.
  DxfItem* AddPair(int32_t code, const char* value, size_t length, uint32_t line = 0);
  DxfItem* FirstPair() const;
  static DxfItem* NextPair(const DxfItem* pair) { return DxfNextPair(pair); }
  static DxfItem* PrevPair(const DxfItem* pair) { return DxfPrevPair(pair); }
  uint64_t PairCount() const { return m_pairCount; }
  /// A pair's value as text, by the decoding in force (code page, UTF-8).
  std::u16string DecodeText(const DxfItem& pair) const;
  const DxfTextDecoding& Decoding() const { return m_decoding; }
  void SetDecoding(const DxfTextDecoding& decoding) {
    m_decoding = decoding;
    m_guessedUtf8 = decoding.utf8;
  }

  /// Parses the stored pairs section by section into the records.
  bool Parse();
  /// Resolves layer linetypes, linetype element styles and the blocks of INSERT and
  /// DIMENSION records by name or handle.
  void ResolveReferences();
  /// Fails (with the error text) when a block inserts itself, references nest deeper
  /// than 32 levels, or the layouts' references expand to more than 200,000 entities.
  bool CheckBlockReferences();

  // ---- Records ----------------------------------------------------------------

  CDxfLayer* FindLayer(std::u16string_view name) const;
  CDxfLtype* FindLtype(std::u16string_view name) const;
  CDxfStyle* FindStyle(std::u16string_view name) const;
  CDxfBlock* FindBlock(std::u16string_view name) const;
  /// The first block with this handle; null for 0 or none.
  CDxfBlock* FindBlockByHandle(uint64_t handle) const;
  /// Null when a record of that name exists; else a new one with the handle of the text
  /// (raising maxHandle) or, for an empty text, the next handle number.
  CDxfLayer* AddLayer(std::u16string_view name, std::string_view handleText = {});
  CDxfLtype* AddLtype(std::u16string_view name, std::string_view handleText = {});
  CDxfBlock* AddBlock(std::u16string_view name, std::string_view handleText = {});
  /// Null when "Standard" exists; else the style "Standard", font "txt.shx", handle 0x11.
  CDxfStyle* AddStandardStyle();
  /// The record of the template's name updated from it, or a new one.
  CDxfLayer* MergeLayer(const CDxfLayer& from);
  CDxfLtype* MergeLtype(const CDxfLtype& from);
  CDxfStyle* MergeStyle(const CDxfStyle& from);
  CDxfBlock* MergeBlock(const CDxfBlock& from);

  /// The next handle number above every handle seen or given.
  uint64_t TakeNextHandle() { return ++maxHandle; }
  void RaiseMaxHandle(uint64_t handle) {
    if (handle > maxHandle) maxHandle = handle;
  }
  /// Keeps the block indexes right when a listed block changes name or handle.
  void OnBlockChanged(CDxfBlock* block, std::u16string_view oldName, uint64_t oldHandle);

  // ---- Record model -----------------------------------------------------------

  int32_t marker = kDxfDocMarker;
  std::u16string fileName;
  CQvList pairChunks;
  CDxfItemsBlock* lastPairChunk = nullptr;
  DxfItem* cursor = nullptr;
  uint64_t maxHandle = 0;
  CQvList blocks;
  CQvList linetypes;
  CQvList layers;
  CQvList textStyles;
  CDxfBlock* curBlock = nullptr;
  CDxfLtype* ltByBlock = nullptr;
  CDxfLtype* ltByLayer = nullptr;
  CDxfLtype* ltContinuous = nullptr;
  CDxfLayer* layerZero = nullptr;
  CDxfStyle* styleStandard = nullptr;
  CDxfBlock* modelSpace = nullptr;
  std::u16string mtextBuffer;
  DxfHeader header;
  CDxfEntPolyline* curPolyline = nullptr;

  CDxfBlock* FirstBlock() const { return static_cast<CDxfBlock*>(blocks.Head()); }
  CDxfLayer* FirstLayer() const { return static_cast<CDxfLayer*>(layers.Head()); }
  CDxfLtype* FirstLtype() const { return static_cast<CDxfLtype*>(linetypes.Head()); }
  CDxfStyle* FirstStyle() const { return static_cast<CDxfStyle*>(textStyles.Head()); }

 private:
  friend class DxfEntityReader;

  bool Fail(std::string message);
  std::string Where(const DxfItem* pair) const;
  void Progress(int stage, uint64_t count) {
    if (m_progress) m_progress(this, stage, count);
  }
  bool LoadPairs(const std::string& path);
  void IndexBlock(CDxfBlock* block);

  // Sections, header, tables and blocks.
  bool ReadSection(const DxfItem* name);
  bool ReadHeader();
  bool ReadHeaderVariable(std::string_view name);
  void DecideEncoding();
  bool ReadTables();
  bool ReadLtypeTable();
  bool ReadLayerTable();
  bool ReadStyleTable();
  bool ReadBlockRecordTable();
  bool SkipTable();
  bool SkipSection(const DxfItem* name);
  bool ReadBlocks();
  bool ReadBlockHeader();
  template <class Begin, class Apply, class Finish>
  bool ReadTable(std::string_view entryName, Begin&& begin, Apply&& apply, Finish&& finish);

  // Entities.
  bool ReadEntities();
  bool ReadEntityRun();
  bool ReadCommonGroup(CDxfEntity& entity, const DxfItem& pair);
  CDxfEntity* PlaceEntity(std::unique_ptr<CDxfEntity> entity);

  std::string m_error;
  uint64_t m_pairCount = 0;
  uint32_t m_lineCount = 0;
  DxfTextDecoding m_decoding;
  // The release $ACADVER names ("AC1032" gives 1032); 0 when the file names none.
  int32_t m_fileVersion = 0;
  // What the bytes of the file looked like before its header said anything.
  bool m_guessedUtf8 = false;
  DxfProgressFn m_progress = nullptr;
  uint64_t m_nextOrder = 0;

  // Name and handle indexes: the first record (in list order) wins.
  std::unordered_map<std::u16string, CDxfLayer*> m_layerByName;
  std::unordered_map<std::u16string, CDxfLtype*> m_ltypeByName;
  std::unordered_map<std::u16string, CDxfStyle*> m_styleByName;
  std::unordered_map<std::u16string, std::vector<CDxfBlock*>> m_blockByName;
  std::unordered_map<uint64_t, std::vector<CDxfBlock*>> m_blockByHandle;
};

/// What ReadDxfFile answers: the document, or why there is none.
struct DxfReadResult {
  std::unique_ptr<CDxfDoc> doc;
  std::string error;
  explicit operator bool() const { return doc != nullptr; }
};

/// Reads the DXF file named by `path` into a new document; on failure the error text
/// names the file and what went wrong.
DxfReadResult ReadDxfFile(std::u16string_view path, const DxfReadOptions& options = {});
