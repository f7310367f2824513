// The QML modules are static libraries inside the shared library: their plugins must be pulled in here.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KinloPlugin)
Q_IMPORT_QML_PLUGIN(KinloModulePlugin)
