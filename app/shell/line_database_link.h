#pragma once
// The line dialog's database button (1381): the line database's connection window,
// made once as the line dialog's child from its registered factory, then only shown
// and activated again.

class QWidget;

/// The shown window; null when no factory is registered for it.
QWidget* OpenLineDatabaseDialog(QWidget* lineDialog);
