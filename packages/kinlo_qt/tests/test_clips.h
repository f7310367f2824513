#pragma once

#include <QProcess>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <stdexcept>
#include <string>

namespace kinlo {

// A short H.264 clip (320x240, 24 frames a second) made once per process with ffmpeg, with or
// without an AAC audio track; the demo videos have none, and the sanitizer build has no demo media.
inline std::string makeClip(bool withSound) {
    static QTemporaryDir dir;
    const QString out = dir.filePath(withSound ? "with_sound.mp4" : "silent.mp4");
    if (QFile::exists(out)) return out.toStdString();
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (ffmpeg.isEmpty()) throw std::runtime_error("ffmpeg is needed to make a test clip");
    QStringList args{"-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=24"};
    if (withSound) args << "-f" << "lavfi" << "-i" << "sine=frequency=440:sample_rate=44100";
    args << "-t" << "3" << "-c:v" << "libx264" << "-preset" << "veryfast" << "-pix_fmt" << "yuv420p" << "-g" << "24";
    if (withSound) {
        args << "-c:a" << "aac" << "-b:a" << "64k";
    } else {
        args << "-an";
    }
    const QString part = out + ".part.mp4";
    args << "-movflags" << "+faststart" << part;
    QProcess process;
    process.start(ffmpeg, args);
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw std::runtime_error("ffmpeg could not make the clip: " + process.readAllStandardError().toStdString());
    }
    if (!QFile::rename(part, out)) throw std::runtime_error("could not move the clip into place");
    return out.toStdString();
}

}  // namespace kinlo
