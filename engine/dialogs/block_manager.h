#pragma once
// The block manager (1937) with its delete question (1939), rename prompt and the
// add-blocks-from-file dialog (1938), and the reload question asked when blocks
// copied from another drawing meet a block of the same name.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class GxDbBlock;
class GxDrawing;
class GxWindow;
class QWidget;

namespace gx::dlg {

/// Named blocks that are not deleted, larger sort priority first, then by name
/// without regard to case.
std::vector<GxDbBlock*> ListedBlocks(const GxDrawing& drawing);

enum class RenameResult { kRenamed, kDuplicate, kFailed };
/// Renames the block; a name any block record has (case ignored, the block itself
/// and deleted ones included) is refused. An empty name takes "Block %d".
RenameResult RenameBlock(GxDrawing& drawing, GxDbBlock& block, std::u16string_view name);
/// Marks the block deleted, or with `allUnused` every named block without
/// references; the number marked.
int DeleteBlocks(GxDrawing& drawing, GxDbBlock* block, bool allUnused);

/// The add-from-file dialog's rules: item 0 stands for the file's whole drawing,
/// then its named blocks in list order; Select All and Unselect All leave item 0.
class AddBlocksModel {
 public:
  AddBlocksModel();
  ~AddBlocksModel();
  /// Loads the file into a drawing of its own; false with the reader's message.
  bool Load(std::u16string_view path, std::u16string* message);
  int Count() const { return static_cast<int>(items_.size()); }
  GxDbBlock* Item(int i) const { return items_[static_cast<std::size_t>(i)]; }
  bool Marked(int i) const { return marks_[static_cast<std::size_t>(i)]; }
  void Toggle(int i);
  void SelectAll(bool marked);
  int MarkedCount() const;
  /// Imports into the target: the whole drawing as one block named after the file
  /// when item 0 is marked, else each marked block; existing blocks ask the reload
  /// question. The block imported last, or null.
  GxDbBlock* Import(GxDrawing& target) const;

 private:
  std::unique_ptr<GxDrawing> source_;
  std::vector<GxDbBlock*> items_;
  std::vector<bool> marks_;
};

/// The question before a block of the same name is redefined: true for Yes and Yes
/// to All. An answer to all holds for the rest of the import operation.
bool DlgAskBlockReload(QWidget* owner, std::u16string_view blockName);
/// The remembered answer (902 to 905; 0 before the first question of an operation).
int& RememberedReloadAnswer();
/// Registers the question with the block imports and forgets the answer at the
/// start of each import operation.
void InstallBlockReloadQuestion();

/// Adds blocks from a drawing file chosen by the user to the drawing; the block
/// imported last, or null.
GxDbBlock* DlgAddBlocksFromFile(QWidget* manager, GxDrawing& drawing);
/// The manager over the window's drawing: 0 closed, 1 edit the selected block (the
/// window then edits it), 216 insert it. With an owner it counts as opened from the
/// insert dialog.
int DlgBlockManager(GxWindow& window, QWidget* owner = nullptr);
/// The same without entering the block edit: the selected block in `selected`
/// (what the BLOCKS command asks for).
int RunBlockManager(GxWindow& window, QWidget* owner, GxDbBlock*& selected);

}  // namespace gx::dlg
