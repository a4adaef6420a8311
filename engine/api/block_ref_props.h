#pragma once

namespace gx {
/// Attribute handles answer property gets and take their value (id 5505).
void InstallBlockRefProps();
}  // namespace gx
