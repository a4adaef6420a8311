#include "engine/database/custom_entity.h"

#include "engine/database/block.h"
#include "shared/util/qv_stream.h"

GxDbCustom::GxDbCustom(GxDbBlock* block, std::int64_t id, std::int32_t kind_)
    : GxDbEntity(block, id, gx::kTypeCustom), customKind(kind_) {}

std::unique_ptr<GxDbCustom> GxDbCustom::MakeRaw(GxDbBlock* block, std::int16_t typeCode) {
  auto e = std::make_unique<GxDbCustom>(block, 0, typeCode);
  e->raw_ = true;
  e->rawCode_ = typeCode;
  return e;
}

bool GxDbCustom::SaveData(CQvStream& s) const {
  if (data.size() > static_cast<std::size_t>(kMaxData)) {
    s.SetError();  // a record the reader would refuse is not written
    return false;
  }
  if (raw_) return data.empty() || s.Write(data.data(), data.size(), 1);
  if (!SaveBase(s)) return false;
  s.WriteInt32(customKind);
  s.WriteInt32(static_cast<std::int32_t>(data.size()));
  if (!data.empty()) s.Write(data.data(), data.size(), 1);
  return !s.HasError();
}

bool GxDbCustom::LoadData(CQvStream& s) {
  if (raw_) {
    // The record's length is unknown: it runs up to the end mark that closes every
    // entity record, which this reader consumes in place of the block reader.
    const std::uint8_t mark[4] = {0x15, 0xCD, 0x5B, 0x07};  // 123456789, little-endian
    data.clear();
    std::uint8_t byte = 0;
    for (;;) {
      const std::size_t n = data.size();
      if (n >= 4 && data[n - 4] == mark[0] && data[n - 3] == mark[1] && data[n - 2] == mark[2] &&
          data[n - 1] == mark[3])
        break;
      if (n >= static_cast<std::size_t>(kMaxData)) {
        s.SetError();
        return false;
      }
      if (!s.Read(&byte, 1)) return false;
      data.push_back(byte);
    }
    data.resize(data.size() - 4);  // the mark itself is not part of the record
    key = 0;  // the record's own id is not known
    return true;
  }
  if (!LoadBase(s)) return false;
  std::int32_t len = 0;
  s.ReadInt32(customKind);
  s.ReadInt32(len);
  if (s.HasError()) return false;
  if (len < 0 || len > kMaxData || static_cast<std::uint64_t>(len) > s.Remaining()) {
    s.SetError();
    return false;
  }
  data.resize(static_cast<std::size_t>(len));
  return len == 0 || s.Read(data.data(), data.size());
}

GxDbEntity* GxDbCustom::CloneTo(GxDbBlock* target) const {
  auto* c = new GxDbCustom(target, 0, customKind);
  c->data = data;
  c->raw_ = raw_;
  c->rawCode_ = rawCode_;
  return c;
}

void GxDbCustom::Move(const CGePoint& v) {
  if (extents.IsEmpty()) return;
  extents.xMin += v.x;
  extents.xMax += v.x;
  extents.yMin += v.y;
  extents.yMax += v.y;
}
