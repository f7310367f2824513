// The module is linked statically: its QML modules' plugins must be pulled into this executable.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KinloPlugin)
Q_IMPORT_QML_PLUGIN(KinloModulePlugin)
