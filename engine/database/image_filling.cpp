/*
 * Implements the image and hatch filling records of a drawing and the tables that own them.
 * Pictures are opaque pointers, made, copied and freed only through the operations the raster
 * subsystem registers, and each operation is tested for null before use. An image either links to
 * a file, read by LoadPixels, or carries its own pixels, flagged kInMemory or kEmbedded, which
 * Save writes into the drawing as BMP bytes. The state bits decide between the two, so they have
 * to change together with the picture. Fillings are plain values saved field by field.
 */
#include "engine/database/image_filling.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/record_undo.h"
#include "engine/database/undo.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "shared/util/qv_str.h"
#include "shared/util/qv_stream.h"

// ---- GxDbImage -------------------------------------------------------------------------------

namespace {
GxPictureOps& PictureOps() {
  static GxPictureOps ops;
  return ops;
}

bool IsAbsolutePath(std::u16string_view p) {
  // A second character of ':' marks a drive path, so "C:\a.png" is left as it is on every
  // platform.
  return (!p.empty() && (p[0] == u'/' || p[0] == u'\\')) || (p.size() >= 2 && p[1] == u':');
}

bool FileExists(std::u16string_view stored) {
  const std::optional<std::string> utf8 = platform::Utf16ToUtf8(stored);
  if (!utf8) return false;
  std::error_code ec;
  // The error_code overload makes a file system error count as "no such file" instead of throwing.
  return std::filesystem::is_regular_file(platform::MapPath(*utf8), ec);
}

/// The stored file name made absolute: relative names against the drawing file's
/// folder, or the engine's default folder for a drawing never saved.
std::u16string ResolveImagePath(std::u16string_view stored, const GxDrawing* drawing) {
  if (stored.empty() || IsAbsolutePath(stored)) return std::u16string(stored);
  std::u16string base = drawing && !drawing->FileName().empty() ? GetFileDir(drawing->FileName(), true)
                                                                 : EngineCtx().defaultFolder;
  if (base.empty()) return std::u16string(stored);
  // The separator follows the style of the folder: "C:\dwg" gives "C:\dwg\a.png", while
  // "/home/dwg" gives "/home/dwg/a.png".
  if (base.back() != u'/' && base.back() != u'\\')
    base += base.find(u'\\') != std::u16string::npos ? u'\\' : u'/';
  return base + std::u16string(stored);
}
}  // namespace

void RegisterPictureOps(const GxPictureOps& ops) { PictureOps() = ops; }

bool GetPicturePixelSize(const void* picture, int& width, int& height) {
  width = height = 0;
  return picture && PictureOps().pixelSize && PictureOps().pixelSize(picture, width, height) && width > 0 &&
         height > 0;
}

GxDbImage::~GxDbImage() { FreePicture(); }

void GxDbImage::FreePicture() {
  if (picture && PictureOps().free) PictureOps().free(picture);
  // Nulling the pointer makes a second call harmless; the destructor calls this too, whether or
  // not the picture was freed before.
  picture = nullptr;
  state &= ~static_cast<std::uint32_t>(kLoaded);
}

std::vector<std::uint8_t> GxDbImage::PictureBytes() const {
  return picture && PictureOps().toBmp ? PictureOps().toBmp(picture) : std::vector<std::uint8_t>{};
}

bool GxDbImage::SetImageData(const void* source) {
  if (!source || !PictureOps().copy) return false;
  // The copy is made before the old picture is freed: a failed copy leaves the record untouched,
  // and `source` may even be this record's own picture.
  void* copy = PictureOps().copy(source);
  if (!copy) return false;
  FreePicture();
  picture = copy;
  // The new pixels are the record's own now: the drawing file keeps them.
  embedded.clear();
  // With kEmbedded set, LoadPixels returns early and never reads the linked file over these
  // pixels.
  state |= kEmbedded | kLoaded | kChanged;
  return true;
}

bool GxDbImage::LoadPixels() {
  if (state & (kInMemory | kEmbedded)) return true;
  if (state & kFailed) return false;
  FreePicture();
  const std::u16string full = ResolveImagePath(path_, Drawing());
  if (full.empty() || !FileExists(full)) {
    // kFailed is remembered, so later calls return at once without touching the disk. Load and
    // CopyFrom drop the flag, after which the file is tried again.
    state = (state & ~static_cast<std::uint32_t>(kFound)) | kFailed;
    return false;
  }
  // A longer path could not be read back from the drawing file: keep the name.
  if (full.size() <= kMaxPath) path_ = full;
  state |= kFound;
  picture = PictureOps().load ? PictureOps().load(full) : nullptr;
  if (!picture) {
    state |= kFailed;
    return false;
  }
  state |= kLoaded | kChanged;
  return true;
}

void GxDbImage::Unload() {
  if (state & (kInMemory | kEmbedded | kFailed)) return;
  // Only a picture that came from a found file is freed. kFound stays set and kFailed clear, so
  // LoadPixels can read the file again.
  if (!(state & kFound) || !(state & kLoaded)) return;
  FreePicture();
  state |= kChanged;
}

// The cut at 255 characters matches the buffer in Load, which has room for that many and a
// terminator.
void GxDbImage::SetPath(std::u16string_view path) { path_ = std::u16string(path.substr(0, kMaxPath)); }

bool GxDbImage::Save(CQvStream& s) const {
  if (!SaveRecordBase(s)) return false;
  s.WriteString(path_);
  // Pixels made in memory exist nowhere but in the drawing: they go into the file
  // as a BMP image, or the reloaded record would show nothing.
  std::vector<std::uint8_t> madeInMemory;
  if ((state & (kInMemory | kEmbedded)) && picture && PictureOps().toBmp) madeInMemory = PictureOps().toBmp(picture);
  // When no BMP can be made from the picture, for example with no raster operations registered,
  // the bytes read earlier are written back.
  const std::vector<std::uint8_t>& bytes = !madeInMemory.empty() ? madeInMemory : embedded;
  const bool embed = (state & (kInMemory | kEmbedded)) && !bytes.empty() && bytes.size() <= std::size_t(kMaxEmbedded);
  // kEmbedded is written only when bytes follow. A linked image therefore stores its path, a state
  // of 0 and a size of 0; the other flags describe this session and are not saved.
  s.WriteUInt32((state & kInMemory) | (embed ? std::uint32_t(kEmbedded) : 0u));
  s.WriteInt32(embed ? static_cast<std::int32_t>(bytes.size()) : 0);
  if (embed) s.Write(bytes.data(), bytes.size(), 1);
  return !s.HasError();
}

bool GxDbImage::Load(CQvStream& s) {
  if (!LoadRecordBase(s)) return false;
  char16_t path[kMaxPath + 1];
  s.ReadString(path, kMaxPath + 1);
  std::uint32_t savedState = 0;
  std::int32_t size = 0;
  s.ReadUInt32(savedState);
  s.ReadInt32(size);
  if (s.HasError()) return false;
  // The length comes from the file, so it is checked against the limit and the bytes really left
  // before memory is allocated for it.
  if (size < 0 || size > kMaxEmbedded || static_cast<std::uint64_t>(size) > s.Remaining()) {
    s.SetError();
    return false;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size), 0);
  if (size > 0 && !s.Read(bytes.data(), bytes.size())) return false;
  // Path, bytes and state are replaced only here, after every read has succeeded.
  path_ = path;
  embedded = std::move(bytes);
  // A linked image comes back with no flags, so the next LoadPixels looks for its file.
  state = savedState & (kEmbedded | kInMemory);
  FreePicture();
  // Embedded pixels that make no picture are kept as they were read, so a later
  // save writes them back unchanged.
  if ((state & kEmbedded) && !embedded.empty() && PictureOps().fromBmp) {
    picture = PictureOps().fromBmp(embedded.data(), embedded.size());
    if (picture) state |= kLoaded;
  }
  return true;
}

void GxDbImage::CopyFrom(const GxDbTableRecord& other) {
  // Copying onto itself would free the picture below and then find nothing to copy.
  if (&other == this) return;
  GxDbTableRecord::CopyFrom(other);
  const auto& o = static_cast<const GxDbImage&>(other);
  path_ = o.path_;
  // Found and failed flags are not taken over: the copy may belong to another drawing, where a
  // relative path resolves differently.
  state = o.state & (kEmbedded | kInMemory);
  embedded = o.embedded;
  // Pixels made in memory exist nowhere else: the copy needs its own picture.
  FreePicture();
  if (o.picture && PictureOps().copy) picture = PictureOps().copy(o.picture);
  if (picture) state |= kLoaded;
}

GxDbImage* GxDbImageTable::AddFromFile(std::u16string_view name, std::u16string_view path) {
  std::u16string n(name);
  if (n.empty()) n = GetFileName(path, false);
  if (n.empty() || FindByName(n)) return nullptr;
  auto img = std::make_unique<GxDbImage>();
  img->SetName(n);
  img->SetPath(path);
  auto* added = static_cast<GxDbImage*>(GxDbSymbolTable::Add(std::move(img)));
  added->LoadPixels();
  return added;
}

namespace {
// Takes ownership of `picture`: it ends up in the new record or is freed here when the name is
// taken or none is free, so callers never free it.
GxDbImage* AddMadeInMemory(GxDbImageTable& table, std::u16string_view name, void* picture) {
  std::u16string n(name);
  if (n.empty()) n = table.MakeUniqueName(u"Image");
  if (!picture || n.empty() || table.FindByName(n)) {
    if (picture && PictureOps().free) PictureOps().free(picture);
    return nullptr;
  }
  auto img = std::make_unique<GxDbImage>();
  img->SetName(n);
  img->picture = picture;
  // kInMemory stops LoadPixels from looking for a file and makes Save store the pixels.
  img->state = GxDbImage::kInMemory | GxDbImage::kLoaded | GxDbImage::kChanged;
  return static_cast<GxDbImage*>(table.Add(std::move(img)));
}
}  // namespace

GxDbImage* GxDbImageTable::AddFromPixels(std::u16string_view name, int width, int height, int bitsPerPixel,
                                         const void* data, std::size_t size) {
  // A taken name is refused before the pixels are copied. An empty name passes, because
  // AddMadeInMemory then picks one.
  if (!name.empty() && FindByName(name)) return nullptr;
  void* picture = data && width > 0 && height > 0 && PictureOps().fromPixels
                      ? PictureOps().fromPixels(width, height, bitsPerPixel, data, size)
                      : nullptr;
  return AddMadeInMemory(*this, name, picture);
}

GxDbImage* GxDbImageTable::AddFromImage(std::u16string_view name, const void* source) {
  if (!name.empty() && FindByName(name)) return nullptr;
  void* picture = source && PictureOps().copy ? PictureOps().copy(source) : nullptr;
  return AddMadeInMemory(*this, name, picture);
}

GxDbImage* GxDbImageTable::AddFromBitmap(std::u16string_view name, const void* bitmap) {
  if (!name.empty() && FindByName(name)) return nullptr;
  void* picture = bitmap && PictureOps().fromBitmap ? PictureOps().fromBitmap(bitmap) : nullptr;
  return AddMadeInMemory(*this, name, picture);
}

bool GxDbImageTable::Rename(GxDbImage* record, std::u16string_view name) {
  if (!record || !records_.Contains(record)) return false;
  if (FindByName(name)) return false;
  if (!name.empty()) record->SetName(name);
  return true;
}

// Both refusals come before anything is changed, so false leaves the drawing as it was. Users are
// erased before the record goes, since they refer to it by pointer.
bool GxDbImageTable::DeleteImage(GxDbImage* record) {
  if (!record || !records_.Contains(record)) return false;
  if (drawing_) {
    // A reference that cannot be erased would go on showing a record that is gone.
    if (drawing_->HasUnerasableUserOf(record)) return false;
    GxUndoList& undo = drawing_->Undo();
    // Outside a group the record is freed, and its erased users with it. While the
    // undo list holds a step, one could bring a user back (unerase it, or put back
    // the block that holds it) naming freed memory: then any user refuses.
    if (!undo.CanRecord() && (undo.GroupCount() > 0 || undo.PendingSize() > 0) &&
        drawing_->IsRecordNamed(*record, true, true))
      return false;
    drawing_->EraseUsersOf(record);
  }
  // Cleared before the record is dropped so that it never points to a removed record; the first
  // remaining one then becomes current, or none in an empty table.
  if (current_ == record) current_ = nullptr;
  gx::DropTableRecord(*this, record);
  if (!current_) current_ = First();
  return true;
}

std::u16string GxDbImageTable::MakeUniqueName(std::u16string_view base) const {
  const std::string b = CQvStr::ToUtf8(base);
  // Base "Image" tries "Image_01", "Image_02" and so on up to "Image_99".
  for (int n = 1; n <= 99; ++n) {
    std::u16string name = CQvStr::FromUtf8(b) + CQvStr::Format("_%02d", n);
    if (!FindByName(name)) return name;
  }
  return {};
}

// ---- GxDbFilling ------------------------------------------------------------------------------

bool GxDbFilling::SetLine(int index, double spacing, double angle, double offset) {
  if (index < 0 || index > 1) return false;
  Line& l = lines[index];
  l.on = spacing > 0.0 ? 1 : 0;
  // A spacing of 0 or less switches the family off but keeps its previous spacing: a new line set
  // with 0 still holds 0.05.
  if (spacing > 0.0) l.spacing = spacing;
  l.angle = angle;
  l.offset = offset;
  return true;
}

bool GxDbFilling::Save(CQvStream& s) const {
  if (!SaveRecordBase(s)) return false;
  for (const Line& l : lines) {
    s.WriteByte(l.on);
    // This order is the file layout. Load reads the same sequence, so a change here has to be made
    // there as well.
    for (double v : {l.spacing, l.angle, l.offset, l.borderGap, l.startOffset, l.endOffset}) s.WriteDouble(v);
  }
  s.WriteByte(relativeAngle);
  s.WriteInt32(originCode);
  return !s.HasError();
}

bool GxDbFilling::Load(CQvStream& s) {
  if (!LoadRecordBase(s)) return false;
  for (Line& l : lines) {
    s.ReadByte(l.on);
    // The list holds pointers because a list of doubles would hold copies, and the values read
    // would be lost.
    for (double* v : {&l.spacing, &l.angle, &l.offset, &l.borderGap, &l.startOffset, &l.endOffset}) s.ReadDouble(*v);
  }
  s.ReadByte(relativeAngle);
  s.ReadInt32(originCode);
  return !s.HasError();
}

void GxDbFilling::CopyFrom(const GxDbTableRecord& other) {
  GxDbTableRecord::CopyFrom(other);
  const auto& o = static_cast<const GxDbFilling&>(other);
  lines[0] = o.lines[0];
  lines[1] = o.lines[1];
  relativeAngle = o.relativeAngle;
  originCode = o.originCode;
}

GxDbFilling* GxDbFillingTable::AddFilling(std::u16string_view name, std::int32_t originCode) {
  std::u16string n(name);
  if (n.empty()) {
    // Tries numbers 1 to 99; with all of them taken the name stays empty and no record is added.
    n = FreeName("HatchStyle%d", 1, 99);
    if (n.empty()) return nullptr;
  } else if (FindByName(n)) {
    return nullptr;
  }
  auto f = std::make_unique<GxDbFilling>();
  f->SetName(n);
  f->originCode = originCode;
  return static_cast<GxDbFilling*>(GxDbSymbolTable::Add(std::move(f)));
}
