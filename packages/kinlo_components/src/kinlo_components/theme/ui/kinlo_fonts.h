#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <set>

#include "kinlo_components/theme/text_style.h"

namespace kinlo {

// The Montserrat files of a folder ("Montserrat_<weight><Name>.ttf"), registered with the
// application's font database weight by weight: the weights text can be drawn in now at once, the
// others when the first frame is up. Nine files are a few milliseconds and a megabyte or more
// before the first frame, which shows two or three weights. Every id it registers is appended to
// the list given, for QFontDatabase::removeApplicationFont.
class KinloFonts {
public:
    KinloFonts(const QString& dir, QList<int>* ids);

    // How many of the folder's font files are not registered yet.
    int pending() const { return int(_files.size()); }
    // Registers now the files of `weights` (and of the weights views set themselves) not
    // registered yet; returns how many it registered.
    int ensure(const std::set<int>& weights);
    // Registers every file not registered yet.
    int loadRest();

    // The weights that text in `theme`'s roles is drawn in.
    static std::set<int> weightsOf(const TextTheme& theme);

private:
    int load(const std::set<int>* weights);

    QString _dir;
    QList<int>* _ids;
    // The files not registered yet, with their weights.
    QStringList _files;
};

}  // namespace kinlo
