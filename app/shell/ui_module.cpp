// The UI module is linked statically into this plugin: importing its plugin class registers it
// with the engine and keeps the linker from dropping its types.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quenvo_UiPlugin)
