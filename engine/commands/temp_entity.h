#pragma once
// The temporary entity of a drawing command: a real entity of the block shown,
// hidden from the block's drawing, extents and picks by the temporary flag until
// the command commits it, and removed when the command ends without doing so.

#include <memory>

class GxDbBlock;
class GxDbEntity;
class GxWindow;

/// Appends the entity to the block (it takes the next id and the current layer
/// and colours) with the temporary flag set; the entity, or null.
GxDbEntity* AppendTemporary(GxDbBlock* block, std::unique_ptr<GxDbEntity> entity);
/// True while the entity still carries the temporary flag.
bool IsTemporary(const GxDbEntity* entity);
/// Clears the flag, grows the block's extents, reports the addition (event 132
/// and one undo step) and brings the window in line with its block.
void CommitTemporary(GxWindow& window, GxDbEntity* entity);
/// Removes an entity that was never committed. Its id goes back to the drawing
/// when it is still the last one given out; the entity is taken out by itself
/// when something was appended after it, so no other entity is lost.
void RemoveTemporary(GxDbEntity* entity);
