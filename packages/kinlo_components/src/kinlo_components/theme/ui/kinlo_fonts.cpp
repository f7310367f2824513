#include "kinlo_components/theme/ui/kinlo_fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QRegularExpression>

namespace kinlo {

namespace {

// Bold text of a control's own (a selected answer) and the error screen's title: weights views set
// without the theme.
const std::set<int> kViewWeights{700, 800};

// The weight in a file's name; 0 when it has none.
int weightOfFile(const QString& file) {
    static const QRegularExpression named(QStringLiteral("^Montserrat_(\\d{3})"));
    const auto match = named.match(file);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

}  // namespace

KinloFonts::KinloFonts(const QString& dir, QList<int>* ids)
    : _dir(dir), _ids(ids), _files(QDir(dir).entryList({QStringLiteral("Montserrat_*.ttf")}, QDir::Files, QDir::Name)) {}

int KinloFonts::ensure(const std::set<int>& weights) {
    std::set<int> wanted = weights;
    wanted.insert(kViewWeights.begin(), kViewWeights.end());
    return load(&wanted);
}

int KinloFonts::loadRest() { return load(nullptr); }

int KinloFonts::load(const std::set<int>* weights) {
    const QDir folder(_dir);
    int loaded = 0;
    for (auto it = _files.begin(); it != _files.end();) {
        // A file whose name carries no weight is loaded with the rest.
        if (weights != nullptr && !weights->count(weightOfFile(*it))) {
            ++it;
            continue;
        }
        const int id = QFontDatabase::addApplicationFont(folder.absoluteFilePath(*it));
        it = _files.erase(it);
        if (id < 0) continue;
        ++loaded;
        if (_ids != nullptr) _ids->append(id);
    }
    return loaded;
}

std::set<int> KinloFonts::weightsOf(const TextTheme& theme) {
    std::set<int> weights;
    for (const auto& role : kTextRoles) weights.insert((theme.*role.member).weight);
    return weights;
}

}  // namespace kinlo
