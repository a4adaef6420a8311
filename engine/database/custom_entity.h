#pragma once

#include <vector>

#include "engine/database/entity.h"

/// A host-defined entity (file code 1000: common header, kind, data bytes), and the
/// keeper of records whose type code this engine does not know: such a record is
/// kept as its raw bytes and written back unchanged under its own code.
class GxDbCustom : public GxDbEntity {
 public:
  static constexpr std::int32_t kMaxData = 128000000;

  GxDbCustom(GxDbBlock* block, std::int64_t id, std::int32_t customKind);
  /// A raw record of an unknown type code.
  static std::unique_ptr<GxDbCustom> MakeRaw(GxDbBlock* block, std::int16_t typeCode);

  const char16_t* GetTypeName() const override { return u"Custom"; }
  bool SaveData(CQvStream& stream) const override;
  bool LoadData(CQvStream& stream) override;
  GxDbEntity* CloneTo(GxDbBlock* target) const override;
  void Move(const CGePoint& v) override;

  /// The code the block writes ahead of the record: 1000, or a raw record's own code.
  std::int16_t FileCode() const { return raw_ ? rawCode_ : static_cast<std::int16_t>(gx::kTypeCustom); }
  bool IsRaw() const { return raw_; }

  std::int32_t customKind;
  std::vector<std::uint8_t> data;

 private:
  bool raw_ = false;
  std::int16_t rawCode_ = 0;
};
