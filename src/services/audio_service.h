#pragma once

#include "records/audiobook.h"
#include "app/book.h"
#include "records/chapter.h"
#include "app/chapter_list_model.h"
#include "records/playback_progress.h"
#include "services/audio_engine.h"

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>
#include <optional>
#include <tuple>

class Preferences;
class RecordStore;
class QJSEngine;
class QQmlEngine;

namespace playback {
inline constexpr const char* volumeKey = "playback_volume";
inline constexpr const char* volumeBoostKey = "volume_boost";
inline constexpr const char* progressKeyPrefix = "progress_";

// The boost raises the amplitude by half, also above the source's own level; a volume is an
// amplitude factor within 0..maxVolume.
inline constexpr double boostFactor = 1.5;
inline constexpr double maxVolume = boostFactor;

// The volume given to the engine: `volume`, raised by half when the boost is on, kept within
// 0..maxVolume.
double boostedVolume(double volume, bool boost);
// The same rule over the stored settings (1.0 and no boost when absent).
double storedEffectiveVolume(const Preferences& preferences);

// The engine address of a chapter path. A path is local when it begins with "file://" or "/", or is
// a drive path ("C:\..."); a "file://" path is taken as it is and other local paths become file URIs.
// Anything else is a network address, taken unchanged.
QUrl sourceAddress(const QString& path);
} // namespace playback

// The one playback service: the book being played, its chapters and the loaded chapter, the transport
// operations, automatic advance at the end of a chapter, and the book's saved position: looked at every
// few seconds while a chapter of it is loaded, and on pause, chapter change and shutdown, and written
// to the database only when it changed.
class AudioPlayerService : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Playback)
    QML_SINGLETON
    Q_PROPERTY(bool hasBook READ hasBook NOTIFY currentBookChanged)
    Q_PROPERTY(Book currentBook READ currentBookHandle NOTIFY currentBookChanged)
    Q_PROPERTY(ChapterListModel* chapters READ chapterModel CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(QString currentChapterTitle READ currentChapterTitle NOTIFY currentIndexChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(qint64 position READ positionMs NOTIFY positionChanged)
    Q_PROPERTY(qint64 duration READ durationMs NOTIFY durationChanged)
    Q_PROPERTY(double speed READ speed NOTIFY speedChanged)

public:
    using Position = AudioEngine::Position;

    // `saveInterval` is the period of the progress saver.
    AudioPlayerService(std::unique_ptr<AudioEngine> engine, Preferences& preferences, RecordStore& records,
                       std::chrono::milliseconds saveInterval = std::chrono::seconds(5));
    ~AudioPlayerService() override;

    static AudioPlayerService* create(QQmlEngine*, QJSEngine*);

    // Applies the stored volume and subscribes to the engine's completion events for automatic advance.
    void init();

    // Makes `book` the current book with `chapters`, loads the chapter at `startIndex` (clamped into the
    // list) at `startPosition`, and starts the progress saver once it is loaded. Does not start playback.
    QCoro::Task<> loadBook(AudiobookPtr book, ChapterList chapters, qint64 startIndex,
                           std::optional<Position> startPosition = std::nullopt);
    // Loads the chapter at `index` into the engine; an index outside the list does nothing.
    QCoro::Task<> _loadChapter(qint64 index, std::optional<Position> startPosition = std::nullopt);
    // The next chapter, played; nothing at the last chapter.
    QCoro::Task<> _playNext();

    // The transport operations that wait for the engine. QML sees them returning a QCoro::QmlTask (which
    // every task converts into), so a screen can chain `.then()` on them.
#ifdef Q_MOC_RUN
    Q_INVOKABLE QCoro::QmlTask play();
    Q_INVOKABLE QCoro::QmlTask togglePlayPause();
    Q_INVOKABLE QCoro::QmlTask playChapter(int index);
    Q_INVOKABLE QCoro::QmlTask playPrevious();
#else
    // Completes as soon as playback has started.
    QCoro::Task<> play();
    QCoro::Task<> togglePlayPause();
    QCoro::Task<> playChapter(int index);
    // Back to the start of the chapter after its first 3 seconds, otherwise the previous chapter.
    QCoro::Task<> playPrevious();
#endif
    Q_INVOKABLE QCoro::QmlTask playNext()
    {
        return _playNext();
    }

    Q_INVOKABLE void pause();
    void seek(Position position);
    Q_INVOKABLE void seek(qint64 positionMs)
    {
        seek(std::chrono::milliseconds(positionMs));
    }
    // A jump by `seconds` from the live position; never before the start.
    Q_INVOKABLE void seekRelative(int seconds);
    Q_INVOKABLE void setSpeed(double speed);
    // An amplitude factor, clamped to 0..playback::maxVolume, applied at once and to every chapter
    // loaded later.
    Q_INVOKABLE void setVolume(double volume);

    // The saved record of a book; none when nothing is stored. Throws Failure when the stored text is
    // not a valid record.
    QCoro::Task<std::optional<PlaybackProgress>> loadSavedProgress(QString bookId) const;

    // Stops the saver, saves the position of the loaded chapter once more (the write lands before the
    // database closes) and releases the engine.
    void dispose();

    const AudiobookPtr& currentBook() const
    {
        return m_currentBook;
    }
    Book currentBookHandle() const
    {
        return Book(m_currentBook);
    }
    bool hasBook() const
    {
        return bool(m_currentBook);
    }
    const ChapterList& chapters() const
    {
        return m_chapters;
    }
    ChapterListModel* chapterModel() const
    {
        return m_chapterModel;
    }
    int currentIndex() const
    {
        return int(m_currentIndex);
    }
    std::optional<Chapter> currentChapter() const;
    QString currentChapterTitle() const;
    double currentVolume() const
    {
        return m_currentVolume;
    }

    bool playing() const;
    Position position() const;
    qint64 positionMs() const;
    qint64 durationMs() const; // -1 while unknown
    double speed() const;

    // Whether the progress saver runs.
    bool isSaving() const
    {
        return m_progressTimer.isActive();
    }

signals:
    void currentBookChanged();
    void currentIndexChanged();
    void playingChanged();
    void positionChanged();
    void durationChanged();
    void speedChanged();

private:
    void _startProgressSaver();
    void _saveProgress();
    void setCurrentIndex(qint64 index);

    std::unique_ptr<AudioEngine> m_player;
    Preferences& m_preferences;
    RecordStore& m_records;
    AudiobookPtr m_currentBook;
    ChapterList m_chapters;
    ChapterListModel* m_chapterModel;
    qint64 m_currentIndex = 0;
    QTimer m_progressTimer;
    double m_currentVolume = 1.0;
    // Whether the engine holds the chapter at m_currentIndex of m_currentBook; only then does a save
    // describe the current book.
    bool m_chapterLoaded = false;
    // Counts chapter loads, so a load that another one overtook leaves the state alone.
    quint64 m_loadGeneration = 0;
    bool m_disposed = false;
    // What the last save wrote (book id, chapter index, position in ms); a save that would write the
    // same writes nothing.
    std::optional<std::tuple<QString, qint64, qint64>> m_lastSaved;
};
