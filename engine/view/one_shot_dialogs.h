#pragma once
// One-shot commands whose body is an engine dialog. The dialogs live above the
// view, so they fill this table at start-up and the window's one-shot step asks
// it before the command's own body.

class GxWindow;

/// Opens the dialog of a one-shot command; the answer is the command's result.
using GxOneShotDialog = bool (*)(GxWindow& window, int argument);

/// Registers (or with null removes) the dialog of a command id.
void RegisterOneShotDialog(int id, GxOneShotDialog open);
/// The dialog of a command id, or null.
GxOneShotDialog OneShotDialogOf(int id);
