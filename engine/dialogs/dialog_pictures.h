#pragma once
// The small pictures of the table managers' toolbars and status cells, painted in
// code once and kept for the life of the process. Each is known by its bitmap
// number: layers 127-144, layouts and linetypes 171-177.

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
};

/// The picture of a bitmap number (an empty pixmap for a number it does not know).
/// Cell pictures are opaque (they are copied 1:1 onto the cell); toolbar pictures
/// (16 x 15) leave the button face showing around their drawing.
const QPixmap& DialogPicture(int id);

}  // namespace gx::dlg
