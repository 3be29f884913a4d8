// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/mpris.h"

#include "app/player.h"
#include "app/settings_notifier.h"
#include "services/audio_service.h"
#include "services/cover_cache.h"
#include "services/logging.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusMessage>
#include <QDir>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace {

constexpr char objectPath[] = "/org/mpris/MediaPlayer2";
constexpr char playerInterface[] = "org.mpris.MediaPlayer2.Player";
// A position further than this from where steady playback would have taken it has jumped.
constexpr qint64 jumpToleranceMs = 1500;

qint64 toUs(qint64 ms)
{
    return ms * 1000;
}

} // namespace

Mpris::Mpris(QDBusConnection bus, Player& player, AudioPlayerService& playback, SettingsNotifier& settings,
             CoverCache& covers, WindowActions window, std::function<void(const QStringList&)> open,
             QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_player(player)
    , m_playback(playback)
    , m_settings(settings)
    , m_covers(covers)
    , m_window(std::move(window))
    , m_open(std::move(open))
{
    new MprisRoot(this);
    auto* adaptor = new MprisPlayer(this);
    connect(this, &Mpris::seeked, adaptor, &MprisPlayer::Seeked);
    if (!m_bus.registerObject(QString::fromLatin1(objectPath), this)) {
        qCWarning(lcDesktop) << "MPRIS: the object path is taken on this bus";
        return;
    }
    const QString name = QStringLiteral("org.mpris.MediaPlayer2.quillora");
    for (const QString& candidate :
         {name, name + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid())}) {
        if (m_bus.registerService(candidate)) {
            m_serviceName = candidate;
            break;
        }
    }
    if (m_serviceName.isEmpty())
        qCWarning(lcDesktop).noquote() << "MPRIS: no bus name could be taken:" << m_bus.lastError().message();

    for (auto signal : {&Player::currentBookChanged, &Player::currentIndexChanged, &Player::playingChanged,
                        &Player::durationChanged, &Player::speedChanged})
        connect(&m_player, signal, this, &Mpris::scheduleAnnounce);
    connect(&m_settings, &SettingsNotifier::stateChanged, this, &Mpris::scheduleAnnounce);
    connect(&m_player, &Player::positionChanged, this, &Mpris::watchPosition);
    m_announced = playerProperties();
    m_sinceLastPosition.start();
}

Mpris::~Mpris()
{
    if (!m_serviceName.isEmpty())
        m_bus.unregisterService(m_serviceName);
    m_bus.unregisterObject(QString::fromLatin1(objectPath));
}

QString Mpris::playbackStatus() const
{
    if (!m_player.hasBook())
        return QStringLiteral("Stopped");
    return m_player.playing() ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

bool Mpris::hasBook() const
{
    return m_player.hasBook();
}

bool Mpris::canGoNext() const
{
    return hasBook() && m_player.currentIndex() < m_playback.chapters().size() - 1;
}

bool Mpris::canSeek() const
{
    return hasBook() && m_player.duration() > 0;
}

qint64 Mpris::positionUs() const
{
    return hasBook() ? toUs(m_player.position()) : 0;
}

QDBusObjectPath Mpris::trackId() const
{
    if (!hasBook())
        return QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    // Book ids hold characters a path may not: the path names the book by a hash of its id.
    const QByteArray book =
        QCryptographicHash::hash(m_player.currentBook().id().toUtf8(), QCryptographicHash::Md5).toHex();
    return QDBusObjectPath(QStringLiteral("/org/quillora/Quillora/book_%1/chapter_%2")
                               .arg(QString::fromLatin1(book))
                               .arg(m_player.currentIndex()));
}

QVariantMap Mpris::metadata() const
{
    QVariantMap data;
    if (!hasBook())
        return data;
    const Book book = m_player.currentBook();
    data.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId()));
    data.insert(QStringLiteral("xesam:title"), m_player.currentChapterTitle());
    data.insert(QStringLiteral("xesam:album"), book.title());
    if (book.hasAuthor())
        data.insert(QStringLiteral("xesam:artist"), QStringList{book.author()});
    if (m_player.duration() > 0)
        data.insert(QStringLiteral("mpris:length"), toUs(m_player.duration()));
    const QString art = m_covers.shownCover(book.coverUrl());
    if (!art.isEmpty())
        data.insert(QStringLiteral("mpris:artUrl"), art);
    return data;
}

QVariantMap Mpris::playerProperties() const
{
    return {
        {QStringLiteral("PlaybackStatus"), playbackStatus()},
        {QStringLiteral("Metadata"), metadata()},
        {QStringLiteral("Rate"), m_player.speed()},
        {QStringLiteral("Volume"), volume()},
        {QStringLiteral("CanGoNext"), canGoNext()},
        {QStringLiteral("CanGoPrevious"), hasBook()},
        {QStringLiteral("CanPlay"), hasBook()},
        {QStringLiteral("CanPause"), hasBook()},
        {QStringLiteral("CanSeek"), canSeek()},
    };
}

double Mpris::volume() const
{
    return m_settings.state().volume();
}

void Mpris::setVolume(double volume)
{
    m_settings.setVolume(std::clamp(volume, 0.0, 1.0));
    m_player.setVolume(m_settings.effectiveVolume());
}

void Mpris::scheduleAnnounce()
{
    // Several changes of one step (a new chapter: index, duration, playing) go out as one signal.
    if (m_announcePending)
        return;
    m_announcePending = true;
    QTimer::singleShot(0, this, &Mpris::announceChanges);
}

void Mpris::announceChanges()
{
    m_announcePending = false;
    const QVariantMap now = playerProperties();
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (m_announced.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    m_announced = now;
    if (changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(objectPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << QString::fromLatin1(playerInterface) << changed << QStringList();
    m_bus.send(signal);
}

void Mpris::watchPosition()
{
    const qint64 now = m_player.position();
    const qint64 elapsed = m_sinceLastPosition.restart();
    const qint64 expected = m_lastPositionMs + (m_player.playing() ? qint64(elapsed * m_player.speed()) : 0);
    const bool sameChapter = m_lastIndex == m_player.currentIndex();
    m_lastPositionMs = now;
    m_lastIndex = m_player.currentIndex();
    // A new chapter starts afresh: its metadata says so, not a jump.
    if (sameChapter && std::abs(now - expected) > jumpToleranceMs)
        emit seeked(toUs(now));
}

MprisRoot::MprisRoot(Mpris* mpris)
    : QDBusAbstractAdaptor(mpris)
    , m_mpris(mpris)
{}

QStringList MprisRoot::supportedMimeTypes() const
{
    return {QStringLiteral("audio/mpeg"),     QStringLiteral("audio/mp4"),  QStringLiteral("audio/x-m4b"),
            QStringLiteral("audio/ogg"),      QStringLiteral("audio/flac"), QStringLiteral("audio/x-wav"),
            QStringLiteral("inode/directory")};
}

void MprisRoot::Raise()
{
    if (m_mpris->window().raise)
        m_mpris->window().raise();
}

void MprisRoot::Quit()
{
    if (m_mpris->window().quit)
        m_mpris->window().quit();
}

MprisPlayer::MprisPlayer(Mpris* mpris)
    : QDBusAbstractAdaptor(mpris)
    , m_mpris(mpris)
{}

double MprisPlayer::rate() const
{
    return m_mpris->player().speed();
}

void MprisPlayer::setRate(double rate)
{
    // A rate of 0 asks for a pause; others are kept within the speed control's range.
    if (rate <= 0) {
        Pause();
        return;
    }
    m_mpris->player().setSpeed(std::clamp(rate, Mpris::minimumRate, Mpris::maximumRate));
}

void MprisPlayer::Next()
{
    if (m_mpris->canGoNext())
        m_mpris->player().playNext();
}

void MprisPlayer::Previous()
{
    if (m_mpris->hasBook())
        m_mpris->player().playPrevious();
}

void MprisPlayer::Pause()
{
    m_mpris->player().pause();
}

void MprisPlayer::PlayPause()
{
    if (m_mpris->hasBook())
        m_mpris->player().pauseOrPlay();
}

void MprisPlayer::Stop()
{
    // A book keeps its place: stopping pauses where it is.
    m_mpris->player().pause();
}

void MprisPlayer::Play()
{
    if (m_mpris->hasBook())
        m_mpris->player().play();
}

void MprisPlayer::Seek(qlonglong offset)
{
    if (!m_mpris->canSeek())
        return;
    Player& player = m_mpris->player();
    const qint64 target = player.position() + offset / 1000;
    if (target >= player.duration()) {
        Next();
        return;
    }
    player.seek(std::max<qint64>(target, 0));
}

void MprisPlayer::SetPosition(const QDBusObjectPath& trackId, qlonglong position)
{
    Player& player = m_mpris->player();
    if (!m_mpris->canSeek() || trackId != m_mpris->trackId() || position < 0 ||
        position / 1000 > player.duration())
        return;
    player.seek(position / 1000);
}

void MprisPlayer::OpenUri(const QString& uri)
{
    // Any program on the session bus may ask: only a file of this machine, named by its absolute
    // path, is opened, never one on another host (a network share) or an address of any other kind.
    QUrl url(uri, QUrl::StrictMode);
    const QString host = url.host();
    if (!url.isValid() || !url.isLocalFile() || !(host.isEmpty() || host == QLatin1String("localhost")))
        return;
    url.setHost(QString());
    const QString path = url.toLocalFile();
    if (QDir::isAbsolutePath(path))
        m_mpris->open({path});
}
