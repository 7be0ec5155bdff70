#pragma once

namespace quenvo::host {

// Runs before the application object exists, which reads what this sets: the desktop file the
// window belongs to (its name and icon in the desktop's task list), GTK's texts in Polish (GTK
// draws the file dialogs on GTK-based desktops), and on any other desktop the desktop portal's
// file dialogs when the portal offers them, since Qt brings none of its own there. A platform
// theme the user chose (QT_QPA_PLATFORMTHEME) stays.
void prepareDesktopSession();

} // namespace quenvo::host
