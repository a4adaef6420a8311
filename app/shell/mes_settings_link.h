#pragma once
// The automated cutting line's run dialog and its MES settings window (630): the window
// is made hidden as the run dialog's child when the run dialog is made, and the run
// dialog's MES button (2103), shown only on a station with an MES ("HaveMes"), shows
// and activates it.

class QAbstractButton;
class QWidget;

/// The MES button's id in the run dialog.
inline constexpr int kRunDialogMesButton = 2103;

/// Makes the hidden window and wires the button; the window, null when no factory is
/// registered for it.
QWidget* AttachMesSettings(QWidget* runDialog, QAbstractButton* mesButton, bool haveMes);
