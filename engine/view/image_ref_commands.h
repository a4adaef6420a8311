#pragma once
// The image references' one-shot commands of the view: the image dialog of the one
// selected reference (331) and the unscaled-display toggle of the selected ones (350).

class GxDbImageRef;
class GxWindow;

/// The image dialog that edits a reference (the engine dialogs fill it); false
/// when it was cancelled.
using GxImageRefDialog = bool (*)(GxWindow& window, GxDbImageRef& ref);
void SetImageRefDialog(GxImageRefDialog dialog);

/// Registers the bodies of 331 and 350 (once, at start-up).
void InstallImageRefCommands();
