// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/book.h"
#include "app/book_list_model.h"
#include "records/audiobook.h"
#include "records/chapter.h"
#include "records/playback_progress.h"
#include "services/lifetime.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

class AudioPlayerService;
class Notices;
class QJSEngine;
class QQmlEngine;
class RecordStore;

// The books the user listens to: how far each one is, which are finished, and the list of books
// started and not finished, the most recently played first. At start it puts the last book played
// back in the player, paused where it was.
class Listening : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(BookListModel* inProgress READ inProgress CONSTANT)

public:
    Listening(RecordStore& records, AudioPlayerService& playback, Notices& notices,
              QObject* parent = nullptr);

    static Listening* create(QQmlEngine* engine, QJSEngine*);

    // Reads the books listened to, then puts the last one back in the player unless a book was loaded
    // meanwhile. A failure is logged; the lists stay empty.
    QCoro::Task<> load();

    BookListModel* inProgress() { return &m_inProgress; }

    // Started: a position past the very start is saved.
    bool started(const QString& bookId) const;
    bool finished(const QString& bookId) const;
    // How far into the book, 0..1 (1 when finished).
    double fraction(const QString& bookId) const;
    // How many chapters from the start are behind the saved position (all when finished).
    int listenedChapters(const QString& bookId) const;
    // The saved position of the book: its file and the place in it; none before it was played.
    std::optional<PlaybackProgress> progress(const QString& bookId) const;

    Q_INVOKABLE void markFinished(const Book& book);
    // Clears the book's position and finished mark; a book in the player goes back to its start.
    Q_INVOKABLE void markNotStarted(const Book& book);
    // Clears the book's position and finished mark, leaving the player alone.
    void forget(const AudiobookPtr& book);

signals:
    // The progress or finished mark of a book changed.
    void statusChanged(const QString& bookId);

private:
    struct Entry {
        AudiobookPtr book;
        ChapterList chapters;
        std::optional<PlaybackProgress> progress;
        bool finished = false;
        qint64 playedAt = 0;
    };

    void followCurrentBook();
    void noteProgress(const PlaybackProgress& progress);
    void noteFinished(const QString& bookId);
    void changed(const QString& bookId);
    void rebuildInProgress();
    bool isStarted(const Entry& entry) const;

    Lifetime m_lifetime = makeLifetime();
    RecordStore& m_records;
    AudioPlayerService& m_playback;
    Notices& m_notices;
    bool m_saveFailureTold = false;
    QHash<QString, Entry> m_entries;
    BookListModel m_inProgress;
};

// QML: BookProgress { bookId: "…" } — how far the user is in a book; follows every change.
class BookProgress : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString bookId READ bookId WRITE setBookId NOTIFY bookIdChanged)
    Q_PROPERTY(bool started READ started NOTIFY progressChanged)
    Q_PROPERTY(bool finished READ finished NOTIFY progressChanged)
    Q_PROPERTY(double fraction READ fraction NOTIFY progressChanged)
    Q_PROPERTY(int listenedChapters READ listenedChapters NOTIFY progressChanged)
    // "Escuchado el 45 %", "Terminado"; empty when not started.
    Q_PROPERTY(QString label READ label NOTIFY progressChanged)

public:
    using QObject::QObject;

    QString bookId() const { return m_bookId; }
    void setBookId(const QString& bookId);
    bool started() const { return m_listening && m_listening->started(m_bookId); }
    bool finished() const { return m_listening && m_listening->finished(m_bookId); }
    double fraction() const { return m_listening ? m_listening->fraction(m_bookId) : 0.0; }
    int listenedChapters() const { return m_listening ? m_listening->listenedChapters(m_bookId) : 0; }
    QString label() const;

    void classBegin() override {}
    void componentComplete() override;

signals:
    void bookIdChanged();
    void progressChanged();

private:
    QString m_bookId;
    Listening* m_listening = nullptr;
};
