/*
 * Turns the current code text into contours: each make operation builds a barcode or text entity
 * in a scratch engine drawing, exports it as polylines and leaves the result in the links'
 * codeMarks or textMarks. BuildCodeJob empties the job, runs the make operations that MarkMode
 * asks for, then puts their contours on the current layer and into one new block. PlaceOnMarkLayer
 * takes finished contours instead and puts them on the Mark layer without a block. The links carry
 * the state between these steps, so para and the tools must be set before a make call, and each
 * make call replaces the earlier contours of its own kind.
 */
#include "app/editing/code_marks.h"

#include <ctime>

#include "app/cam/block.h"
#include "app/cam/block_data.h"
#include "app/camfiles/job_data.h"
#include "app/editing/cad_bridge.h"
#include "app/params/qr_code_para.h"
#include "app/res/string_table.h"
#include "engine/api/vextral64.h"
#include "platform/core/text.h"

namespace {

constexpr double kCodeRad = 0.017453292519943295;
constexpr int kKindBlocks = 10, kKindFillings = 9;
constexpr int kDrwPropFillShow = 3062, kDrwPropTextStyle = 3054;
constexpr int kEntPropFilling = 5018, kBarErrorLevel = 5773, kBarWidthReduction = 5764, kBarInvert = 5765;
constexpr int kFontPropName = 602, kStylePropFlag = 4192;
constexpr double kBorderHalf = 40;

std::u16string U16(const std::string& s) { return platform::Utf8ToUtf16Lossy(s); }

// Temporary drawing for one make operation, deleted however the operation ends.
struct TScratchDrawing {
  // The member order matters: drawing is declared first and so initialised first, and the
  // initialiser of model reads it. Without a drawing model stays null, which is why the make
  // operations test model alone.
  TScratchDrawing() : drawing(gxCreateDrawing()), model(drawing ? gxDrwGetFirstObject(drawing, kKindBlocks) : nullptr) {}
  ~TScratchDrawing() {
    if (drawing) gxDeleteDrawing(drawing);
  }
  GXHANDLE Filling(double spacing, double angle, double offset) const {
    GXHANDLE fill = gxDrwGetObjectByName(drawing, kKindFillings, u"HatchBarc");
    if (!fill) fill = gxDrwAddFilling(drawing, u"HatchBarc");
    if (fill) gxFillSetLine(fill, 0, spacing, angle, offset);
    return fill;
  }
  GXHANDLE drawing;
  GXHANDLE model;
};

// One straight-vertex contour per exported polyline of the entity.
std::vector<Handle(DVDrill)> ExportContours(const TJobTools& tools, GXHANDLE entity, int flags) {
  std::vector<Handle(DVDrill)> out;
  gxExpEntity(entity, flags);
  // The export calls take no entity: they step through what gxExpEntity just prepared, so the
  // vertices of one polyline must be read before the next gxExpGetPline. A count of zero or less
  // ends the walk.
  for (int n = gxExpGetPline(0); n > 0; n = gxExpGetPline(0)) {
    Handle(DVDrill) d = tools.NewDrill();
    d->m_seqVertex.Clear();
    double x = 0, y = 0;
    for (int i = 0; i < n && gxExpGetVertex(&x, &y); ++i) d->m_seqVertex.Append(DVPolyVertex(TPoint2d{x, y}));
    // A polyline that gave no vertex is dropped, so each contour in the result has at least one.
    if (!d->m_seqVertex.IsEmpty()) out.push_back(d);
  }
  return out;
}

std::string NowText() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// Walks the engine's font list up to the index and keeps the last name found. An index past the
// end therefore gives the last named font: with three named fonts, index 7 gives the third. With
// no name at all it falls back to a fixed one.
std::u16string FontName(int index) {
  std::u16string name;
  int i = 0;
  for (GXHANDLE f = gxFontGetFirst(); f; f = gxFontGetNext(f), ++i) {
    if (const char16_t* n = gxPropGetStr(f, kFontPropName)) name = n;
    if (i == index) break;
  }
  return name.empty() ? u"New Style" : name;
}

// Layer and shift come before Draw, so the entity is created where the contour finally lies. The
// contour ends up in both the layer's list and the block.
void PlaceCodeContour(const TCodeMarkLinks& links, const Handle(DVDrill)& d, DVLayer& layer, DVBlock& block,
                      double dx, double dy) {
  layer.m_seqDrill.Append(d);
  d->m_nPolarity = 0;
  links.tools.SetProcessLayer(*d, kToolLayer1);
  if (dx != 0 || dy != 0) ShiftDrill(*d, dx, dy);
  links.tools.Draw(*d);
  AttachDrillToBlock(d, block);
}

}  // namespace

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). Three Chinese characters take
// nine bytes and count as 3, so the log limit works on characters and not on bytes.
int Utf8Length(const std::string& text) {
  int n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Returns 1 on every path, so success shows only in codeMarks. It is cleared first and stays empty
// when the code is too long or cannot be encoded.
int MakeBarcodeMarks(TCodeMarkLinks& links) {
  links.codeMarks.clear();
  const TQRCodeParaInfo& p = *links.para;
  links.tools.Info("Code:" + links.codeText);
  if (Utf8Length(links.codeText) > kQRLogCodeLimit) {
    // The log must hold every code marked: a code it would cut is not made.
    links.tools.Notice(
        platform::FormatC(
            res::SelectLangText(res::InterfaceLanguage(), "二维码超过%d个字符，日志无法完整记录：不生成此码",
                                "The code is longer than %d characters and cannot be logged "
                                "whole: it is not made",
                                "二維碼超過%d個字元，日誌無法完整記錄：不產生此碼"),
            kQRLogCodeLimit),
        0);
    return 1;
  }
  TScratchDrawing scratch;
  if (scratch.model) {
    GXHANDLE fill = scratch.Filling(p.QRCodeScanDist.Get(), p.QRCodeScanAngle.Get() * kCodeRad, 0);
    gxPropPutBool(scratch.drawing, kDrwPropFillShow, 0);
    const int symbology = p.CombCodeMode.Get() == 0 ? CODE_SYMBOLOGY_QR : CODE_SYMBOLOGY_DATAMATRIX;
    GXHANDLE code = gxBlockAddBarcode(scratch.model, symbology, 0, 0, p.QRCodeSize.Get(), 0, U16(links.codeText).c_str());
    if (code) {
      gxPropPutInt(code, kBarErrorLevel, p.QRErrCorLevel.Get());
      gxPropPutInt(code, kBarWidthReduction, 0);
      if (p.Invert.Get()) {
        gxPropPutBool(code, kBarInvert, 1);
        gxEntUpdate(code);
      }
      if (fill) gxPropPutHandle(code, kEntPropFilling, fill);
      links.codeMarks = ExportContours(links.tools, code, 2);
      // The contours hold their own copies of the points, so the entity can go once it is
      // exported.
      gxEntErase(code, 1);
      gxBlockPurge(scratch.model);
    } else {
      links.tools.Warning(platform::FormatC(res::SelectLangText(res::InterfaceLanguage(), "二维码“%s”无法编码",
                                                              "The code \"%s\" cannot be encoded", "二維碼“%s”無法編碼"),
                                          links.codeText.c_str()));
    }
  }
  if (links.logRow && !links.logRow(NowText(), links.codeText))
    links.tools.Warning(platform::FormatC(res::SelectLangText(res::InterfaceLanguage(), "二维码“%s”未能写入QRLog",
                                                            "The code \"%s\" could not be written to QRLog",
                                                            "二維碼“%s”未能寫入QRLog"),
                                          links.codeText.c_str()));
  return 1;
}

// Returns 1 even when no text could be made; textMarks is then empty.
int MakeTextMarks(TCodeMarkLinks& links) {
  links.textMarks.clear();
  const TQRCodeParaInfo& p = *links.para;
  TScratchDrawing scratch;
  if (!scratch.model) return 1;
  GXHANDLE style = gxDrwGetObjectByName(scratch.drawing, 3, u"New Style");
  if (!style) {
    style = p.SingleLine.Get() ? gxDrwAddTextStyle(scratch.drawing, u"New Style", u"Simplex", 0)
                               : gxDrwAddTextStyle(scratch.drawing, u"New Style", FontName(p.TextFont.Get()).c_str(), 1);
    if (style) gxPropPutBool(style, kStylePropFlag, 1);
  }
  // gxBlockAddText2 takes no style argument, so the style is set on the drawing before the text is
  // added.
  if (style) gxPropPutHandle(scratch.drawing, kDrwPropTextStyle, style);
  GXHANDLE fill = scratch.Filling(p.RowSpace.Get(), p.RotAngle.Get() * kCodeRad, 0.02);
  const double size = p.TextSize.Get();
  // The engine gets the width as a ratio to the height: TextWidth 2 with TextSize 4 gives 0.5. A
  // size of zero gives 1 and avoids the division.
  const double widthFactor = size != 0 ? p.TextWidth.Get() / size : 1;
  GXHANDLE text = gxBlockAddText2(scratch.model, U16(links.codeText).c_str(), links.textX, links.textY, 4, size,
                                  widthFactor, p.RotAngle.Get() * kCodeRad, 0);
  if (!text) return 1;
  if (p.FillText.Get() && fill) gxPropPutHandle(text, kEntPropFilling, fill);
  links.textMarks = ExportContours(links.tools, text, 3);
  gxEntErase(text, 1);
  gxBlockPurge(scratch.model);
  return 1;
}

int BuildCodeJob(TCodeMarkLinks& links) {
  const TJobTools& tools = links.tools;
  if (tools.newJob) {
    tools.newJob();
  } else if (tools.pJob) {
    tools.pJob->ClearMarkers();
    tools.pJob->Reset();
  }
  const TBoundRect border =
      links.drawFieldBorder ? links.drawFieldBorder() : TBoundRect{kBorderHalf, kBorderHalf, -kBorderHalf, -kBorderHalf};
  if (links.resetPanel) links.resetPanel();
  if (!tools.pJob) return 0;
  DVJobData& job = *tools.pJob;
  // Taken only after the job was emptied, so the layer belongs to the new content.
  Handle(DVLayer) layer = job.GetCurrentImage()->GetCurrentLayer();
  shared_ptr_s<DVBlock> block(new DVBlock());
  // Without a border hook the square from -40 to 40 gives a block 80 by 80 with its centre at (0,
  // 0).
  block->m_fWidth = border.fMaxX - border.fMinX;
  block->m_fHeight = border.fMaxY - border.fMinY;
  job.m_blockData.m_fBlockWidth = block->m_fWidth;
  job.m_blockData.m_fBlockHeight = block->m_fHeight;
  block->m_nRow = block->m_nColumn = 1;
  block->m_fCenterX = (border.fMaxX + border.fMinX) / 2;
  block->m_fCenterY = (border.fMaxY + border.fMinY) / 2;
  // Both lists are cleared because a mode may make only one kind. Contours left from an earlier
  // run would otherwise be placed again by the loops below.
  links.codeMarks.clear();
  links.textMarks.clear();
  ++links.codeJobCount;
  const TQRCodeParaInfo& p = *links.para;
  const int mode = p.MarkMode.Get();
  if (mode == 0 || mode == 2) MakeBarcodeMarks(links);
  if (mode == 1 || mode == 2) MakeTextMarks(links);
  double dx = 0, dy = 0;
  if (mode == 2) {
    // Distance between the centres of code and text: half of each plus the gap. Sizes 4 and 4 with
    // an offset of 1 give 2 + 2 + 1 = 5. Only the code moves, away from the text: position 0 moves
    // it up, so the text ends below it.
    const double d = p.QRCodeSize.Get() / 2 + p.TextSize.Get() / 2 + p.TextOffset.Get();
    switch (p.TextPosition.Get()) {
      case 0: dy = d; break;
      case 1: dy = -d; break;
      case 2: dx = -d; break;
      case 3: dx = d; break;
      default: break;
    }
  }
  for (const Handle(DVDrill)& d : links.codeMarks) PlaceCodeContour(links, d, *layer, *block, dx, dy);
  for (const Handle(DVDrill)& d : links.textMarks) PlaceCodeContour(links, d, *layer, *block, 0, 0);
  job.m_blockData.m_seqBlocks.Append(block);
  if (links.jobBuilt) links.jobBuilt();
  job.m_nBlockMode = 2;
  if (links.wait) links.wait(2000);
  return 0;
}

void PlaceOnMarkLayer(const TCodeMarkLinks& links, const std::vector<Handle(DVDrill)>& drills) {
  const TJobTools& tools = links.tools;
  for (const Handle(DVDrill)& d : drills) {
    if (d.IsNull()) continue;
    tools.SetProcessLayer(*d, kToolMarkLayer);
    tools.AddToImageLayer(d);
    tools.Draw(*d);
  }
  tools.Refresh();
}

// Passes on the result of the chosen operation: 1 from the two make calls, 0 from the code job. An
// unknown kind, 1 included, leaves the links untouched.
int MakeCodeMarksByKind(TCodeMarkLinks& links, int kind) {
  switch (kind) {
    case 0: return MakeBarcodeMarks(links);
    case 2: return MakeTextMarks(links);
    case 3: return BuildCodeJob(links);
    default: return -1;
  }
}

// Whole division drops the rest: 1500 Hz shows as 1.
int FreqShown(int storedHz) { return storedHz / 1000; }
int FreqStored(int shownKhz) { return shownKhz * 1000; }
int DelayShown(int stored) { return stored * 10; }
// Adding 5 rounds a delay to the nearest stored step for values from zero up: 1004 gives 100, 1005
// gives 101.
int DelayStored(int shown) { return (shown + 5) / 10; }

