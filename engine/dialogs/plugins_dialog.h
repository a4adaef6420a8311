#pragma once
// The plug-ins dialog (2040) of the view's one-shot command 141: one row per
// plug-in interface with its version, file and size, a check box that switches
// the interface on or off, the details of the current one and its options.

#include <cstdint>
#include <string>

class GxWindow;
class QWidget;

namespace gx {
class GxPlugin;
}

namespace gx::dlg {

/// "%d.%d.%d.%d" of the record's version.
std::u16string PluginVersionText(const GxPlugin& record);
/// The record's library file name ("Qor_DXF.so"); empty without a name.
std::u16string PluginFileText(const GxPlugin& record);
/// "%d K" of the size in bytes divided by 1024 (integer division).
std::u16string PluginSizeText(std::int32_t bytes);
/// "d.m.yyyy  hh:mm" of a FILETIME (UTC) in local time.
std::u16string PluginTimeText(std::uint64_t fileTime);

/// Runs the dialog over the owner; afterwards the file-dialog filters follow the
/// enabled interfaces. Always true.
bool PluginsDialog(QWidget* owner);
/// The same from a view window, which is repainted and takes the focus back.
bool PluginsDialog(GxWindow& window);

/// Forgets the remembered row (the library's load stage).
void ForgetPluginsDialogRow();

}  // namespace gx::dlg
