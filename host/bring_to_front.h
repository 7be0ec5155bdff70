#pragma once

class QWindow;

namespace quenvo::host {

// Brings `window` to the front with the keyboard focus, restored if minimised, when a later
// start of the application asks for it.
void bringToFront(QWindow &window);

} // namespace quenvo::host
