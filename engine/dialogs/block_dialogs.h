#pragma once
// The block definition dialog (1935) of the create-block command and the insert
// dialog (1936) of INSERT and BLOCKS. The definition dialog previews the selection
// through a temporary block that lives only while it is open; the insert dialog
// edits a prepared reference and puts everything back when it is cancelled.

#include <string>
#include <string_view>

class GxDbBlock;
class GxDbBlockRef;
class GxDrawing;
struct GxBlockDefParams;
struct GxInsertOptions;
class GxWindow;

namespace gx::dlg {

/// The name of the preview block the definition dialog keeps in the drawing.
inline constexpr std::u16string_view kBlockPreviewName = u"Temporary Block qSGDKCUYSKDPOZ";

/// The block of that name (case ignored), the preview block excepted; null when none.
GxDbBlock* FindBlockToRedefine(const GxDrawing& drawing, std::u16string_view name,
                               const GxDbBlock* preview = nullptr);

/// The checks OK runs, in order; only kAskRedefine still lets the user go on.
enum class BlockDefCheck { kPasses, kNoName, kNothingSelected, kReferencesItself, kAskRedefine };
/// `selected` entities of `source` become the block named in the record, which
/// names `record.existing` when redefining.
BlockDefCheck CheckBlockDefinition(const GxDbBlock& source, const GxBlockDefParams& record, int selected);

/// The definition dialog over the window's shown block: 1 OK (the record is filled
/// in), 2 pick the base point, 0 cancelled.
int DlgCreateBlock(GxWindow& window, GxBlockDefParams& record);

/// The insert dialog for a reference prepared by the caller: 1 OK (block, point,
/// scales and rotation set, options taken), 0 cancelled (everything as before,
/// the table's current block too).
int DlgInsertBlock(GxWindow& window, GxDbBlockRef& reference, GxInsertOptions& options);

}  // namespace gx::dlg
