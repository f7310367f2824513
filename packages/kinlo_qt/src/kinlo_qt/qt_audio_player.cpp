#include "kinlo_qt/qt_audio_player.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QMetaObject>
#include <QObject>

namespace kinlo {

namespace {
int liveAudioPlayers = 0;
}  // namespace

int QtAudioPlayer::liveMediaPlayers() { return liveAudioPlayers; }

QUrl bundledAssetUrl(const std::string& path) { return QUrl(QStringLiteral("qrc:/kinlo/") + QString::fromStdString(path)); }

QtAudioPlayer::QtAudioPlayer(AssetUrl assetUrl) : _assetUrl(std::move(assetUrl)), _context(std::make_unique<QObject>()) {
    ++liveAudioPlayers;
    QObject::connect(_context.get(), &QObject::destroyed, [] { --liveAudioPlayers; });
}

void QtAudioPlayer::ensurePlayer() {
    if (_player != nullptr) return;
    // Made at the first sound, not with the screen: the output and the player hold up its build.
    _output = new QAudioOutput(_context.get());
    createPlayer();
}

void QtAudioPlayer::createPlayer() {
    _player = new QMediaPlayer(_context.get());
    _player->setAudioOutput(_output);
    QObject::connect(_player, &QMediaPlayer::mediaStatusChanged, _context.get(),
                     [this](QMediaPlayer::MediaStatus status) { onStatus(status); });
    QObject::connect(_player, &QMediaPlayer::errorOccurred, _context.get(), [this](QMediaPlayer::Error, const QString& message) {
        post(Event::failed, message.isEmpty() ? "the sound cannot be played" : message.toStdString());
    });
}

QtAudioPlayer::~QtAudioPlayer() { dispose(); }

void QtAudioPlayer::load(AudioSource source) {
    if (_disposed) return;
    ensurePlayer();
    ++_generation;
    _wantsPlaying = false;
    _ended = false;
    // A failed pipeline may still report (its error status after its error signal) once the next
    // source is set, which would be taken for the next sound's failure: that one plays on a new player.
    if (_failed) {
        _failed = false;
        QObject::disconnect(_player, nullptr, _context.get(), nullptr);
        _player->setAudioOutput(nullptr);
        _player->deleteLater();
        createPlayer();
    }
    const QUrl url = source.kind == AudioSource::Kind::asset ? _assetUrl(source.location)
                                                            : QUrl(QString::fromStdString(source.location), QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty() || url.isRelative()) {
        _player->setSource(QUrl());
        post(Event::failed, "not a playable location: " + source.location);
        return;
    }
    _player->setSource(url);
}

void QtAudioPlayer::play() {
    if (_disposed) return;
    _wantsPlaying = true;
    // Nothing loaded yet: the first load comes with its player.
    if (_player == nullptr) return;
    // After its end the player is stopped at the end: play from the start again.
    if (_ended) {
        _ended = false;
        _player->setPosition(0);
    }
    _player->play();
}

void QtAudioPlayer::pause() {
    if (_disposed) return;
    _wantsPlaying = false;
    if (_player == nullptr) return;
    // Also while still opening, or it would start once open.
    if (!_player->source().isEmpty() && _player->playbackState() != QMediaPlayer::StoppedState) _player->pause();
}

void QtAudioPlayer::seekToStart() {
    if (_disposed) return;
    _ended = false;
    if (_player == nullptr) return;
    _player->setPosition(0);
    if (_wantsPlaying) _player->play();
}

QUrl QtAudioPlayer::sourceUrl() const { return _disposed || _player == nullptr ? QUrl() : _player->source(); }

void QtAudioPlayer::onStatus(int status) {
    switch (static_cast<QMediaPlayer::MediaStatus>(status)) {
    case QMediaPlayer::EndOfMedia:
        _ended = true;
        _wantsPlaying = false;
        post(Event::ended, {});
        break;
    case QMediaPlayer::InvalidMedia:
        post(Event::failed, _player->errorString().isEmpty() ? "the sound cannot be played"
                                                             : _player->errorString().toStdString());
        break;
    default:
        break;
    }
}

void QtAudioPlayer::post(Event event, std::string error) {
    const std::uint64_t generation = _generation;
    const std::weak_ptr<bool> alive = _alive;
    // Queued on the context: gone with it, and never inside the call (setSource reports some
    // failures synchronously).
    QMetaObject::invokeMethod(
        _context.get(),
        [this, alive, generation, event, error = std::move(error)] {
            if (alive.expired() || _disposed || generation != _generation || !_onEvent) return;
            // A failed player has said so once; its late reports are not news.
            if (event == Event::failed && _failed) return;
            // One answer per load: an error status and an error signal come for one failure.
            ++_generation;
            if (event == Event::failed) _failed = true;
            _onEvent(event, error);
        },
        Qt::QueuedConnection);
}

void QtAudioPlayer::dispose() {
    if (_disposed) return;
    _disposed = true;
    _wantsPlaying = false;
    _onEvent = nullptr;
    if (_player != nullptr) QObject::disconnect(_player, nullptr, _context.get(), nullptr);
    // Dispose may run inside one of the player's signals: the objects go in a later turn, silent.
    // No stop(): while the media prerolls it waits for the pipeline on this thread.
    if (_output != nullptr) _output->setMuted(true);
    _context.release()->deleteLater();
    _player = nullptr;
    _output = nullptr;
}

}  // namespace kinlo
