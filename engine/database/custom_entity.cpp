#include "engine/database/custom_entity.h"

#include "engine/database/block.h"
#include "shared/util/qv_stream.h"

namespace {
// Where a record in the custom layout ends, measured from its first bytes.
enum : std::int64_t {
  kCustomEndInFixedPart = -1,  // the bytes end inside the header's fixed fields
  kCustomEndFurther = -2,      // they end in the XData or the length field
  kCustomEndNoLayout = -3,     // the fields cannot be a custom record
};

// The common header's fixed fields, then its XData when the flag says so, the
// 32-bit length and the data: the end of the record, or one of the codes above.
std::int64_t CustomRecordEnd(const std::vector<std::uint8_t>& bytes, int version) {
  CQvStream m;
  m.OpenMemoryRead(bytes.data(), bytes.size());
  m.SetVersion(version);
  const std::size_t handle = (version == 0 || version >= 40) ? 8 : 4;
  const std::size_t elevation = version >= gx::kVersionElevation ? 8 : 0;
  std::uint32_t flags = 0;
  if (!m.Skip(3 * handle + 4 + 4) || !m.ReadUInt32(flags) || !m.Skip(2 + elevation + 4 + 1 + handle + 4 + 4 * 8))
    return kCustomEndInFixedPart;
  if (flags & gx::kEntHasXData) {
    std::int32_t xlen = 0;
    if (!m.Skip(4) || !m.ReadInt32(xlen)) return kCustomEndFurther;
    if (xlen < 1 || xlen > GxXData::kMaxLength) return kCustomEndNoLayout;
    if (!m.Skip(static_cast<std::size_t>(xlen))) return kCustomEndFurther;
  }
  std::uint32_t len = 0;
  if (!m.ReadUInt32(len)) return kCustomEndFurther;
  if (len > static_cast<std::uint32_t>(GxDbCustom::kMaxData)) return kCustomEndNoLayout;
  return static_cast<std::int64_t>(m.Position() + len);
}
}  // namespace

GxDbCustom::GxDbCustom(GxDbBlock* block, std::int64_t id, std::int32_t kind_)
    : GxDbEntity(block, id, gx::kTypeCustom), customKind(kind_) {}

std::unique_ptr<GxDbCustom> GxDbCustom::MakeRaw(GxDbBlock* block, std::int16_t typeCode) {
  auto e = std::make_unique<GxDbCustom>(block, 0, typeCode);
  e->raw_ = true;
  e->rawCode_ = typeCode;
  return e;
}

bool GxDbCustom::IsEngineTypeCode(std::int32_t c) {
  return (c >= 101 && c <= 105) || (c >= 107 && c <= 111) || (c >= 115 && c <= 118) || (c >= 120 && c <= 124) ||
         c == 126 || c == 127 || (c >= 131 && c <= 137) || c == 141 || c == 150 || c == 160 || c == 199 ||
         (c >= 301 && c <= 304) || c == 306;
}

std::int16_t GxDbCustom::FileCode() const {
  // A record in the custom layout goes under 1000, whose reader knows its length;
  // only a record kept as its bytes needs its own code back.
  return raw_ ? rawCode_ : static_cast<std::int16_t>(gx::kTypeCustom);
}

bool GxDbCustom::SaveData(CQvStream& s) const {
  if (data.size() > static_cast<std::size_t>(kMaxData)) {
    s.SetError();  // a record the reader would refuse is not written
    return false;
  }
  if (raw_) return data.empty() || s.Write(data.data(), data.size(), 1);
  if (!SaveBase(s)) return false;
  s.WriteUInt32(static_cast<std::uint32_t>(data.size()));
  if (!data.empty()) s.Write(data.data(), data.size(), 1);
  return !s.HasError();
}

bool GxDbCustom::ReadCustomRecord(CQvStream& s) {
  data.clear();
  if (!LoadBase(s)) return false;
  std::uint32_t len = 0;
  if (!s.ReadUInt32(len)) return false;
  // The length comes from the file: no more than the limit and what is there.
  if (len > static_cast<std::uint32_t>(kMaxData) || len > s.Remaining()) {
    s.SetError();
    return false;
  }
  data.assign(len, 0);
  return (len == 0 || s.Read(data.data(), data.size())) && !s.HasError();
}

bool GxDbCustom::TakeCustomLayout(const std::vector<std::uint8_t>& bytes, int version) {
  auto fits = [&](GxDbCustom& into) {
    CQvStream m;
    m.OpenMemoryRead(bytes.data(), bytes.size());
    m.SetVersion(version);
    return into.ReadCustomRecord(m) && m.Remaining() == 0;
  };
  // A trial first, so that a record of another layout leaves this entity untouched.
  GxDbCustom trial(Block(), 0, customKind);
  if (bytes.empty() || !fits(trial)) return false;
  return fits(*this);
}

bool GxDbCustom::LoadData(CQvStream& s) {
  if (!raw_) return ReadCustomRecord(s);
  // The record's length is unknown: it runs up to the end mark that closes every
  // entity record, which this reader consumes in place of the block reader. A
  // custom record kept under its own code (as drawings were once written) may hold
  // the mark's bytes in its XData or data; its own lengths say where it ends.
  const std::uint8_t mark[4] = {0x15, 0xCD, 0x5B, 0x07};  // 123456789, little-endian
  std::vector<std::uint8_t> bytes;
  std::uint8_t byte = 0;
  for (;;) {
    const std::size_t n = bytes.size();
    if (n >= 4 && bytes[n - 4] == mark[0] && bytes[n - 3] == mark[1] && bytes[n - 2] == mark[2] &&
        bytes[n - 1] == mark[3]) {
      bytes.resize(n - 4);
      const std::int64_t end = CustomRecordEnd(bytes, s.Version());
      const bool insideRecord =
          end == kCustomEndFurther || (end >= 0 && static_cast<std::uint64_t>(end) > bytes.size());
      if (!insideRecord) break;
      bytes.insert(bytes.end(), mark, mark + 4);  // the mark was data: read on
    }
    if (n >= static_cast<std::size_t>(kMaxData)) {
      s.SetError();
      return false;
    }
    if (!s.Read(&byte, 1)) return false;
    bytes.push_back(byte);
  }
  endMarkRead_ = true;
  if (TakeCustomLayout(bytes, s.Version())) {
    raw_ = false;  // a custom entity of that kind
    return true;
  }
  data = std::move(bytes);
  key = 0;  // the record's own id is not known
  return true;
}

double GxDbCustom::UpdateExtents() {
  // Nothing is drawn: the stored extents stay as they are.
  flags &= ~static_cast<std::uint32_t>(gx::kEntChanged);
  return extSize;
}
