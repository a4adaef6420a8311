#pragma once
// The dimension style manager's preview: sample dimensions of the chosen kind drawn
// with a copy of the selected style, in a drawing of the preview's own, so the
// edited drawing gets no block, no undo record and no modified mark.

#include <memory>

class GxDbBlock;
class GxDbDimStyle;
class GxDrawing;

namespace gx::dlg {

class PreviewFrame;

/// The sample kinds, in the order of the manager's list.
enum class DimPreviewKind { kMix = 0, kLinear, kAngular, kRadius, kOrdinate, kLeader };

/// Adds the samples of one kind to the block, dimensioned with `style`; the number
/// of entities added (0 for an unknown kind).
int AddDimPreviewSamples(GxDbBlock& block, GxDbDimStyle& style, DimPreviewKind kind);

class DimStylePreview {
 public:
  DimStylePreview(PreviewFrame* frame, GxDrawing& source);
  ~DimStylePreview();
  DimStylePreview(const DimStylePreview&) = delete;
  DimStylePreview& operator=(const DimStylePreview&) = delete;

  /// Draws the samples again with the style's current values; an empty preview
  /// without a style.
  void Show(const GxDbDimStyle* style, DimPreviewKind kind);
  GxDbBlock* Block() const;

 private:
  PreviewFrame* frame_;
  GxDrawing& source_;
  std::unique_ptr<GxDrawing> scratch_;
  GxDbDimStyle* copy_ = nullptr;
};

}  // namespace gx::dlg
