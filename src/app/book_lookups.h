// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/book.h"
#include "app/chapter_list_model.h"
#include "app/lookup.h"
#include "records/audiobook.h"
#include "records/chapter.h"
#include "services/inner_chapters.h"
#include "services/lifetime.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

struct ArchiveItem;
class ArchiveApi;
class DatabaseService;
class DownloadService;
class AudioPlayerService;
class LibrivoxApi;
class Listening;
class LocalLibraryService;
class RecordStore;

// A book's files and the chapters its page lists from them.
struct ShownChapters {
    ChapterList files;
    InnerChapters inner;
};

// What the detail screen looks up per book, by book id: its chapters, the record completed from the
// Internet Archive, and whether it is a favourite. Each Internet Archive item is read once for all of
// them. Values are held while the app runs; failures are not, so asking again retries.
class BookLookups {
public:
    BookLookups(LibrivoxApi& librivox, ArchiveApi& archive, LocalLibraryService& library,
                DownloadService& downloads, DatabaseService& database, RecordStore& records);

    // A device book's chapters come from the stored scan; another book known only on this device has
    // none; an Internet Archive item's audio files come first, LibriVox's sections otherwise. When the
    // catalogues fail, a downloaded book's chapter list kept at download time stands in.
    std::shared_ptr<LookupOutcome<ChapterList>> chapters(const AudiobookPtr& book);
    QCoro::Task<ChapterList> waitForChapters(AudiobookPtr book);
    // The chapters as the book's page lists them, the same as the player: a file that carries chapter
    // marks (an .m4b's, an MP3's chapter frames, a cue sheet's beside it) is one chapter per mark.
    // The marks are read from the book's files on this computer, off the UI thread, or else are those
    // kept since the book was last played.
    std::shared_ptr<LookupOutcome<ShownChapters>> shownChapters(const AudiobookPtr& book);
    // The book with a cover and total time from its Internet Archive item; the very same record when it
    // has no identifier or already has a cover.
    std::shared_ptr<LookupOutcome<AudiobookPtr>> enriched(const AudiobookPtr& book);
    std::shared_ptr<LookupOutcome<bool>> isFavorite(const QString& bookId);
    // Reads the favourite flag afresh, after a toggle.
    void refreshFavorite(const QString& bookId);
    // Reads afresh the chapters already looked up of these device books, after a scan replaced them.
    void refreshDeviceChapters(const QList<AudiobookPtr>& books);

private:
    QCoro::Task<std::optional<ArchiveItem>> archiveItem(QString identifier);
    QCoro::Task<ChapterList> lookUpChapters(AudiobookPtr book);
    QCoro::Task<ShownChapters> lookUpShown(AudiobookPtr book);
    QCoro::Task<AudiobookPtr> lookUpEnriched(AudiobookPtr book);
    Lookup<QString, bool>::Compute favoriteOf(const QString& bookId);

    LibrivoxApi& m_librivox;
    ArchiveApi& m_archive;
    LocalLibraryService& m_library;
    DownloadService& m_downloads;
    DatabaseService& m_database;
    RecordStore& m_records;
    Lookup<QString, std::optional<ArchiveItem>> m_archiveItems;
    Lookup<QString, ChapterList> m_chapters;
    Lookup<QString, ShownChapters> m_shown;
    Lookup<QString, AudiobookPtr> m_enriched;
    Lookup<QString, bool> m_favorites;
    // Last, so that it expires first: a lookup resumed while the others are torn down stops there.
    Lifetime m_lifetime = makeLifetime();
};

// What the QML lookup elements share: one outcome, followed until it settles, and read again when it
// is replaced or retried. The lookups come from the app the engine runs.
class LookupElement : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool loading READ loading NOTIFY outcomeChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY outcomeChanged)
    // The failure in Spanish, for the screen.
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY outcomeChanged)

public:
    using QObject::QObject;

    bool loading() const { return m_outcome && m_outcome->isPending(); }
    bool failed() const { return m_outcome && m_outcome->status() == LookupOutcomeBase::Status::Failed; }
    QString failureMessage() const { return m_outcome ? m_outcome->failureMessage() : QString(); }

    // Asks again after a failure.
    Q_INVOKABLE void retry() { follow(); }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void outcomeChanged();

protected:
    // The current outcome for the element's argument, or null when it has none.
    virtual std::shared_ptr<LookupOutcomeBase> readOutcome(BookLookups& lookups) = 0;
    // Takes the value of a settled outcome (or clears it when there is none).
    virtual void takeValue() = 0;
    // Follows the outcome for the current argument.
    void follow();
    const std::shared_ptr<LookupOutcomeBase>& outcome() const { return m_outcome; }

private:
    BookLookups* m_lookups = nullptr;
    std::shared_ptr<LookupOutcomeBase> m_outcome;
    QMetaObject::Connection m_finished;
    QMetaObject::Connection m_superseded;
};

// QML: BookChapters { book: someBook } — the book's chapters as its page lists them, as a list
// model, with the one playing and how many were listened to.
class BookChapters : public LookupElement {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Book book READ book WRITE setBook NOTIFY bookChanged)
    Q_PROPERTY(ChapterListModel* chapters READ chapters CONSTANT)
    // The row of the chapter playing when the player holds this book; -1 otherwise.
    Q_PROPERTY(int playingIndex READ playingIndex NOTIFY playingIndexChanged)
    // How many chapters from the start are behind the saved position (all when finished).
    Q_PROPERTY(int listenedCount READ listenedCount NOTIFY listenedCountChanged)
    // A device book's length, "3 capítulos", once its chapters are known; empty for other books.
    Q_PROPERTY(QString countText READ countText NOTIFY outcomeChanged)

public:
    explicit BookChapters(QObject* parent = nullptr);

    Book book() const { return m_book; }
    void setBook(const Book& book);
    ChapterListModel* chapters() { return &m_chapters; }
    int playingIndex() const { return m_playingIndex; }
    int listenedCount() const { return m_listenedCount; }
    QString countText() const;

    void componentComplete() override;

signals:
    void bookChanged();
    void playingIndexChanged();
    void listenedCountChanged();

protected:
    std::shared_ptr<LookupOutcomeBase> readOutcome(BookLookups& lookups) override;
    void takeValue() override;

private:
    void updatePlaying();
    void updateListened();

    Book m_book;
    ChapterListModel m_chapters;
    AudioPlayerService* m_playback = nullptr;
    Listening* m_listening = nullptr;
    int m_playingIndex = -1;
    int m_listenedCount = 0;
};

// QML: EnrichedBook { book: someBook } — the completed record, an invalid book until it is known.
class EnrichedBook : public LookupElement {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Book book READ book WRITE setBook NOTIFY bookChanged)
    Q_PROPERTY(Book result READ result NOTIFY outcomeChanged)

public:
    using LookupElement::LookupElement;

    Book book() const { return m_book; }
    void setBook(const Book& book);
    Book result() const { return m_result; }

signals:
    void bookChanged();

protected:
    std::shared_ptr<LookupOutcomeBase> readOutcome(BookLookups& lookups) override;
    void takeValue() override;

private:
    Book m_book;
    Book m_result;
};

// QML: IsFavorite { bookId: "…" } — whether the book is a favourite; follows every toggle.
class IsFavorite : public LookupElement {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString bookId READ bookId WRITE setBookId NOTIFY bookIdChanged)
    Q_PROPERTY(bool value READ value NOTIFY outcomeChanged)

public:
    using LookupElement::LookupElement;

    QString bookId() const { return m_bookId; }
    void setBookId(const QString& bookId);
    bool value() const { return m_value; }

signals:
    void bookIdChanged();

protected:
    std::shared_ptr<LookupOutcomeBase> readOutcome(BookLookups& lookups) override;
    void takeValue() override;

private:
    QString m_bookId;
    bool m_hasId = false;
    bool m_value = false;
};
