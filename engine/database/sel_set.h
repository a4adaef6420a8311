#pragma once

#include <cstdint>
#include <vector>

#include "engine/database/entity_support.h"
#include "shared/geometry/ge_extents.h"
#include "shared/util/qv_list.h"

class GxDbBlock;
class GxDbEntity;

/// Builds the grips of an entity its own way (the polyline of more than 3000
/// vertices registers one); true when it handled the entity.
using GxGripBuilder = bool (*)(GxDbEntity* entity, std::vector<GxGrip>& grips);
void RegisterGripBuilder(std::int16_t typeCode, GxGripBuilder builder);

/// The selection of a block: entities in the order of selection, their grips and
/// the box-grip mode (one grip set around the whole selection).
class GxSelSet {
 public:
  explicit GxSelSet(GxDbBlock* block) : block_(block) {}

  /// List of GxEntPtr items in selection order.
  CQvList list;
  std::int32_t count = 0;
  std::uint8_t boxMode = 0;
  std::vector<GxGrip> grips;
  int currentGrip = -1;
  /// Counts every change of the membership, so that a walk over the list (the
  /// interface's selection cursor) can tell that its item may be gone.
  std::uint64_t changes = 0;

  bool Contains(const GxDbEntity* e) const;
  /// Adds (flag 0x8); false when it was selected already.
  bool Add(GxDbEntity* e);
  /// Removes; false when it was not selected.
  bool Remove(GxDbEntity* e);
  /// Clears the selected flags, the list, the grips and box mode.
  void Clear();
  /// The selected entities in order.
  std::vector<GxDbEntity*> Entities() const;
  /// Rebuilds the grips: box grips with `box` (or box mode on), else each entity's
  /// grips while the count does not exceed the grip entity limit.
  void BuildGrips(bool box);
  /// First grip whose handle point lies strictly inside the box; -1 when none.
  int HitGrip(const GxExtents& box, double scale, int gripSize, CGePoint* handle) const;

 private:
  GxDbBlock* block_;
};
