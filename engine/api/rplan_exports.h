#pragma once
// Road-plan vertices answer the property gets of ids 10041-10070 through their
// own handles.

namespace gx {

/// Installs the road-plan vertex's get handler with the property dispatcher.
void InstallRPlanVertexProps();

}  // namespace gx
