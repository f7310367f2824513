// Downloads one URL into a file cache folder and exits; the file cache tests kill it midway.
#include <QCoreApplication>
#include <cstdio>

#include "kinlo_qt/qt_file_cache.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER URL\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    kinlo::QtFileCache cache(QString::fromLocal8Bit(argv[1]));
    int code = 1;
    cache.fetchWith(argv[2], [&](std::optional<kinlo::CachedFile> file, std::string error) {
        if (!file) std::fprintf(stderr, "%s\n", error.c_str());
        code = file ? 0 : 1;
        QCoreApplication::quit();
    });
    app.exec();
    return code;
}
