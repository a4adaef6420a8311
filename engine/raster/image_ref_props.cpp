// Image references in the property window: the rows of both modes and the texts
// of each value.
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/image_filling.h"
#include "engine/entities/entity_common.h"
#include "engine/raster/dib.h"
#include "engine/raster/image_ref.h"
#include "shared/util/qv_str.h"
#include "platform/core/text.h"

namespace {
// Shares the id space of the 55xx properties, so it must match none of them, and it can't be 0
// because GetRowInfo takes id 0 as a group heading. PropToText answers it; PropFromText has no
// case for it and returns false.
constexpr int kSizeRow = 1;  // the picture's dimensions, a text of the class's own
constexpr int D = kPropTypeDouble, I = kPropTypeInt, B = kPropTypeBool, S = kPropTypeStr;
constexpr int RO = kPropRowReadOnly;
// Rows whose value changes which other rows are editable: the sheet builds them again.
constexpr int kRebuild = 2;
// The edit kind for a row picked from a list of numbers; GetRowInfo has to fill `values` for such
// a row, as it does for 5580.
constexpr int kEditList = 2;

// These rows come first in both modes, so their row numbers stay the same when `unscaled` changes.
// Entries with id 0 are headings and carry no value.
const GxPropRowDef kHeadRows[] = {
    {0, kPropTypeNone, u"PROP_IMAGE", 0, 0},
    {5551, S, u"PROP_IMAGE_NAME", kEditValue, RO},
    {5573, S, u"PROP_IMAGE_PATH", kEditValue, RO},
    {kSizeRow, S, u"PROP_IMAGE_SIZE", kEditValue, RO},
    {5565, B, u"PROP_IMAGE_BORDER", kEditTwoState, 0},
};
// Kept by hand: it must equal the number of entries in kHeadRows, since RowDef subtracts it to
// index the mode's own table and both totals below build on it.
constexpr int kHeadCount = 5;

// Rows after the head in normal mode; the flags of 5567, 5568 and 5561 and the
// label of 5560 follow the reference's state.
const GxPropRowDef kNormalRows[] = {
    {5566, I, u"PROP_IMAGE_TRANSP", kEditTwoState, kRebuild},
    {5567, I, u"PROP_IMAGE_TRCOLOR", kEditValue, 0},
    {5568, I, u"PROP_IMAGE_TRALPHA", kEditValue, 0},
    {0, kPropTypeNone, u"PROP_GEOM", 0, 0},
    {5552, D, u"PROP_XCEN", kEditValue, 0},
    {5553, D, u"PROP_YCEN", kEditValue, 0},
    {5554, D, u"PROP_WIDTH", kEditValue, 0},
    {5555, D, u"PROP_HEIGHT", kEditValue, 0},
    {5562, B, u"PROP_IMAGE_SQPIX", kEditTwoState, kRebuild},
    {5560, D, u"PROP_IMAGE_SCALE", kEditValue, 0},
    {5561, D, u"PROP_IMAGE_SCALEY", kEditValue, 0},
    {5564, D, u"PROP_ROTATION", kEditValue, 0},
    {5569, B, u"PROP_IMAGE_GREY", kEditTwoState, 0},
    {5570, B, u"PROP_IMAGE_FLIPHOR", kEditTwoState, 0},
    {5571, B, u"PROP_IMAGE_FLIPVER", kEditTwoState, 0},
};
// Width, height and rotation have no row here, though PropToText still answers their ids in this
// mode.
const GxPropRowDef kUnscaledRows[] = {
    {0, kPropTypeNone, u"PROP_GEOM", 0, 0},
    {5552, D, u"PROP_XCEN", kEditValue, 0},
    {5553, D, u"PROP_YCEN", kEditValue, 0},
    {5579, D, u"PROP_IMAGE_UNSSCALE", kEditValue, 0},
    {5580, I, u"PROP_IMAGE_UNSALIGN", kEditList, 0},
};

// 5 head rows plus 15 make 20 rows in normal mode; 5 plus 5 make 10 in unscaled mode.
constexpr int kNormalCount = kHeadCount + static_cast<int>(std::size(kNormalRows));
constexpr int kUnscaledCount = kHeadCount + static_cast<int>(std::size(kUnscaledRows));

// Maps a sheet row to its static definition, null when out of range. Row 7 lies past the head, so
// it becomes index 2 of the mode's table: 5568 in normal mode, 5553 in unscaled mode.
const GxPropRowDef* RowDef(bool unscaled, int row) {
  if (row < 0) return nullptr;
  if (row < kHeadCount) return &kHeadRows[row];
  const int rest = row - kHeadCount;
  if (unscaled) return rest < static_cast<int>(std::size(kUnscaledRows)) ? &kUnscaledRows[rest] : nullptr;
  return rest < static_cast<int>(std::size(kNormalRows)) ? &kNormalRows[rest] : nullptr;
}

std::u16string Decimal(long long v) { return CQvStr::FromUtf8(std::to_string(v)); }

// Only the first 62 UTF-16 units are read, which is ample for a number and bounds the conversion
// of a long paste.
double NumberOf(std::u16string_view t) {
  const std::string narrow = CQvStr::ToUtf8(t.substr(0, 62));
  return platform::StrtodC(narrow.c_str(), nullptr);
}

// strtol stops at the first character that isn't a digit, so "12.7" gives 12, and text with no
// leading number gives 0.
long WholeOf(std::u16string_view t) {
  const std::string narrow = CQvStr::ToUtf8(t.substr(0, 62));
  return std::strtol(narrow.c_str(), nullptr, 10);
}

// "%.7f" with trailing zeros removed, one digit kept after the point.
std::u16string ScaleText(double v) { return FormatDouble(v, 7, true, true, u'.'); }
}  // namespace

// The total follows the mode, so row numbers obtained before `unscaled` changes may afterwards
// name another property or none.
int GxDbImageRef::GetPropCount() const { return unscaled ? kUnscaledCount : kNormalCount; }

// Goes through GetRowInfo rather than the table so that the label of 5560, which depends on
// keepRatio, is the same in both calls.
bool GxDbImageRef::GetPropRow(int row, GxPropRow& out) const {
  GxPropRowInfo info;
  if (!GetRowInfo(row, info)) return false;
  out = GxPropRow{info.id, info.type, info.labelKey};
  return true;
}

// Copies the static definition, then adjusts the copy to the reference's present state. The tables
// are shared constants, so anything that varies per reference belongs in the switch below.
bool GxDbImageRef::GetRowInfo(int row, GxPropRowInfo& out) const {
  const GxPropRowDef* def = RowDef(unscaled, row);
  if (!def) return false;
  out = GxPropRowInfo{};
  out.id = def->id;
  out.type = def->type;
  out.labelKey = def->labelKey;
  out.editKind = def->editKind;
  out.flags = def->flags;
  out.group = def->id == 0;
  // Filled before the switch because 5566 is declared two-state yet has three modes, and its case
  // replaces these names.
  if (def->editKind == kEditTwoState) out.choiceNames = {u"PROP_NO", u"PROP_YES", u""};
  switch (def->id) {
    case 5566:
      out.choiceNames = {u"PROP_IMAGE_TRANSP_0", u"PROP_IMAGE_TRANSP_1", u"PROP_IMAGE_TRANSP_2"};
      break;
    case 5567:
      // The colour matters only in mode 1 and the alpha only in mode 2. The kRebuild flag on 5566
      // makes the sheet fetch these flags again after the mode changes.
      if (transparency != 1) out.flags |= RO;
      break;
    case 5568:
      if (transparency != 2) out.flags |= RO;
      break;
    case 5560:
      out.labelKey = keepRatio ? u"PROP_IMAGE_SCALE" : u"PROP_IMAGE_SCALEX";
      break;
    case 5561:
      if (keepRatio) out.flags |= RO;
      break;
    case 5580:
      out.values = {0, 1, 2, 3, 4};
      break;
    default: break;
  }
  return true;
}

// False means an unknown id, or a length or angle asked for without a drawing to format it. A
// missing picture isn't a failure: the row gets a substitute text and the result is true.
bool GxDbImageRef::PropToText(int id, std::u16string& out) const {
  const GxDrawing* d = Drawing();
  switch (id) {
    case kSizeRow:
      if (!display_) {
        out = GetLangStr(u"PROP_UNKNOWN");
        return true;
      }
      out = CQvStr::Format("%d x %d x %d", EffectivePixelWidth(), EffectivePixelHeight(), display_->BitsPerPixel());
      return true;
    case 5551: out = image_ ? image_->Name() : std::u16string(u"None"); return true;
    case 5573: out = image_ && !image_->Path().empty() ? image_->Path() : std::u16string(u"-"); return true;
    case 5552:
    case 5553:
    case 5554:
    case 5555: {
      if (!d) return false;
      double v = id == 5552 ? centre.x : id == 5553 ? centre.y : id == 5554 ? width : height;
      // The stored width and height don't describe an unscaled reference, so its size is worked
      // out from the view: 200 pixels at scale 1.5 with a view pixel size of 0.1 give 30. Without
      // a picture the size is 0.
      if (unscaled && (id == 5554 || id == 5555)) {
        const double pixels = display_ ? (id == 5554 ? display_->Width() : static_cast<double>(display_->RowCount())) : 0.0;
        v = pixels * unscaledScale * ViewPixelSize();
      }
      out = d->FormatLength(v);
      return true;
    }
    case 5560:
    case 5561:
      if (unscaled) {
        out = u"0.0";
      } else if (!display_) {
        out = GetLangStr(u"PROP_UNKNOWN");
      } else {
        out = ScaleText(id == 5560 ? PixelSizeX() : PixelSizeY());
      }
      return true;
    case 5579: out = ScaleText(unscaledScale); return true;
    case 5562: out = keepRatio ? u"1" : u"0"; return true;
    case 5564:
      if (!d) return false;
      out = d->FormatAngle(rotation);
      return true;
    case 5565: out = border ? u"1" : u"0"; return true;
    case 5566: out = Decimal(transparency); return true;
    case 5567:
      // Red sits in the lowest byte: 0x0080FF reads "255, 128, 0". PropFromText packs in the same
      // order, so the text survives a round trip.
      out = CQvStr::Format("%d, %d, %d", transparentColour & 0xFF, (transparentColour >> 8) & 0xFF,
                           (transparentColour >> 16) & 0xFF);
      return true;
    case 5568: out = Decimal(alpha); return true;
    case 5569: out = grey ? u"1" : u"0"; return true;
    case 5570: out = flipHorizontal ? u"1" : u"0"; return true;
    case 5571: out = flipVertical ? u"1" : u"0"; return true;
    case 5580: out = Decimal(unscaledAlign); return true;
    default: return false;
  }
}

// True means the id is known, not that the value was taken: setter results are dropped, and
// rejected input leaves the property as it was. A caller that must show the outcome should read
// the text back.
bool GxDbImageRef::PropFromText(int id, std::u16string_view t) {
  GxDrawing* d = Drawing();
  switch (id) {
    case 5552: SetCenterX(NumberOf(t)); return true;
    case 5553: SetCenterY(NumberOf(t)); return true;
    case 5554: SetWidth(NumberOf(t)); return true;
    case 5555: SetHeight(NumberOf(t)); return true;
    case 5560:
    case 5561:
      // A scale means nothing without pixels to measure it by.
      if (display_) {
        if (id == 5560) SetPixelSizeX(NumberOf(t));
        else SetPixelSizeY(NumberOf(t));
      }
      return true;
    // Any nonzero whole number switches a flag on, matching the "1" and "0" that PropToText
    // writes; a word such as "yes" parses as 0 and switches it off.
    case 5562: SetKeepRatio(WholeOf(t) != 0); return true;
    case 5564: {
      if (!d) return false;
      double a = 0.0;
      d->ParseAngle(t, a);
      SetRotation(a);
      return true;
    }
    case 5565: SetBorder(WholeOf(t) != 0); return true;
    case 5566: SetTransparency(static_cast<std::int32_t>(WholeOf(t))); return true;
    case 5567: {
      long r = 0, g = 0, b = 0;
      const std::string narrow = CQvStr::ToUtf8(t.substr(0, 62));
      // All three parts must parse and lie in 0 to 255, otherwise a part would spill into its
      // neighbour's byte. "255,128,0" also passes, as the blanks are optional, and packs to
      // 0x0080FF.
      if (std::sscanf(narrow.c_str(), "%ld, %ld, %ld", &r, &g, &b) == 3 && r >= 0 && r <= 255 && g >= 0 &&
          g <= 255 && b >= 0 && b <= 255)
        SetTransparentColor(static_cast<std::int32_t>(r | (g << 8) | (b << 16)));
      return true;
    }
    case 5568: SetAlpha(static_cast<std::int32_t>(WholeOf(t))); return true;
    case 5569: SetGrey(WholeOf(t) != 0); return true;
    case 5570: SetFlipHorizontal(WholeOf(t) != 0); return true;
    case 5571: SetFlipVertical(WholeOf(t) != 0); return true;
    case 5579: {
      const double s = NumberOf(t);
      if (s > 0) SetUnscaledScale(s);
      return true;
    }
    case 5580: {
      const long a = WholeOf(t);
      // The range is tested on the long, before narrowing, so a huge number can't wrap round into
      // 0 to 4. The bounds match the list GetRowInfo offers.
      if (a >= 0 && a <= 4) SetUnscaledAlign(static_cast<std::int32_t>(a));
      return true;
    }
    default: return false;
  }
}
