// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/desktop.h"
#include "services/audio_service.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class AudioPlayerService;
class CoverCache;
class Player;
class SettingsNotifier;

// The player as MPRIS 2 shows it on a D-Bus connection: the desktop's media keys, its panel and its
// lock screen read the book and chapter playing and drive the transport through it. Every property
// change goes out as PropertiesChanged, every jump of the position as Seeked.
class Mpris : public QObject {
    Q_OBJECT

public:
    static constexpr double minimumRate = playback::minSpeed; // the speed control's range
    static constexpr double maximumRate = playback::maxSpeed;

    // Registers "org.mpris.MediaPlayer2.quillora" on `bus`, or ".instance<pid>" after it when another
    // process holds that name. The cover shown is a plain copy out of the covers the screens fetched;
    // the volume is the user's volume setting, as the settings screen shows it.
    Mpris(QDBusConnection bus, Player& player, AudioPlayerService& playback, SettingsNotifier& settings,
          CoverCache& covers, WindowActions window, std::function<void(const QStringList&)> open,
          QObject* parent = nullptr);
    ~Mpris() override;

    // The bus name taken; empty when none could be.
    QString serviceName() const { return m_serviceName; }

    // What the two interfaces read and do.
    Player& player() { return m_player; }
    AudioPlayerService& playback() { return m_playback; }
    double volume() const;
    // Stores the volume setting and plays at it, as the settings screen does.
    void setVolume(double volume);
    const WindowActions& window() const { return m_window; }
    void open(const QStringList& paths) const { m_open(paths); }
    QString playbackStatus() const;
    QVariantMap metadata() const;
    QDBusObjectPath trackId() const;
    qint64 positionUs() const;
    bool canGoNext() const;
    bool hasBook() const;
    bool canSeek() const;
    // Announces what changed once the current step is over.
    void scheduleAnnounce();

signals:
    void seeked(qint64 positionUs);

private:
    // Compares the published properties with their last values and announces the ones that changed.
    void announceChanges();
    void watchPosition();
    QVariantMap playerProperties() const;

    QDBusConnection m_bus;
    Player& m_player;
    AudioPlayerService& m_playback;
    SettingsNotifier& m_settings;
    CoverCache& m_covers;
    WindowActions m_window;
    std::function<void(const QStringList&)> m_open;
    QString m_serviceName;
    QVariantMap m_announced;
    bool m_announcePending = false;
    // Where the position should be by now unless it jumped: the last one seen and the time since.
    qint64 m_lastPositionMs = 0;
    QElapsedTimer m_sinceLastPosition;
    int m_lastIndex = -1;
};

// org.mpris.MediaPlayer2
class MprisRoot : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

public:
    explicit MprisRoot(Mpris* mpris);

    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Quillora"); }
    QString desktopEntry() const { return QString::fromLatin1(applicationId); }
    QStringList supportedUriSchemes() const { return {QStringLiteral("file")}; }
    QStringList supportedMimeTypes() const;

public slots:
    void Raise();
    void Quit();

private:
    Mpris* m_mpris;
};

// org.mpris.MediaPlayer2.Player
class MprisPlayer : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ minimumRate)
    Q_PROPERTY(double MaximumRate READ maximumRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)

public:
    explicit MprisPlayer(Mpris* mpris);

    QString playbackStatus() const { return m_mpris->playbackStatus(); }
    double rate() const;
    void setRate(double rate);
    double minimumRate() const { return Mpris::minimumRate; }
    double maximumRate() const { return Mpris::maximumRate; }
    QVariantMap metadata() const { return m_mpris->metadata(); }
    double volume() const { return m_mpris->volume(); }
    void setVolume(double volume) { m_mpris->setVolume(volume); }
    qlonglong position() const { return m_mpris->positionUs(); }
    bool canGoNext() const { return m_mpris->canGoNext(); }
    bool canGoPrevious() const { return m_mpris->hasBook(); }
    bool canPlay() const { return m_mpris->hasBook(); }
    bool canPause() const { return m_mpris->hasBook(); }
    bool canSeek() const { return m_mpris->canSeek(); }
    bool canControl() const { return true; }

public slots:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong offset);
    void SetPosition(const QDBusObjectPath& trackId, qlonglong position);
    void OpenUri(const QString& uri);

signals:
    void Seeked(qlonglong Position);

private:
    Mpris* m_mpris;
};
