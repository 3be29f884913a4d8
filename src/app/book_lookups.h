#pragma once

#include "records/audiobook.h"
#include "app/book.h"
#include "records/chapter.h"
#include "app/chapter_list_model.h"
#include "app/lookup.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

struct ArchiveItem;
class DatabaseService;
class DownloadService;
class LibrivoxApi;
class LocalLibraryService;

// The Internet Archive items, read once per identifier and shared by the lookups below.
using ArchiveItems = Lookup<QString, std::optional<ArchiveItem>>;

// Where a book's chapters can come from. The scanner and the download records are reached through
// getters, so they are only created for the books that need them.
struct ChapterSources {
    LibrivoxApi& librivox;
    ArchiveItems& archiveItems;
    std::function<LocalLibraryService&()> scanner;
    std::function<DownloadService&()> downloads;
};

// A book's chapters: a device book's from the stored scan, none for another book known only on this
// device, the Internet Archive item's audio files when there are any, LibriVox's sections otherwise.
// When the catalogues fail, a downloaded book's chapter list kept at download time stands in.
QCoro::Task<ChapterList> lookUpBookChapters(AudiobookPtr book, ChapterSources sources);
// The book completed with a cover and total time from the Internet Archive; the very same record when
// it has no identifier or already has a cover.
QCoro::Task<AudiobookPtr> lookUpEnrichedBook(AudiobookPtr book, ArchiveItems& archive);

// What QML elements share: one lookup outcome, followed until it settles, and read again when a
// recompute replaces it.
class LookupElement : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY outcomeChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY outcomeChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY outcomeChanged)

public:
    using QObject::QObject;

    bool loading() const { return m_outcome && m_outcome->isPending(); }
    bool failed() const { return m_outcome && m_outcome->status() == LookupOutcomeBase::Status::Failed; }
    QString errorText() const { return m_outcome ? m_outcome->errorText() : QString(); }

signals:
    void outcomeChanged();

protected:
    // The current outcome for the element's argument, or null when it has none.
    virtual std::shared_ptr<LookupOutcomeBase> readOutcome() = 0;
    // Takes the value of a settled outcome (or clears it when there is none).
    virtual void takeValue() = 0;
    // Follows the outcome for the current argument.
    void follow();
    const std::shared_ptr<LookupOutcomeBase>& outcome() const { return m_outcome; }

private:
    std::shared_ptr<LookupOutcomeBase> m_outcome;
    QMetaObject::Connection m_finished;
    QMetaObject::Connection m_superseded;
};

// QML: BookChapters { book: someBook } — the book's chapters as a list model.
class BookChapters : public LookupElement {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Book book READ book WRITE setBook NOTIFY bookChanged)
    Q_PROPERTY(ChapterListModel* chapters READ chapters CONSTANT)

public:
    explicit BookChapters(QObject* parent = nullptr);

    Book book() const { return m_book; }
    void setBook(const Book& book);
    ChapterListModel* chapters() { return &m_chapters; }

signals:
    void bookChanged();

protected:
    std::shared_ptr<LookupOutcomeBase> readOutcome() override;
    void takeValue() override;

private:
    Book m_book;
    ChapterListModel m_chapters;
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
    std::shared_ptr<LookupOutcomeBase> readOutcome() override;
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
    std::shared_ptr<LookupOutcomeBase> readOutcome() override;
    void takeValue() override;

private:
    QString m_bookId;
    bool m_hasId = false;
    bool m_value = false;
};
