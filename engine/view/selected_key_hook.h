#pragma once
// Space with exactly one entity selected belongs to that entity's own subsystem
// (a QR code steps its mask there). The view knows no entity kinds, so the
// subsystem that does installs its handler here.

class GxDbEntity;
class GxWindow;

/// Handles Space (Ctrl+Space with `ctrl`) for the one selected entity; true when
/// the key was the entity's (the view then lets the selection go and redraws).
using GxSelectedSpaceHandler = bool (*)(GxWindow& window, GxDbEntity* entity, bool ctrl);
/// Installs the handler (null removes it); a later call replaces it.
void SetSelectedSpaceHandler(GxSelectedSpaceHandler handler);
GxSelectedSpaceHandler SelectedSpaceHandler();
