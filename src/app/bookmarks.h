// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/bookmark_list_model.h"
#include "services/lifetime.h"
#include "services/record_store.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class AudioPlayerService;
class BookLookups;
class DownloadService;
class Notices;
class Player;
class QJSEngine;
class QQmlEngine;

// The bookmarks as text, one line per bookmark in the order given: the chapter's title, the time in
// the chapter and the note, if any, with its line breaks turned into spaces.
QString bookmarksText(const QList<StoredBookmark>& marks);

// The user's bookmarks: places in books, each with an optional note. They are made in the player, at
// the current chapter and position, listed for the current book and for every book, and they take
// the player back to their place, loading their book when another one is playing. A book's bookmarks
// can be written to a text file. Every write goes to the database; a failure becomes a notice.
class Bookmarks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Every bookmark, book by book (the book with the newest bookmark first), each book's in the
    // order of their places in it.
    Q_PROPERTY(BookmarkListModel* all READ all CONSTANT)
    // The current book's bookmarks, in the order of their places in it.
    Q_PROPERTY(BookmarkListModel* current READ current CONSTANT)

public:
    // Exported files are suggested in `exportFolder`.
    Bookmarks(RecordStore& records, AudioPlayerService& playback, Player& player, BookLookups& lookups,
              DownloadService& downloads, Notices& notices, QString exportFolder, QObject* parent = nullptr);

    static Bookmarks* create(QQmlEngine* engine, QJSEngine*);

    BookmarkListModel* all() { return &m_all; }
    BookmarkListModel* current() { return &m_current; }

    // Reads the stored bookmarks. A failure is logged; the lists stay as they are.
    QCoro::Task<> load();
    // Marks the current book at `positionMs` of its chapter at `chapterIndex`.
    QCoro::Task<> addToCurrent(int chapterIndex, qint64 positionMs, QString note);
    // Takes the player to the bookmark's place: a seek within the current chapter, the chapter loaded
    // there within the current book, else the bookmark's book loaded and played from there.
    QCoro::Task<> goTo(qint64 id);
    // Writes the book's bookmarks to the file at `path`, replacing it whole or not at all.
    QCoro::Task<> exportBook(QString bookId, QString path);

    Q_INVOKABLE void add(int chapterIndex, double positionMs, const QString& note);
    Q_INVOKABLE void setNote(int id, const QString& note);
    Q_INVOKABLE void remove(int id);
    // goTo, then `opened` once the player is there.
    Q_INVOKABLE void open(int id);
    // exportBook to a local file, then `exported`.
    Q_INVOKABLE void exportTo(const QString& bookId, const QUrl& file);
    // Where the export of a book is first offered: a file named after the book in the export folder,
    // which is made when missing (a new account may have no Documents folder yet), so that the file
    // dialog opens in it rather than wherever it falls back to.
    Q_INVOKABLE QUrl exportSuggestion(const QString& bookId) const;

signals:
    // The player is at the place of a bookmark that `open` was given.
    void opened();
    // The bookmarks of a book were written to the file named `fileName`.
    void exported(const QString& fileName);

private:
    const BookmarkEntry* find(qint64 id) const;
    // goTo and exportBook, each followed by its signal.
    QCoro::Task<> goToAndTell(qint64 id);
    QCoro::Task<> exportAndTell(QString bookId, QString path);
    void deleteStored(qint64 id);
    void rebuild();

    Lifetime m_lifetime = makeLifetime();
    RecordStore& m_records;
    AudioPlayerService& m_playback;
    Player& m_player;
    BookLookups& m_lookups;
    DownloadService& m_downloads;
    Notices& m_notices;
    QString m_exportFolder;
    QList<BookmarkEntry> m_entries; // in the order they were made
    BookmarkListModel m_all;
    BookmarkListModel m_current;
};
