#pragma once
// The small pictures of the table managers' toolbars and status cells, painted in
// code once and kept for the life of the process. Each is known by its bitmap
// number: layers 127-144, layouts and linetypes 171-177, point and text styles
// 181-187, font kinds 189-190.

#include <QPixmap>

namespace gx::dlg {

enum DialogPictureId : int {
  // Layer manager toolbar: New, Delete, Current, and the same in viewport mode.
  kPicLayerNew = 127, kPicLayerDelete = 128, kPicLayerCurrent = 129,
  kPicVpNew = 130, kPicVpDelete = 131, kPicVpCurrent = 132,
  // Layer manager cells.
  kPicLayerUsed = 133,       // layer
  kPicLayerCurrentMark = 134,  // green check
  kPicLayerDeleted = 135,    // layer with a red cross
  kPicBulbOn = 136,          // yellow bulb
  kPicBulbOff = 137,         // blue bulb
  kPicLockClosed = 138,
  kPicLockOpen = 139,
  kPicPrinter = 140,
  kPicPrinterNo = 141,       // printer with a no-entry sign
  kPicLayerUnused = 142,     // pale layer
  kPicVpNoOverride = 143,    // black minus
  kPicVpOverride = 144,      // red plus
  // Layouts and linetype managers toolbar and status cells.
  kPicTableNew = 171, kPicTableDelete = 172, kPicTableCurrent = 173,
  kPicRecordUsed = 174,
  kPicRecordCurrent = 175,   // green check
  kPicRecordDeleted = 176,   // red cross
  kPicRecordUnused = 177,    // pale
  // Point and text style managers toolbar and status cells.
  kPicStyleNew = 181, kPicStyleDelete = 182, kPicStyleCurrent = 183,
  kPicStyleUsed = 184,       // style swatch
  kPicStyleCurrentMark = 185,  // green check
  kPicStyleDeleted = 186,    // swatch with a red cross
  kPicStyleUnused = 187,     // pale swatch
  // Font kinds before a font's name (15 x 15, drawn over the row's background).
  kPicFontVector = 189,      // stroked A
  kPicFontTrueType = 190,    // two overlapping T letters
};

/// The picture of a bitmap number (an empty pixmap for a number it does not know).
/// Cell pictures are opaque (they are copied 1:1 onto the cell), except the font
/// kinds, which let the row's background show; toolbar pictures (16 x 15) leave the
/// button face showing around their drawing.
const QPixmap& DialogPicture(int id);

}  // namespace gx::dlg
