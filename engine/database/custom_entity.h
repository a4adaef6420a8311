#pragma once

#include <vector>

#include "engine/database/entity.h"

/// An entity whose kind this engine does not know, kept as opaque bytes so that a
/// drawing holding it can be opened, edited around it and saved again (file code
/// 1000: common header, a 32-bit length, the bytes). It is neither drawn, picked,
/// snapped, transformed, copied nor edited; only the common properties apply.
///
/// The block's reader makes one for every record of a type code it does not know:
/// a record in the custom layout becomes a custom entity of that code as its kind,
/// written back under 1000 (the kind is not part of the record); any other record
/// is kept raw, as its bytes up to the end mark, and written back under its code.
class GxDbCustom : public GxDbEntity {
 public:
  static constexpr std::int32_t kMaxData = 128000000;

  GxDbCustom(GxDbBlock* block, std::int64_t id, std::int32_t customKind);
  /// A record of an unknown type code, read by LoadData.
  static std::unique_ptr<GxDbCustom> MakeRaw(GxDbBlock* block, std::int16_t typeCode);

  const char16_t* GetTypeName() const override { return u"Custom"; }
  bool SaveData(CQvStream& stream) const override;
  bool LoadData(CQvStream& stream) override;
  GxDbEntity* CloneTo(GxDbBlock*) const override { return nullptr; }
  double UpdateExtents() override;
  bool HitTest(const GxExtents&, bool, bool) override { return false; }
  void MoveFast(const CGePoint&) override {}

  /// The code the block writes ahead of the record: a raw record's own code, 1000
  /// for a custom entity of any kind.
  std::int16_t FileCode() const;
  /// A record kept as its bytes, not in the custom layout.
  bool IsRaw() const { return raw_; }
  /// The record of an unknown code was read up to and with its end mark.
  bool ReadItsEndMark() const { return endMarkRead_; }
  /// Type codes the reader makes engine entities of (the list of the file format).
  static bool IsEngineTypeCode(std::int32_t code);

  std::int32_t customKind;
  std::vector<std::uint8_t> data;

 private:
  // The custom layout read from a raw record's bytes; false when they are not one.
  bool TakeCustomLayout(const std::vector<std::uint8_t>& bytes, int version);
  bool ReadCustomRecord(CQvStream& stream);

  bool raw_ = false;
  bool endMarkRead_ = false;
  std::int16_t rawCode_ = 0;
};
