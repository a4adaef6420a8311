// The native drawing file (little-endian; strings are a uint16 count and UTF-16
// units; ids are 8 bytes from version 49, two 32-bit words in 40..48, one below):
//
//   tag        8 bytes "VXL%04d" and a 0; versions 31..64 and 100..157 are read,
//              157 is written
//   preview    int32 packed size n; when n > 0: int32 unpacked size, n zlib bytes
//   header     identity (int64, from 100), description, units and angle format,
//              curve resolutions (text detail from 104), explode switches, current
//              values, spiral, multi-line and barcode settings (barcode fill from
//              132), block-reference grip mode, the obsolete blocks of
//              versions 101..154 (obsolete_blocks.h), next object id
//   tables     linetypes, layers, text styles, dimension styles, point styles,
//              images, fillings, multi-line styles, blocks: each an int32 count,
//              per record its int16 kind and record (id, name, description, flags,
//              order, own fields), then the id of the current record
//   block      record part, kind, base point, units (insert-only grip from 127),
//              page setup of a layout, saved view, int32 entity count, and per
//              entity: int16 type code, the record (common header from SaveBase,
//              elevation in it from 54), int32 end mark 123456789
//   trailer    id of the active layout
//   xdata      (from 157) the drawing's extended data: int16 tag, int16 tag, int32
//              length (0: none), bytes
//   records    (from 157, optional) each a four-letter tag, an int64 length and the
//              bytes, ended by four zero bytes (file_sections.h); unknown ones are
//              skipped, and a file without any ends after its extended data
//
// Every count and length read is checked against the bytes left and the record's
// limit before anything is allocated; a file is read into a fresh drawing that
// replaces the content of the target only when all of it was read.

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/file_sections.h"
#include "engine/database/notify.h"
#include "engine/database/obsolete_blocks.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "shared/util/file_replacer.h"
#include "shared/util/qv_str.h"
#include "shared/util/qv_stream.h"

namespace {
constexpr std::size_t kTagSize = 8;
// A preview picture (a BMP) is at most this large.
constexpr std::int32_t kMaxPreview = 64 * 1024 * 1024;

void SetMessage(std::u16string* message, std::u16string_view text) {
  if (message) *message = std::u16string(text);
}

// The system's reason for a failed file call, as ": reason" after the file's name.
std::u16string FileFailureReason(const std::string& text) {
  return text.empty() ? std::u16string() : u": " + platform::Utf8ToUtf16Lossy(text);
}

template <class T>
T Clamp(T v, T lo, T hi, T fallback) {
  return (v < lo || v > hi) ? fallback : v;
}
}  // namespace

bool GxDrawing::WriteHeader(CQvStream& s) const {
  s.WriteInt64(identity_);
  s.WriteString(description_);
  s.WriteInt32(linearPrec);
  s.WriteInt32(angleUnit);
  s.WriteInt32(anglePrec);
  s.WriteDouble(baseAngle);
  s.WriteInt32(clockwise);
  s.WriteUInt16(degreeChar);
  s.WriteUInt16(minuteChar);
  s.WriteUInt16(secondChar);
  s.WriteInt32(circleRes);
  s.WriteInt32(splineRes);
  s.WriteInt32(textDetail);
  s.WriteByte(explodeCurves);
  s.WriteByte(explodeBulgePline);
  s.WriteByte(explodeSimplePline);
  s.WriteByte(explodeTtText);
  s.WriteInt32(curColor);
  s.WriteInt32(curFillColor);
  s.WriteInt16(curLineweight);
  s.WriteDouble(curLtScale);
  s.WriteDouble(ltScale);
  s.WriteInt16(defaultLineweight);
  s.WriteDouble(lwScale);
  s.WriteInt32(insUnits);
  s.WriteInt32(pointMode);
  s.WriteDouble(pointSize);
  s.WriteDouble(spiralRadius);
  s.WriteByte(spiralRadiusOnScreen);
  s.WriteDouble(spiralTurns);
  s.WriteByte(spiralClockwise);
  s.WriteByte(spiralOuterCircle);
  s.WriteDouble(mlineScale);
  s.WriteInt32(mlineJust);
  s.WriteInt32(barcodeSymbology);
  s.WriteByte(barcodesFilled);
  s.WriteInt32(blockRefGripMode);
  s.WriteHandle(nextId_);
  return !s.HasError();
}

bool GxDrawing::ReadHeader(CQvStream& s) {
  const int v = s.Version();
  if (v >= gx::kVersionDrawingId) s.ReadInt64(identity_);
  char16_t desc[GxDbTableRecord::kMaxDescription + 1];
  s.ReadString(desc, GxDbTableRecord::kMaxDescription + 1);
  s.ReadInt32(linearPrec);
  s.ReadInt32(angleUnit);
  s.ReadInt32(anglePrec);
  s.ReadDouble(baseAngle);
  s.ReadInt32(clockwise);
  std::uint16_t deg = 0, min = 0, sec = 0;
  s.ReadUInt16(deg);
  s.ReadUInt16(min);
  s.ReadUInt16(sec);
  s.ReadInt32(circleRes);
  s.ReadInt32(splineRes);
  if (v >= gx::kVersionTextDetail) s.ReadInt32(textDetail);
  s.ReadByte(explodeCurves);
  s.ReadByte(explodeBulgePline);
  s.ReadByte(explodeSimplePline);
  s.ReadByte(explodeTtText);
  s.ReadInt32(curColor);
  s.ReadInt32(curFillColor);
  s.ReadInt16(curLineweight);
  s.ReadDouble(curLtScale);
  s.ReadDouble(ltScale);
  s.ReadInt16(defaultLineweight);
  s.ReadDouble(lwScale);
  s.ReadInt32(insUnits);
  s.ReadInt32(pointMode);
  s.ReadDouble(pointSize);
  s.ReadDouble(spiralRadius);
  s.ReadByte(spiralRadiusOnScreen);
  s.ReadDouble(spiralTurns);
  s.ReadByte(spiralClockwise);
  s.ReadByte(spiralOuterCircle);
  s.ReadDouble(mlineScale);
  s.ReadInt32(mlineJust);
  s.ReadInt32(barcodeSymbology);
  barcodesFilled = 1;  // files before the setting drew barcodes filled
  if (v >= gx::kVersionBarcodeFill) s.ReadByte(barcodesFilled);
  s.ReadInt32(blockRefGripMode);
  // Files of versions 101..154 carry settings blocks here that nothing uses any more.
  ReadObsoleteBlocks(s);
  s.ReadHandle(nextId_);
  if (s.HasError()) return false;
  // Resolutions the setters refuse (a damaged or foreign file) would make every
  // circle or curve a run of billions of points: they read as the defaults.
  if (!SetCircleRes(circleRes)) circleRes = kDefaultCircleRes;
  if (!SetSplineRes(splineRes)) splineRes = kDefaultSplineRes;
  if (!SetTextDetail(textDetail)) textDetail = kDefaultTextDetail;
  description_ = desc;
  degreeChar = deg;
  minuteChar = min;
  secondChar = sec;
  // Settings out of their ranges would upset formats and tessellation: defaults.
  linearPrec = Clamp(linearPrec, 0, 8, 4);
  anglePrec = Clamp(anglePrec, 0, 8, 0);
  if (!SetCircleRes(circleRes)) circleRes = 64;
  splineRes = Clamp(splineRes, 3, 50, 15);
  textDetail = Clamp(textDetail, 1, 10, 5);
  insUnits = Clamp(insUnits, 0, 20, 4);
  if (identity_ == 0) NewIdentity();
  return true;
}

bool GxDrawing::WriteTo(CQvStream& s, const std::uint8_t* preview, std::size_t previewSize, bool withSections) const {
  char tag[kTagSize] = {};
  std::snprintf(tag, sizeof tag, "VXL%04d", gx::kFileVersion);
  s.Write(tag, kTagSize, 1);
  if (preview && previewSize > 0 && previewSize <= static_cast<std::size_t>(kMaxPreview)) {
    uLongf packedSize = compressBound(static_cast<uLong>(previewSize));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, preview, static_cast<uLong>(previewSize), 6) != Z_OK) {
      s.SetError();
      return false;
    }
    s.WriteInt32(static_cast<std::int32_t>(packedSize));
    s.WriteInt32(static_cast<std::int32_t>(previewSize));
    s.Write(packed.data(), packedSize, 1);
  } else {
    s.WriteInt32(0);
  }
  if (!WriteHeader(s)) return false;
  const GxDbSymbolTable* tables[] = {linetypes_.get(), layers_.get(), textStyles_.get(),
                                     dimStyles_.get(), pntStyles_.get(), images_.get(),
                                     fillings_.get(),  mlineStyles_.get(), blocks_.get()};
  for (const GxDbSymbolTable* t : tables)
    if (!t->Save(s)) return false;
  s.WriteHandle(activeLayout_ ? activeLayout_->Id() : 0);
  const GxXData* x = xdata_.get();
  s.WriteInt16(x ? x->tag1 : 0);
  s.WriteInt16(x ? x->tag2 : 0);
  s.WriteInt32(x ? static_cast<std::int32_t>(x->bytes.size()) : 0);
  if (x && !x->bytes.empty()) s.Write(x->bytes.data(), x->bytes.size(), 1);
  if (withSections && !WriteSections(s)) return false;
  return !s.HasError();
}

bool GxDrawing::WriteSections(CQvStream& s) const {
  bool any = false;
  for (const auto& section : FileSections()) {
    if (!section->HasContent(*this)) continue;
    CQvStream body;
    if (!body.OpenMemoryWrite()) return false;
    body.SetVersion(gx::kFileVersion);
    if (!section->Write(*this, body) || body.HasError()) {
      s.SetError();
      return false;
    }
    const std::vector<std::uint8_t> bytes = body.TakeMemory();
    const GxFileSection::Tag tag = section->FileTag();
    s.Write(tag.data(), tag.size(), 1);
    s.WriteInt64(static_cast<std::int64_t>(bytes.size()));
    if (!bytes.empty()) s.Write(bytes.data(), bytes.size(), 1);
    any = true;
  }
  if (any) {
    const char end[4] = {0, 0, 0, 0};
    s.Write(end, sizeof end, 1);
  }
  return !s.HasError();
}

bool GxDrawing::ReadSections(CQvStream& s, GxLoadedSections* sections, std::u16string* message) {
  // Old files end after their extended data; zero bytes after it (a host's padded
  // buffer) end the list as well.
  while (s.Remaining() > 0) {
    GxFileSection::Tag tag{};
    if (s.Remaining() < tag.size() || !s.Read(tag.data(), tag.size())) break;
    if (tag == GxFileSection::Tag{}) break;
    std::int64_t length = 0;
    if (!s.ReadInt64(length) || length < 0 || static_cast<std::uint64_t>(length) > s.Remaining()) {
      SetMessage(message, u"Drawing file is damaged or truncated in a record after its extended data");
      return false;
    }
    const GxFileSection* kind = sections ? FindFileSection(tag) : nullptr;
    if (!kind) {
      s.Skip(static_cast<std::size_t>(length));
      continue;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    if (!bytes.empty() && !s.Read(bytes.data(), bytes.size())) {
      SetMessage(message, u"Drawing file is truncated");
      return false;
    }
    CQvStream body;
    body.OpenMemoryRead(bytes.data(), bytes.size());
    body.SetVersion(s.Version());
    body.SetRefuseNonFinite(s.RefusesNonFinite());
    std::unique_ptr<GxLoadedSection> loaded = kind->Read(body);
    if (!loaded) {
      SetMessage(message, u"Drawing file has a record \"" + std::u16string(tag.begin(), tag.end()) +
                              u"\" that cannot be read");
      return false;
    }
    sections->push_back(std::move(loaded));
  }
  return !s.HasError();
}

bool GxDrawing::ReadFrom(CQvStream& s, std::u16string* message, GxLoadedSections* sections) {
  char tag[kTagSize] = {};
  if (!s.Read(tag, kTagSize) || std::memcmp(tag, "VXL", 3) != 0) {
    SetMessage(message, u"Not a drawing file: the tag is missing");
    return false;
  }
  int version = 0;
  for (int i = 3; i < 7; ++i) {
    if (tag[i] < '0' || tag[i] > '9') {
      SetMessage(message, u"Not a drawing file: bad version tag");
      return false;
    }
    version = version * 10 + (tag[i] - '0');
  }
  if (!gx::IsAcceptedFileVersion(version)) {
    SetMessage(message, u"Drawing file version " + CQvStr::Format("%d", version) + u" is not supported");
    return false;
  }
  s.SetVersion(version);
  std::int32_t packed = 0;
  if (!s.ReadInt32(packed)) {
    SetMessage(message, u"Drawing file is truncated");
    return false;
  }
  if (packed < 0 || packed > kMaxPreview || (packed > 0 && static_cast<std::uint64_t>(packed) + 4 > s.Remaining())) {
    SetMessage(message, u"Drawing file has a bad preview record");
    return false;
  }
  if (packed > 0) {
    std::int32_t rawSize = 0;
    s.ReadInt32(rawSize);
    s.Skip(static_cast<std::size_t>(packed));
  }
  if (!ReadHeader(s)) {
    SetMessage(message, u"Drawing file header cannot be read");
    return false;
  }
  const std::int64_t headerNextId = nextId_;
  GxDbSymbolTable* tables[] = {linetypes_.get(), layers_.get(), textStyles_.get(),
                               dimStyles_.get(), pntStyles_.get(), images_.get(),
                               fillings_.get(),  mlineStyles_.get(), blocks_.get()};
  for (GxDbSymbolTable* t : tables) {
    if (!t->Load(s)) {
      SetMessage(message, u"Drawing file is damaged or truncated in its table of kind " +
                              CQvStr::Format("%d", t->Kind()));
      return false;
    }
  }
  std::int64_t layoutId = 0;
  if (!s.ReadHandle(layoutId)) {
    SetMessage(message, u"Drawing file is truncated");
    return false;
  }
  if (version >= 157) {
    GxXData x;
    std::int32_t length = 0;
    s.ReadInt16(x.tag1);
    s.ReadInt16(x.tag2);
    s.ReadInt32(length);
    if (s.HasError() || length < 0 || length > GxXData::kMaxLength ||
        static_cast<std::uint64_t>(length) > s.Remaining()) {
      SetMessage(message, u"Drawing file has a bad extended data record");
      return false;
    }
    if (length > 0) {
      x.bytes.resize(static_cast<std::size_t>(length));
      if (!s.Read(x.bytes.data(), x.bytes.size())) {
        SetMessage(message, u"Drawing file is truncated");
        return false;
      }
      SetXData(&x);
    }
    if (!ReadSections(s, sections, message)) return false;
  }
  GxDbBlock* model = blocks_->ModelSpace();
  if (!model || model->BlockKind() != gx::kBlockModel || layers_->Count() == 0) {
    SetMessage(message, u"Drawing file has no model space or no layer");
    return false;
  }
  activeLayout_ = static_cast<GxDbBlock*>(blocks_->FindById(layoutId));
  // Ids given while reading must stay unique after it.
  std::int64_t maxId = headerNextId;
  for (GxDbSymbolTable* t : tables) {
    for (GxDbTableRecord* r = t->First(); r; r = GxDbSymbolTable::NextOf(r)) {
      maxId = std::max(maxId, r->Id());
      if (t == blocks_.get())
        for (GxDbEntity* e = static_cast<GxDbBlock*>(r)->FirstEntity(); e; e = GxDbBlock::NextOf(e))
          maxId = std::max(maxId, e->Id());
    }
  }
  nextId_ = maxId;
  for (GxDbSymbolTable* t : tables) t->EndLoad();
  return true;
}

void GxDrawing::TakeContent(GxDrawing& other) {
  EngineContext& ctx = EngineCtx();
  ctx.pickedEntity = nullptr;
  ctx.pickedVertex = nullptr;
  undo_.Clear();
  // What the list kept names the old tables, which go with `other`; the handle
  // check refuses it already, and nothing can put it back now.
  undo_.DropKept();
  std::swap(linetypes_, other.linetypes_);
  std::swap(layers_, other.layers_);
  std::swap(textStyles_, other.textStyles_);
  std::swap(dimStyles_, other.dimStyles_);
  std::swap(pntStyles_, other.pntStyles_);
  std::swap(images_, other.images_);
  std::swap(fillings_, other.fillings_);
  std::swap(mlineStyles_, other.mlineStyles_);
  std::swap(blocks_, other.blocks_);
  for (GxDrawing* d : {this, &other}) {
    GxDbSymbolTable* tables[] = {d->linetypes_.get(), d->layers_.get(),   d->textStyles_.get(),
                                 d->dimStyles_.get(), d->pntStyles_.get(), d->images_.get(),
                                 d->fillings_.get(),  d->mlineStyles_.get(), d->blocks_.get()};
    for (GxDbSymbolTable* t : tables) t->drawing_ = d;
    for (GxDbTableRecord* r = d->blocks_->First(); r; r = GxDbSymbolTable::NextOf(r))
      static_cast<GxDbBlock*>(r)->drawing_ = d;
  }
  static_cast<GxDrawingSettings&>(*this) = static_cast<const GxDrawingSettings&>(other);
  nextId_ = other.nextId_;
  identity_ = other.identity_;
  description_ = other.description_;
  activeLayout_ = other.activeLayout_;
  other.activeLayout_ = nullptr;
  usedColors_.clear();
  ClearXData();  // the previous content's: the file's own comes with it
  xdata_ = std::move(other.xdata_);
  modified_ = false;
}

namespace {
GxForeignFileHandler& ForeignHandler() {
  static GxForeignFileHandler handler = nullptr;
  return handler;
}

bool IsForeign(std::u16string_view path) {
  const std::u16string ext = GetFileExt(path);
  return ForeignHandler() && !ext.empty() && ext != u"vxl";
}
}  // namespace

void RegisterForeignFileHandler(GxForeignFileHandler handler) { ForeignHandler() = handler; }

bool GxDrawing::SaveFile(std::u16string_view path, const std::uint8_t* preview, std::size_t previewSize,
                         std::u16string* message) {
  if (IsForeign(path)) return ForeignHandler()(this, path, true, message);
  // Written beside the file and renamed over it once whole: a save that fails
  // halfway (a full disk) leaves the previous file as it was, and a new file that
  // fails leaves nothing.
  const std::optional<std::string> stored = platform::Utf16ToUtf8(path);
  FileReplacer file(stored ? platform::MapPath(*stored) : std::filesystem::path());
  CQvStream s;
  if (!stored || !file.Begin() || !s.OpenSystemFile(file.TemporaryPath().string(), CQvStream::kModeWrite)) {
    if (stored && file.Error() == 0) file.Fail(s.SystemError());
    SetMessage(message, u"Cannot create the file " + std::u16string(path) + FileFailureReason(file.ErrorText()));
    return false;
  }
  const bool written = WriteTo(s, preview, previewSize);
  const bool closed = s.Close();
  if (!written || !closed) file.Fail(s.SystemError());
  if (!file.Commit()) {
    SetMessage(message, u"Cannot write the file " + std::u16string(path) + FileFailureReason(file.ErrorText()));
    return false;
  }
  SetFileName(path);
  modified_ = false;
  return true;
}

namespace {
// Reads a whole stream into a fresh drawing with host events off.
std::unique_ptr<GxDrawing> ReadFresh(CQvStream& s, std::u16string* message, GxLoadedSections* sections) {
  auto fresh = std::make_unique<GxDrawing>();
  EventsOff quiet;
  s.SetRefuseNonFinite(true);
  if (!fresh->ReadFrom(s, message, sections)) {
    // The place a NaN was read at reports a damaged record; the reason is the number.
    if (s.HadNonFinite())
      SetMessage(message, u"Drawing file holds a number that is not finite (NaN or infinity) and is not read");
    return nullptr;
  }
  return fresh;
}
}  // namespace

bool GxDrawing::LoadFile(std::u16string_view path, std::u16string* message, bool withSections) {
  if (IsForeign(path)) {
    InitNew();
    bool ok = false;
    {
      EventsOff quiet;
      ok = ForeignHandler()(this, path, false, message);
      if (ok) AfterLoad(progress);
    }
    if (!ok) return false;
    SetFileName(path);
    modified_ = false;
    return true;
  }
  CQvStream s;
  if (!s.OpenFile(path, CQvStream::kModeRead)) {
    SetMessage(message, u"Cannot open the file " + std::u16string(path));
    return false;
  }
  GxLoadedSections sections;
  std::unique_ptr<GxDrawing> fresh = ReadFresh(s, message, withSections ? &sections : nullptr);
  s.Close();
  if (!fresh) return false;
  TakeContent(*fresh);
  fresh.reset();
  for (auto& loaded : sections) loaded->Apply(*this);
  SetFileName(path);
  {
    EventsOff quiet;
    AfterLoad(progress);
  }
  modified_ = false;
  return true;
}

std::int64_t GxDrawing::SaveToMem(std::uint8_t* buffer, std::int64_t capacity, bool withSections) {
  CQvStream s;
  if (buffer) {
    if (capacity <= 0 || !s.OpenMemoryWrite(buffer, static_cast<std::size_t>(capacity))) return 0;
  } else if (!s.OpenMemoryWrite()) {
    return 0;
  }
  const bool written = WriteTo(s, nullptr, 0, withSections);
  const std::size_t size = s.MemorySize();
  if (!s.Close() || !written) return 0;
  return static_cast<std::int64_t>(size);
}

bool GxDrawing::LoadFromMem(const std::uint8_t* data, std::size_t size, std::u16string* message,
                            bool withSections) {
  if (!data || size == 0) {
    SetMessage(message, u"Empty drawing image");
    return false;
  }
  CQvStream s;
  if (!s.OpenMemoryRead(data, size)) return false;
  GxLoadedSections sections;
  std::unique_ptr<GxDrawing> fresh = ReadFresh(s, message, withSections ? &sections : nullptr);
  if (!fresh) return false;
  TakeContent(*fresh);
  fresh.reset();
  for (auto& loaded : sections) loaded->Apply(*this);
  {
    EventsOff quiet;
    AfterLoad(progress);
  }
  modified_ = false;
  return true;
}
