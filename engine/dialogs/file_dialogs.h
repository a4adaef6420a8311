#pragma once
// The drawing open and save dialogs: the file types are the native drawing and the
// enabled plug-ins' types, the open dialog shows a preview of the file under the
// cursor, and the last folder, the last type and the open dialog's place are kept.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/api/plugin_host.h"

class QImage;
class QWidget;

namespace gx::dlg {

/// The longest filter list the open dialog takes.
inline constexpr std::size_t kMaxFilterList = 2040;

/// The filter list, default extension and preselected index of an open dialog.
struct OpenFilterChoice {
  std::u16string list;  // '|'-separated pairs
  std::u16string defaultExt;
  int index = 1;
};

/// Numbers the table's entries from 1 in table order and preselects the first entry
/// whose extension equals the default type in its first 7 characters, case ignored.
OpenFilterChoice BuildOpenFilterList(std::vector<GxFileFilter>& table, std::u16string_view defaultType);
/// The default type after an open dialog ended on the filter index (unchanged when
/// no entry has it).
void StoreChosenType(const std::vector<GxFileFilter>& table, int index, std::u16string& defaultType);

/// The save filter list for an initial name: the entry of the name's extension
/// (at most 5 characters) first, else the native one, then the others in table
/// order; entries are numbered in list order.
std::u16string BuildSaveFilterList(std::vector<GxFileFilter>& table, std::u16string_view initialName);
/// The chosen save path: kept when its extension is one of the table's, otherwise
/// the extension of the entry with the filter index is appended.
std::u16string CompleteSavePath(const std::vector<GxFileFilter>& table, std::u16string path, int index);

/// The list cut at kMaxFilterList characters and split into (description, pattern)
/// pairs; a description left without its pattern by the cut is dropped.
std::vector<std::pair<std::u16string, std::u16string>> SplitFilterList(std::u16string_view list);

/// A BMP file image checked whole before it is drawn: signature, header size,
/// pixel offset, colour table and pixel rows must lie inside `size`, the picture
/// at most 8192 pixels a side, uncompressed or bit fields. A null image otherwise.
QImage DecodePreviewBmp(const std::uint8_t* data, std::size_t size);
/// The picture fitted into a w × h rectangle keeping its proportions: x, y, width,
/// height, centred on the spare side.
struct FitRect {
  int x, y, w, h;
};
FitRect FitPreview(int w, int h, int pictureW, int pictureH);

/// The preview of a file as the open dialog shows it (null image for a folder, a
/// missing file or a file without a good preview).
QImage FilePreview(std::u16string_view path);

/// The open dialog with preview; 1 when a file was chosen (its path in `path`,
/// the filter index of its type in `index`), 0 otherwise.
int DlgOpenFilePreview(QWidget* owner, std::u16string_view filterList, std::u16string_view defaultExt,
                       std::u16string& path, int& index);
/// Asks for a drawing to open; true with the path when one was chosen.
bool DlgOpenDrawingFile(QWidget* owner, std::u16string& path);
/// Asks where to save a drawing; `path` holds the current name (or is empty, then
/// `defaultName` is proposed) and gets the chosen path with a known extension.
bool DlgSaveDrawingFile(QWidget* owner, std::u16string& path, std::u16string_view defaultName = {});

/// Forgets the open dialog's place (the library's load stage).
void ForgetOpenDialogPlace();

}  // namespace gx::dlg
