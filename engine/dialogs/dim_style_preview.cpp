#include "engine/dialogs/dim_style_preview.h"

#include <cmath>

#include "engine/database/engine_context.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/style_tables.h"
#include "engine/dialogs/preview_frame.h"
#include "engine/entities/block_add.h"
#include "engine/entities/circle.h"
#include "engine/entities/polyline.h"
#include "engine/text/dim_linear.h"

namespace gx::dlg {

namespace {

// One sample: the outline or one dimension on it. Each kind lists the samples it
// shows; a dimension kind the engine lacks adds nothing until its entity exists,
// and then only its case below needs filling in.
enum class SamplePart { kOutline, kLinearBottom, kLinearLeft, kAlignedSlope, kAngular, kDiameter, kRadius,
                        kOrdinate, kLeader };

// The sample part: an outline 60 x 40 with a slanted corner and a hole.
constexpr CGePoint kOutline[] = {{0, 0}, {60, 0}, {60, 20}, {40, 40}, {0, 40}};

int AddLinear(GxDbBlock& block, GxDbDimStyle& style, bool aligned, const CGePoint& a, const CGePoint& b,
              const CGePoint& text, double angle) {
  GxDbDimLinear* dim = BlockNewDimLinear(&block, aligned);
  if (!dim) return 0;
  dim->SetDimStyle(&style);
  dim->SetPoint1(a);
  dim->SetPoint2(b);
  dim->SetTextPoint(text, 0.0, false);
  if (!aligned) dim->SetAngle(angle);
  dim->UpdateExtents();
  return 1;
}

int AddPart(GxDbBlock& block, GxDbDimStyle& style, SamplePart part) {
  const double off = 4.0 * style.arrowSize + 2.0 * style.textHeight;
  switch (part) {
    case SamplePart::kOutline: {
      int n = 0;
      if (GxDbPolyline* p = BlockAddPolyline(&block, 0, true, nullptr)) {
        p->SetFromPoints(kOutline, 5, true);
        p->UpdateExtents();
        ++n;
      }
      if (GxDbEntity* c = BlockAddCircle(&block, {20, 20}, 8)) {
        c->UpdateExtents();
        ++n;
      }
      return n;
    }
    case SamplePart::kLinearBottom:
      return AddLinear(block, style, false, kOutline[0], kOutline[1], {30, -off}, 0.0);
    case SamplePart::kLinearLeft:
      return AddLinear(block, style, false, kOutline[0], kOutline[4], {-off, 20}, M_PI / 2);
    case SamplePart::kAlignedSlope: {
      // Beyond the slanted edge, along its outward normal.
      const double n = off / std::sqrt(2.0);
      return AddLinear(block, style, true, kOutline[2], kOutline[3], {50 + n, 30 + n}, 0.0);
    }
    case SamplePart::kAngular:
    case SamplePart::kDiameter:
    case SamplePart::kRadius:
    case SamplePart::kOrdinate:
    case SamplePart::kLeader:
      return 0;  // not drawable by the engine yet
  }
  return 0;
}

}  // namespace

int AddDimPreviewSamples(GxDbBlock& block, GxDbDimStyle& style, DimPreviewKind kind) {
  using P = SamplePart;
  static const std::initializer_list<P> kParts[] = {
      {P::kOutline, P::kLinearBottom, P::kLinearLeft, P::kAlignedSlope, P::kAngular, P::kDiameter},
      {P::kOutline, P::kLinearBottom, P::kLinearLeft, P::kAlignedSlope},
      {P::kOutline, P::kAngular},
      {P::kOutline, P::kRadius, P::kDiameter},
      {P::kOutline, P::kOrdinate},
      {P::kOutline, P::kLeader},
  };
  const int k = static_cast<int>(kind);
  if (k < 0 || k >= static_cast<int>(std::size(kParts))) return 0;
  int n = 0;
  for (P part : kParts[k]) n += AddPart(block, style, part);
  return n;
}

DimStylePreview::DimStylePreview(PreviewFrame* frame, GxDrawing& source)
    : frame_(frame), source_(source), scratch_(std::make_unique<GxDrawing>()) {
  scratch_->InitNew();
  copy_ = scratch_->DimStyles().Add(u"Preview");
  if (frame_) frame_->Show(scratch_->ModelSpace());
}

DimStylePreview::~DimStylePreview() {
  // The frame's window must not keep showing a block that goes with the drawing.
  if (frame_) frame_->Show(nullptr);
}

GxDbBlock* DimStylePreview::Block() const { return scratch_->ModelSpace(); }

void DimStylePreview::Show(const GxDbDimStyle* style, DimPreviewKind kind) {
  GxDbBlock* block = scratch_->ModelSpace();
  {
    UndoSuspend quiet(scratch_.get());
    EventsOff off;
    block->Clear();
    if (style && copy_) {
      copy_->CopyFrom(*style);
      copy_->BindRefs(&source_);
      AddDimPreviewSamples(*block, *copy_, kind);
    }
    block->UpdateExtents();
  }
  if (frame_) frame_->Refit();
}

}  // namespace gx::dlg
