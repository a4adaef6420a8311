#pragma once
// User-interface routines the engine's dialogs share.

#include <string>

class QWidget;

namespace gx {

/// Gives a dialog (a QWidget*) the library's small and big dialog icons (library
/// properties 20 and 21) when they are set.
void SetDialogIcons(void* dialog);

/// Moves the dialog's controls with the ids (their object names) sideways, keeping
/// their sizes and distances, so that the last one ends where the placeholder
/// ends; then hides the placeholder.
void AlignDlgItemsToPlaceholder(void* dialog, const int* ids, int count, void* placeholder);

/// The widget a dialog opens over: a host widget, an engine window's view, or for
/// null the active window; `ok` false (error code 1) for anything else.
QWidget* ParentWidget(void* parent, bool& ok);

/// Opens a help location: the help file's path, "::/" and the topic page. True
/// when a help viewer took it.
using HelpOpener = bool (*)(const std::u16string& location);
/// Replaces the viewer (tests); null goes back to the desktop's viewer for the file.
void SetHelpOpener(HelpOpener opener);

}  // namespace gx
