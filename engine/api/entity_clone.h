#pragma once
// Copies of entities made by the interface, possibly into another drawing.

class GxDbBlock;
class GxDbEntity;

namespace gx {

/// A copy of the entity appended to the block with the entity's common properties
/// and extended data. When the block belongs to another drawing, the copy's layer,
/// linetype and filling become the records of the same name there (copied over
/// when missing) and its other references are bound again, so it never points
/// into the source drawing. Null when the kind cannot be copied.
GxDbEntity* CloneInto(const GxDbEntity& source, GxDbBlock* block);

}  // namespace gx
