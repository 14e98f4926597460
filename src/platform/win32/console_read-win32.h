#pragma once
// Between the console's line reading and the interrupt handler of this platform.

namespace tav {

/// Ends a console line read under way (a line read that an interrupt came in): the console does
/// not end it itself. Safe on the control handler's thread; nothing when no line is read.
void endConsoleLineRead();

}  // namespace tav
