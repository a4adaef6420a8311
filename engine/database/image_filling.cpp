#include "engine/database/image_filling.h"

#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "shared/util/qv_str.h"
#include "shared/util/qv_stream.h"

// ---- GxDbImage -------------------------------------------------------------------------------

void GxDbImage::SetPath(std::u16string_view path) { path_ = std::u16string(path.substr(0, kMaxPath)); }

bool GxDbImage::Save(CQvStream& s) const {
  if (!SaveRecordBase(s)) return false;
  s.WriteString(path_);
  const bool embed = (state & kEmbedded) != 0;
  s.WriteUInt32(state & (kEmbedded | kInMemory));
  s.WriteInt32(embed ? static_cast<std::int32_t>(embedded.size()) : 0);
  if (embed && !embedded.empty()) s.Write(embedded.data(), embedded.size(), 1);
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
  if (size < 0 || size > kMaxEmbedded || static_cast<std::uint64_t>(size) > s.Remaining()) {
    s.SetError();
    return false;
  }
  embedded.assign(static_cast<std::size_t>(size), 0);
  if (size > 0 && !s.Read(embedded.data(), embedded.size())) return false;
  path_ = path;
  state = savedState & (kEmbedded | kInMemory);
  return true;
}

void GxDbImage::CopyFrom(const GxDbTableRecord& other) {
  GxDbTableRecord::CopyFrom(other);
  const auto& o = static_cast<const GxDbImage&>(other);
  path_ = o.path_;
  state = o.state & (kEmbedded | kInMemory);
  embedded = o.embedded;
}

GxDbImage* GxDbImageTable::AddFromFile(std::u16string_view name, std::u16string_view path) {
  std::u16string n(name);
  if (n.empty()) n = GetFileName(path, false);
  if (n.empty() || FindByName(n)) return nullptr;
  auto img = std::make_unique<GxDbImage>();
  img->SetName(n);
  img->SetPath(path);
  return static_cast<GxDbImage*>(GxDbSymbolTable::Add(std::move(img)));
}

std::u16string GxDbImageTable::MakeUniqueName(std::u16string_view base) const {
  const std::string b = CQvStr::ToUtf8(base);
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
  if (spacing > 0.0) l.spacing = spacing;
  l.angle = angle;
  l.offset = offset;
  return true;
}

bool GxDbFilling::Save(CQvStream& s) const {
  if (!SaveRecordBase(s)) return false;
  for (const Line& l : lines) {
    s.WriteByte(l.on);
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
