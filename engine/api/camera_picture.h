#pragma once
// The connected camera's last frame as an engine picture.

class CQvDib;

namespace gx {

/// The camera library's current frame (rows top-down) as a bottom-up picture;
/// false while no camera is connected or it has no frame of a picture depth.
bool CameraPicture(CQvDib& picture);

}  // namespace gx
