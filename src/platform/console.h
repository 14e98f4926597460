#pragma once
// Console facts that differ per platform.

namespace tav {

/// True when standard error goes to a terminal, where a progress line may be redrawn.
bool standardErrorIsTerminal();

}  // namespace tav
