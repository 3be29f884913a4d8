// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "failure_of.h"
#include "records/failure.h"
#include "services/database_service.h"
#include "services/record_store.h"
#include "services/sync_wait.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

AudiobookPtr book(const QString& id, const QString& title = QStringLiteral("Título"))
{
    Audiobook fields;
    fields.id = id;
    fields.title = title;
    return makeAudiobook(std::move(fields));
}

QList<AudiobookPtr> books(const QString& prefix, int count)
{
    QList<AudiobookPtr> list;
    for (int i = 0; i < count; ++i)
        list.append(book(prefix + QString::number(i)));
    return list;
}

QStringList idsOf(const QList<AudiobookPtr>& list)
{
    QStringList ids;
    for (const AudiobookPtr& b : list)
        ids.append(b->id);
    return ids;
}

// A second connection to the file, on the test's thread, to look at and tamper with what the service
// wrote. Each call opens and closes it so that it never holds a lock while the service works.
class Peek {
public:
    explicit Peek(QString path)
        : m_path(std::move(path))
    {}

    QList<QVariantList> rows(const QString& sql) const
    {
        QList<QVariantList> result;
        withConnection([&](QSqlDatabase& db) {
            QSqlQuery query(db);
            if (!query.exec(sql))
                QTest::qFail(qPrintable(query.lastError().text()), __FILE__, __LINE__);
            while (query.next()) {
                QVariantList row;
                for (int c = 0; c < query.record().count(); ++c)
                    row.append(query.value(c));
                result.append(row);
            }
        });
        return result;
    }

    QVariant value(const QString& sql) const
    {
        const auto all = rows(sql);
        return all.isEmpty() ? QVariant() : all.first().value(0);
    }

    void exec(const QString& sql, const QVariantList& values = {}) const
    {
        withConnection([&](QSqlDatabase& db) {
            QSqlQuery query(db);
            query.prepare(sql);
            for (int i = 0; i < values.size(); ++i)
                query.bindValue(i, values[i]);
            if (!query.exec())
                QTest::qFail(qPrintable(query.lastError().text()), __FILE__, __LINE__);
        });
    }

private:
    template <class F> void withConnection(F&& use) const
    {
        const QString name = QStringLiteral("peek");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(m_path);
            db.open();
            use(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    QString m_path;
};

// Every table and index of a file, in creation order.
QStringList schemaOf(const Peek& peek)
{
    QStringList names;
    for (const auto& row : peek.rows("SELECT type, name FROM sqlite_master ORDER BY rowid"))
        names << row[0].toString() + ' ' + row[1].toString();
    return names;
}

// The catalogue cache and favourites, then the record tables and the books listened to, each with only its
// primary key's index but for the scanned books' lookup by id.
QStringList newSchema()
{
    return {"table catalog_cache",
            "index sqlite_autoindex_catalog_cache_1",
            "table favorites",
            "index sqlite_autoindex_favorites_1",
            "table progress",
            "index sqlite_autoindex_progress_1",
            "table downloaded_books",
            "index sqlite_autoindex_downloaded_books_1",
            "table downloaded_chapters",
            "table scanned_books",
            "index scanned_books_by_id",
            "table imports",
            "index sqlite_autoindex_imports_1",
            "table listening",
            "index sqlite_autoindex_listening_1",
            "table device_files",
            "table bookmarks",
            "index bookmarks_by_book",
            "index catalog_cache_by_time"};
}

} // namespace

class DatabaseServiceTest : public QObject {
    Q_OBJECT

private slots:
    void firstUseCreatesTheSchemaInTheDatabasesFolder()
    {
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("data/databases"));
        {
            DatabaseService db(folder);
            QVERIFY(!QFile::exists(db.filePath())); // nothing is opened before the first operation
            QCOMPARE(syncWait(db.getCachedBooks()).size(), 0);
        }
        const QString path = QDir(folder).filePath(QStringLiteral("quillora.db"));
        QVERIFY(QFile::exists(path));
        Peek peek(path);
        QCOMPARE(peek.value("PRAGMA user_version").toInt(), DatabaseService::schemaVersion);
        QCOMPARE(schemaOf(peek), newSchema());
        QStringList columns;
        for (const QString table : {"catalog_cache", "favorites"})
            for (const auto& row : peek.rows("PRAGMA table_info(" + table + ")"))
                columns << QStringList{row[1].toString(), row[2].toString(), row[3].toString(),
                                       row[5].toString()}
                               .join(',');
        QCOMPARE(columns, QStringList({"id,TEXT,0,1", "data,TEXT,1,0", "cached_at,INTEGER,1,0",
                                       "book_id,TEXT,0,1", "data,TEXT,1,0", "added_at,INTEGER,1,0"}));
    }

    // A file of the first version, with rows in both of its tables, gains the record tables; its
    // catalogue cache and favourites stay exactly as they were.
    void versionOneFileGainsTheRecordTables()
    {
        QTemporaryDir root;
        const QString path = root.filePath("quillora.db");
        {
            Peek old(path);
            old.exec("CREATE TABLE catalog_cache (id TEXT PRIMARY KEY, data TEXT NOT NULL, cached_at INTEGER "
                     "NOT NULL)");
            old.exec("CREATE TABLE favorites (book_id TEXT PRIMARY KEY, data TEXT NOT NULL, added_at INTEGER "
                     "NOT NULL)");
            old.exec("INSERT INTO catalog_cache VALUES (?, ?, ?)",
                     {"c", book("c")->toJsonText(), QDateTime::currentMSecsSinceEpoch()});
            old.exec("INSERT INTO favorites VALUES (?, ?, 7)", {"f", book("f", "Fávorito")->toJsonText()});
            old.exec("PRAGMA user_version = 1");
        }
        const QStringList oldTables = {"table catalog_cache CREATE TABLE catalog_cache (id TEXT PRIMARY KEY, "
                                       "data TEXT NOT NULL, cached_at INTEGER NOT NULL)",
                                       "table favorites CREATE TABLE favorites (book_id TEXT PRIMARY KEY, "
                                       "data TEXT NOT NULL, added_at INTEGER NOT NULL)"};
        {
            DatabaseService db(root.path());
            QCOMPARE(syncWait(db.getFavorites()).first()->title, QStringLiteral("Fávorito"));
            RecordStore records(db);
            syncWait(records.saveProgress("f", "{}"));
            QCOMPARE(syncWait(db.getCachedBooks()).first()->id, QStringLiteral("c"));
        }
        Peek peek(path);
        QCOMPARE(peek.value("PRAGMA user_version").toInt(), DatabaseService::schemaVersion);
        QStringList sql;
        for (const auto& row : peek.rows("SELECT type, name, sql FROM sqlite_master WHERE name IN "
                                         "('catalog_cache', 'favorites') ORDER BY rowid"))
            sql << row[0].toString() + ' ' + row[1].toString() + ' ' + row[2].toString();
        QCOMPARE(sql, oldTables);
        QCOMPARE(schemaOf(peek), newSchema());
        QCOMPARE(peek.value("SELECT added_at FROM favorites").toInt(), 7);
        QCOMPARE(peek.value("SELECT data FROM progress WHERE book_id = 'f'").toString(),
                 QStringLiteral("{}"));
    }

    // A file of the second version gains the books listened to, one of the third what was read from
    // device files, one of the fourth the bookmarks, one of the fifth the chapter marks of the books
    // listened to and where a bookmark's chapter starts, one of the sixth what each scanned book was
    // made from, one of the eighth whether a book listened to is levelled; all keep their positions,
    // bookmarks and books.
    void laterVersionsGainTheirTables_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QStringList>("newer");        // tables
        QTest::addColumn<QStringList>("newerColumns"); // "table.column", of tables the version had
        const QStringList scanColumns{"scanned_books.folder", "scanned_books.source"};
        const QStringList level{"listening.level_volume"};
        QTest::newRow("2") << 2 << QStringList({"listening", "device_files", "bookmarks"}) << scanColumns;
        QTest::newRow("3") << 3 << QStringList({"device_files", "bookmarks"})
                           << QStringList{"listening.marks"} + scanColumns + level;
        QTest::newRow("4") << 4 << QStringList({"bookmarks"})
                           << QStringList{"listening.marks"} + scanColumns + level;
        QTest::newRow("5") << 5 << QStringList()
                           << QStringList{"listening.marks", "bookmarks.chapter_start_ms"} + scanColumns +
                                  level;
        QTest::newRow("6") << 6 << QStringList() << scanColumns + level;
        QTest::newRow("7") << 7 << QStringList() << level;
        QTest::newRow("8") << 8 << QStringList() << level;
    }

    void laterVersionsGainTheirTables()
    {
        QFETCH(int, version);
        QFETCH(QStringList, newer);
        QFETCH(QStringList, newerColumns);
        QTemporaryDir root;
        const QString path = root.filePath("quillora.db");
        {
            DatabaseService db(root.path());
            RecordStore records(db);
            syncWait(records.saveProgress("p", "{}"));
            syncWait(records.rememberBook("old", book("old")->toJsonText(), "[]", 1));
            syncWait(records.addBookmark({0, "old", book("old")->toJsonText(), 1, "c", "Dos", 9, "", 2}));
        }
        if (version <= 7)
            Peek(path).exec("DROP INDEX catalog_cache_by_time");
        for (const QString& table : newer)
            Peek(path).exec("DROP TABLE " + table);
        for (const QString& column : newerColumns)
            Peek(path).exec("ALTER TABLE " + column.section('.', 0, 0) + " DROP COLUMN " +
                            column.section('.', 1));
        Peek(path).exec("PRAGMA user_version = " + QString::number(version));
        {
            DatabaseService db(root.path());
            RecordStore records(db);
            syncWait(records.rememberBook("p", book("p")->toJsonText(), "[]", 5));
            const QList<StoredListening> listened = syncWait(records.listening());
            QCOMPARE(listened.first().progress, std::optional<QString>("{}"));
            QVERIFY(!listened.first().marks);
            syncWait(records.saveMarks("p", "{}"));
            QCOMPARE(syncWait(records.marks("p")), std::optional<QString>("{}"));
            syncWait(records.addBookmark({0, "p", book("p")->toJsonText(), 0, "c", "Uno", 5, "", 1, 3}));
            const QList<StoredBookmark> marks = syncWait(records.bookmarks());
            QCOMPARE(marks.last().chapterStartMs, 3);
            // What the older version had is there as it was; a bookmark of it starts its chapter at 0.
            QCOMPARE(listened.size(), newer.contains("listening") ? 1 : 2);
            QCOMPARE(marks.size(), newer.contains("bookmarks") ? 1 : 2);
            if (marks.size() == 2) {
                QCOMPARE(marks.first().chapterTitle, QStringLiteral("Dos"));
                QCOMPARE(marks.first().chapterStartMs, 0);
            }
        }
        Peek peek(path);
        QCOMPARE(peek.value("PRAGMA user_version").toInt(), DatabaseService::schemaVersion);
        QCOMPARE(schemaOf(peek), newSchema());
    }

    // A remembered book keeps its speed, levelling, finished mark and chapter marks when loaded again;
    // clearing it removes its position and finished mark but not its speed or levelling.
    void booksListenedTo()
    {
        QTemporaryDir root;
        DatabaseService db(root.path());
        RecordStore records(db);
        syncWait(records.rememberBook("a", book("a")->toJsonText(), "[]", 10));
        syncWait(records.saveSpeed("a", 1.75));
        syncWait(records.saveLevelVolume("a", false));
        syncWait(records.setFinished("a", book("a")->toJsonText(), true));
        syncWait(records.saveProgress("a", "{}"));
        syncWait(records.saveMarks("a", R"({"1":[]})"));
        syncWait(records.rememberBook("a", book("a", "Otro")->toJsonText(), "[1]", 30));
        syncWait(records.setFinished("b", book("b")->toJsonText(), true)); // never loaded
        QCOMPARE(syncWait(records.speed("a")), std::optional<double>(1.75));
        QVERIFY(!syncWait(records.speed("b")));

        QList<StoredListening> listened = syncWait(records.listening());
        QCOMPARE(listened.size(), 2);
        QCOMPARE(listened[0].bookId, QStringLiteral("a")); // the most recently loaded first
        QCOMPARE(listened[0].chapters, QStringLiteral("[1]"));
        QCOMPARE(listened[0].playedAt, 30);
        QVERIFY(listened[0].finished);
        QCOMPARE(listened[0].marks, std::optional<QString>(R"({"1":[]})"));
        QCOMPARE(listened[1].chapters, QStringLiteral("[]"));
        QVERIFY(!listened[1].marks);
        QVERIFY(!syncWait(records.marks("b")));
        QVERIFY(listened[1].finished);
        QVERIFY(!listened[1].progress);

        syncWait(records.clearListening("a"));
        listened = syncWait(records.listening());
        QVERIFY(!listened[0].finished);
        QVERIFY(!listened[0].progress);
        QCOMPARE(listened[0].speed, std::optional<double>(1.75));
        QCOMPARE(syncWait(records.levelVolume("a")), std::optional<bool>(false));
        QVERIFY(!syncWait(records.levelVolume("b")));
    }

    // Bookmarks are added, their notes changed and removed one by one; they outlive a restart and the
    // removal of their book's downloads.
    void bookmarks()
    {
        QTemporaryDir root;
        const QString data = book("b", "Marianela")->toJsonText();
        qint64 first = 0;
        qint64 second = 0;
        {
            DatabaseService db(root.path());
            RecordStore records(db);
            syncWait(records.recordChapter({"b", "Marianela", data, "[]", "b", 0},
                                           StoredChapterFile{"b", "c1", "b/1.mp3"}));
            first = syncWait(records.addBookmark({0, "b", data, 2, "c3", "Tres", 61'000, "", 100}));
            second = syncWait(records.addBookmark({0, "b", data, 0, "c1", "Uno", 5'000, "Nela canta", 200}));
            const qint64 third = syncWait(records.addBookmark({0, "o", data, 1, "x", "Otro", 0, "", 300}));
            QVERIFY(first != second && second != third);
            syncWait(records.setBookmarkNote(first, "En la mina\ncon Pablo"));
            syncWait(records.deleteBookmark(third));
            syncWait(records.deleteDownloadedBook("b"));
            QVERIFY(syncWait(records.downloads()).books.isEmpty());
        }
        DatabaseService db(root.path());
        RecordStore records(db);
        const QList<StoredBookmark> marks = syncWait(records.bookmarks());
        QCOMPARE(marks.size(), 2);
        const StoredBookmark& a = marks[0]; // in the order they were made
        QCOMPARE(a.id, first);
        QCOMPARE(a.bookId, QStringLiteral("b"));
        QCOMPARE(Audiobook::fromJsonText(a.data)->title, QStringLiteral("Marianela"));
        QCOMPARE(a.chapterIndex, 2);
        QCOMPARE(a.chapterId, QStringLiteral("c3"));
        QCOMPARE(a.chapterTitle, QStringLiteral("Tres"));
        QCOMPARE(a.positionMs, 61'000);
        QCOMPARE(a.note, QStringLiteral("En la mina\ncon Pablo"));
        QCOMPARE(a.createdAt, 100);
        QCOMPARE(marks[1].id, second);
        QCOMPARE(marks[1].note, QStringLiteral("Nela canta"));
    }

    void cachedBooksSurviveARestartAndRecachingReplacesTheRow()
    {
        QTemporaryDir root;
        const auto original = book("7", "Viaje al centro de la Tierra");
        Audiobook changed = *original;
        changed.title = QStringLiteral("Cañas y barro — «edición» \"2\"'; DROP TABLE favorites; --");
        changed.author = QStringLiteral("Vicente Blasco Ibáñez");
        changed.genres = {QStringLiteral("Ficción")};
        QString path;
        qint64 firstTime = 0;
        {
            DatabaseService db(root.path());
            path = db.filePath();
            syncWait(db.cacheBooks({original}));
            firstTime = Peek(path).value("SELECT cached_at FROM catalog_cache").toLongLong();
            QTest::qWait(3);
        }
        DatabaseService db(root.path());
        QCOMPARE(idsOf(syncWait(db.getCachedBooks())), QStringList{"7"});
        syncWait(db.cacheBooks({makeAudiobook(changed)}));

        const auto rows = Peek(path).rows("SELECT id, data, cached_at FROM catalog_cache");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][1].toString(), changed.toJsonText()); // compact storage JSON, accents as themselves
        QVERIFY(rows[0][1].toString().contains(QStringLiteral("Ibáñez")));
        QVERIFY(rows[0][2].toLongLong() > firstTime);
        const auto cached = syncWait(db.getCachedBooks());
        QCOMPARE(cached.size(), 1);
        QCOMPARE(cached[0]->title, changed.title);
        QCOMPARE(cached[0]->author, changed.author);
        QCOMPARE(cached[0]->genres, changed.genres);
        QCOMPARE(Peek(path).value("SELECT count(*) FROM sqlite_master WHERE name = 'favorites'").toInt(), 1);
    }

    void readGivesTheHundredNewestRows()
    {
        QTemporaryDir root;
        DatabaseService db(root.path());
        syncWait(db.cacheBooks(books("old", 30)));
        QTest::qWait(3);
        const auto fresh = books("new", 120);
        syncWait(db.cacheBooks(fresh));

        // One call shares one time stamp.
        QCOMPARE(Peek(db.filePath())
                     .value("SELECT count(DISTINCT cached_at) FROM catalog_cache WHERE id LIKE 'new%'")
                     .toInt(),
                 1);
        const auto read = syncWait(db.getCachedBooks());
        QCOMPARE(read.size(), 100);
        const QStringList freshIds = idsOf(fresh);
        for (const AudiobookPtr& b : read)
            QVERIFY2(freshIds.contains(b->id), qPrintable(b->id));

        // An empty batch is no failure and writes nothing.
        syncWait(db.cacheBooks({}));
        QCOMPARE(Peek(db.filePath()).value("SELECT count(*) FROM catalog_cache").toInt(), 150);

        // Order follows the time stamps, not the order rows were written in (the clock may have been
        // set back in between): rows written last with older stamps are left out, and newer stamps
        // come first whatever their position in the table.
        const qint64 newStamp =
            Peek(db.filePath()).value("SELECT max(cached_at) FROM catalog_cache").toLongLong();
        for (int k = 0; k < 3; ++k)
            Peek(db.filePath())
                .exec("INSERT INTO catalog_cache (id, data, cached_at) VALUES (?, ?, ?)",
                      {"later-" + QString::number(k), book("later-" + QString::number(k))->toJsonText(),
                       newStamp + 1000 * (k + 1)});
        for (int k = 0; k < 20; ++k)
            Peek(db.filePath())
                .exec("INSERT INTO catalog_cache (id, data, cached_at) VALUES (?, ?, ?)",
                      {"back-" + QString::number(k), book("back")->toJsonText(), 1000 + k});
        const QStringList ordered = idsOf(syncWait(db.getCachedBooks()));
        QCOMPARE(ordered.size(), 100);
        QCOMPARE(ordered.mid(0, 3), QStringList({"later-2", "later-1", "later-0"}));
        for (const QString& id : ordered.mid(3))
            QVERIFY2(id.startsWith("new"), qPrintable(id));
    }

    void failingStatementRollsBackTheWholeBatch()
    {
        QTemporaryDir root;
        DatabaseService db(root.path());
        syncWait(db.cacheBooks({book("1")}));
        Peek(db.filePath())
            .exec("CREATE TRIGGER refuse BEFORE INSERT ON catalog_cache WHEN NEW.id = 'bad' "
                  "BEGIN SELECT RAISE(ABORT, 'refused row'); END");
        try {
            syncWait(db.cacheBooks({book("2"), book("bad"), book("3")}));
            QFAIL("the batch should fail");
        } catch (const Failure& failure) {
            QCOMPARE(failure.kind(), Failure::Kind::Database);
            QVERIFY2(failure.detail().contains(QStringLiteral("refused row")), qPrintable(failure.detail()));
        }
        QCOMPARE(idsOf(syncWait(db.getCachedBooks())), QStringList{"1"});
    }

    void favourites()
    {
        QTemporaryDir root;
        DatabaseService db(root.path());
        QCOMPARE(syncWait(db.isFavorite("1")), false);
        syncWait(db.removeFavorite("never-added")); // not a failure

        syncWait(db.addFavorite(book("1", "Primero")));
        QTest::qWait(3);
        syncWait(db.addFavorite(book("2", "Segundo")));
        QCOMPARE(idsOf(syncWait(db.getFavorites())), QStringList({"2", "1"}));

        // Adding again keeps one row and moves it to the front.
        QTest::qWait(3);
        syncWait(db.addFavorite(book("1", "Primero otra vez")));
        const auto favourites = syncWait(db.getFavorites());
        QCOMPARE(idsOf(favourites), QStringList({"1", "2"}));
        QCOMPARE(favourites[0]->title, QStringLiteral("Primero otra vez"));

        QCOMPARE(syncWait(db.isFavorite("1")), true);
        syncWait(db.removeFavorite("1"));
        QCOMPARE(syncWait(db.isFavorite("1")), false);
        QCOMPARE(idsOf(syncWait(db.getFavorites())), QStringList{"2"});
        // Ids are bound, never spliced: a quote in an id is just part of the id.
        QCOMPARE(syncWait(db.isFavorite("2' OR '1'='1")), false);
    }

    void operationsRunInTheOrderTheyAreCalled()
    {
        QTemporaryDir root;
        DatabaseService db(root.path());
        // Started without waiting: the first opens the file, the rest queue behind it in call order.
        auto add = db.addFavorite(book("9"));
        auto asked = db.isFavorite("9");
        auto cache = db.cacheBooks(books("b", 3));
        auto remove = db.removeFavorite("9");
        auto askedAgain = db.isFavorite("9");
        auto cached = db.getCachedBooks();
        QCOMPARE(syncWait(std::move(asked)), true);
        QCOMPARE(syncWait(std::move(askedAgain)), false);
        QCOMPARE(syncWait(std::move(cached)).size(), 3);
    }

    void destroyingTheServiceFinishesQueuedWrites()
    {
        QTemporaryDir root;
        {
            DatabaseService db(root.path());
            auto write = db.cacheBooks(books("q", 5)); // not awaited
        }
        DatabaseService db(root.path());
        QCOMPARE(syncWait(db.getCachedBooks()).size(), 5);
    }

    void storedRowThatDoesNotReadBackFailsTheWholeRead_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("data");
        QTest::newRow("cache: not JSON") << "catalog_cache"
                                         << "{no es json";
        QTest::newRow("cache: not an object") << "catalog_cache"
                                              << "[1,2]";
        QTest::newRow("cache: id is a number") << "catalog_cache"
                                               << R"({"id":5,"title":"x"})";
        QTest::newRow("favourites: no title") << "favorites"
                                              << R"({"id":"5","author":"x"})";
        QTest::newRow("favourites: fractional time") << "favorites"
                                                     << R"({"id":"5","title":"x","totalTimeSecs":1.0})";
    }

    void storedRowThatDoesNotReadBackFailsTheWholeRead()
    {
        QFETCH(QString, table);
        QFETCH(QString, data);
        QTemporaryDir root;
        DatabaseService db(root.path());
        syncWait(db.cacheBooks(books("good", 3)));
        syncWait(db.addFavorite(book("good")));
        const QString columns = table == "favorites" ? "book_id, data, added_at" : "id, data, cached_at";
        Peek(db.filePath()).exec("INSERT INTO " + table + " (" + columns + ") VALUES ('5', ?, 1)", {data});

        auto read = table == "favorites" ? db.getFavorites() : db.getCachedBooks();
        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(std::move(read)));
        // The other table still reads.
        auto other = table == "favorites" ? db.getCachedBooks() : db.getFavorites();
        QVERIFY(!syncWait(std::move(other)).isEmpty());
    }

    // A file of the previous version, as that version wrote it (16 KB pages): every record reads
    // back, and the file is rebuilt with small pages.
    void previousVersionsFileIsRebuiltWithSmallPages()
    {
        QTemporaryDir root;
        const QString path = root.filePath("quillora.db");
        QVERIFY(QFile::copy(QStringLiteral(QUILLORA_FIXTURES_DIR "/databases/quillora-v7.db"), path));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(Peek(path).value("PRAGMA page_size").toInt(), 16384);
        {
            DatabaseService db(root.path());
            RecordStore records(db);
            QCOMPARE(idsOf(syncWait(db.getFavorites())), QStringList{"101"});
            QVERIFY(syncWait(records.progress("100"))->contains(QStringLiteral("\"positionMs\":61000")));
            QCOMPARE(syncWait(records.speed("100")), std::optional<double>(1.25));
            QCOMPARE(syncWait(records.listening()).size(), 2);
            QCOMPARE(syncWait(records.downloads()).chapters.size(), 1);
            QCOMPARE(syncWait(records.bookmarks()).first().note, QStringLiteral("La cueva"));
            // However old, the cached rows of the user's books stay.
            QCOMPARE(syncWait(db.getCachedBooks()).size(), 3);
            syncWait(records.saveProgress("100", "{}"));
        }
        Peek peek(path);
        QCOMPARE(peek.value("PRAGMA page_size").toInt(), 4096);
        QCOMPARE(peek.value("PRAGMA journal_mode").toString(), QStringLiteral("wal"));
        QCOMPARE(peek.value("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
        QStringList schema = schemaOf(peek); // the rebuild writes the tables first, then the indexes
        QStringList expected = newSchema();
        schema.sort();
        expected.sort();
        QCOMPARE(schema, expected);
        QCOMPARE(peek.value("SELECT data FROM progress").toString(), QStringLiteral("{}"));
    }

    // The cache keeps rows of the last 30 days, the newest first up to its size limit; rows of books
    // the user keeps stay whatever their age or the cache's size.
    void cacheIsPrunedByAgeAndSizeButNeverTheUsersBooks()
    {
        QTemporaryDir root;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const qint64 day = 24 * 3600 * 1000;
        const QStringList kept = {"fav", "pos", "heard", "dl", "mark"};
        {
            DatabaseService db(root.path());
            RecordStore records(db);
            syncWait(db.addFavorite(book("fav")));
            syncWait(records.saveProgress("pos", "{}"));
            syncWait(records.rememberBook("heard", book("heard")->toJsonText(), "[]", 1));
            syncWait(records.recordChapter({"dl", "T", std::nullopt, std::nullopt, "dl"},
                                           StoredChapterFile{"dl", "1", "dl/1.mp3"}));
            syncWait(records.addBookmark({0, "mark", book("mark")->toJsonText(), 0, "c", "Uno", 5, "", 1}));
        }
        const QString path = root.filePath("quillora.db");
        const QString text(1000, QLatin1Char('x'));
        auto insert = [&](const QString& id, qint64 at) {
            Peek(path).exec("INSERT INTO catalog_cache (id, data, cached_at) VALUES (?, ?, ?)",
                            {id, text, at});
        };
        for (const QString& id : kept)
            insert(id, now - 40 * day);
        insert("stale", now - 31 * day);
        for (int i = 0; i < 20; ++i) // one a minute, the newest last
            insert("recent-" + QString::number(i), now - (20 - i) * 60'000);

        DatabaseService db(root.path(), {std::chrono::hours(24 * 30), 5'500});
        QCOMPARE(syncWait(db.getFavorites()).size(), 1); // opens the file
        auto ids = [&] {
            QStringList found;
            for (const auto& row : Peek(path).rows("SELECT id FROM catalog_cache ORDER BY cached_at"))
                found << row[0].toString();
            return found;
        };
        // By age at the open; by size once the whole file has been read, in the background.
        QVERIFY(!ids().contains("stale"));
        QStringList expected = kept;
        for (int i = 15; i < 20; ++i)
            expected << "recent-" + QString::number(i);
        QTRY_COMPARE_WITH_TIMEOUT(ids(), expected, 60000);
    }

    void damagedFileIsMovedAsideAndWhatReadsIsCopied_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("closedCleanly");
        QTest::addColumn<bool>("atFirstOpen");
        QTest::addColumn<bool>("recordsKept");
        // A whole-file check of every page runs at the open after a crash, and in the background
        // after a clean close: damage it finds there is dealt with at the next open.
        QTest::newRow("a favourites page") << "favorites" << true << true << true;
        QTest::newRow("a cache page, after a crash") << "cache" << false << true << true;
        QTest::newRow("a cache page, closed cleanly") << "cache" << true << false << true;
        QTest::newRow("not a database") << "garbage" << true << true << false;
        QTest::newRow("cut in half") << "truncated" << true << true << false;
    }

    void damagedFileIsMovedAsideAndWhatReadsIsCopied()
    {
        QFETCH(QString, damage);
        QFETCH(bool, closedCleanly);
        QFETCH(bool, atFirstOpen);
        QFETCH(bool, recordsKept);
        QTemporaryDir root;
        const QString path = root.filePath("quillora.db");
        {
            DatabaseService db(root.path());
            RecordStore records(db);
            QList<AudiobookPtr> favourites;
            for (int i = 0; i < 300; ++i)
                favourites << book(QString::number(1000 + i), "Favorito " + QString::number(1000 + i));
            for (const AudiobookPtr& favourite : favourites)
                syncWait(db.addFavorite(favourite));
            syncWait(db.cacheBooks(books("cache-", 600)));
            syncWait(records.saveProgress("1000", "{\"positionMs\":61000}"));
            syncWait(records.rememberBook("1000", book("1000")->toJsonText(), "[]", 1));
            syncWait(records.setFinished("1000", book("1000")->toJsonText(), true));
            syncWait(records.recordChapter({"1000", "T", std::nullopt, std::nullopt, "f"},
                                           StoredChapterFile{"1000", "1", "f/1.mp3"}));
            syncWait(
                records.addBookmark({0, "1000", book("1000")->toJsonText(), 0, "c", "Uno", 5, "nota", 1}));
        }
        QByteArray contents;
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            contents = file.readAll();
        }
        const int page = 4096;
        // The page holding a row, its header and first cells overwritten.
        auto overwritePageOf = [&](const QByteArray& text) {
            const qsizetype at = contents.indexOf(text);
            QVERIFY(at > 0);
            contents.replace(at / page * page, 200, QByteArray(200, '\xff'));
        };
        if (damage == "favorites")
            overwritePageOf("Favorito 1150");
        else if (damage == "cache")
            overwritePageOf("\"cache-300\"");
        else if (damage == "garbage")
            contents.fill('x');
        else
            contents.truncate(contents.size() / 2);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(contents);
        }
        if (!closedCleanly) { // what a killed process leaves: its log
            QFile log(path + "-wal");
            QVERIFY(log.open(QIODevice::WriteOnly));
        }
        auto copies = [&] { return QDir(root.path()).entryList({"quillora-damaged-*.db"}, QDir::Files); };

        if (!atFirstOpen) {
            DatabaseService db(root.path());
            QCOMPARE(syncWait(db.getFavorites()).size(), 300);
            QVERIFY(!syncWait(db.damagedCopy()));
            QVERIFY(copies().isEmpty());
        }
        DatabaseService db(root.path());
        RecordStore records(db);
        const std::optional<QString> copy = syncWait(db.damagedCopy());
        QVERIFY(copy);
        QCOMPARE(copies(), QStringList{QFileInfo(*copy).fileName()});
        QVERIFY(
            QRegularExpression("^quillora-damaged-\\d{8}-\\d{6}\\.db$").match(copies().first()).hasMatch());
        // Kept as it was.
        QFile kept(*copy);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), contents);

        // A new file, with what could be read of the old one.
        Peek peek(path);
        QCOMPARE(peek.value("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
        QVERIFY(syncWait(db.getCachedBooks()).isEmpty());
        const QStringList favourites = idsOf(syncWait(db.getFavorites()));
        if (!recordsKept) {
            QVERIFY(favourites.isEmpty());
            QVERIFY(syncWait(records.listening()).isEmpty());
        } else {
            QCOMPARE(syncWait(records.progress("1000")), std::optional<QString>("{\"positionMs\":61000}"));
            QCOMPARE(syncWait(records.listening()).first().finished, true);
            QCOMPARE(syncWait(records.downloads()).chapters.size(), 1);
            QCOMPARE(syncWait(records.bookmarks()).first().note, QStringLiteral("nota"));
            // Only the rows on the damaged page are lost: those before it and after it are read.
            QVERIFY(favourites.contains("1000") && favourites.contains("1299"));
            if (damage == "favorites") {
                QVERIFY(!favourites.contains("1150"));
                QVERIFY2(favourites.size() > 250, qPrintable(QString::number(favourites.size())));
            } else {
                QCOMPARE(favourites.size(), 300);
            }
        }

        // Once: the next start finds the new file whole.
        DatabaseService again(root.path());
        QVERIFY(!syncWait(again.damagedCopy()));
        QCOMPARE(copies().size(), 1);
    }

    // A damaged file of an older version gives what its tables hold; the columns it lacks take their
    // defaults.
    void damagedOlderFileGivesWhatItHolds()
    {
        QTemporaryDir root;
        const QString path = root.filePath("quillora.db");
        {
            DatabaseService db(root.path());
            RecordStore records(db);
            syncWait(db.cacheBooks(books("cache-", 300)));
            syncWait(records.rememberBook("b", book("b")->toJsonText(), "[]", 1));
            syncWait(records.addBookmark({0, "b", book("b")->toJsonText(), 2, "c", "Tres", 9, "nota", 1, 0}));
        }
        Peek(path).exec("DROP INDEX catalog_cache_by_time");
        Peek(path).exec("ALTER TABLE bookmarks DROP COLUMN chapter_start_ms");
        Peek(path).exec("ALTER TABLE listening DROP COLUMN marks");
        Peek(path).exec("PRAGMA user_version = 5");
        QByteArray contents;
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            contents = file.readAll();
            const qsizetype at = contents.indexOf("\"cache-150\"");
            QVERIFY(at > 0);
            file.seek(at / 4096 * 4096);
            file.write(QByteArray(200, '\xff'));
        }
        QFile(path + "-wal").open(QIODevice::WriteOnly); // as a crash leaves it

        DatabaseService db(root.path());
        RecordStore records(db);
        QVERIFY(syncWait(db.damagedCopy()));
        const QList<StoredBookmark> marks = syncWait(records.bookmarks());
        QCOMPARE(marks.size(), 1);
        QCOMPARE(marks.first().chapterTitle, QStringLiteral("Tres"));
        QCOMPARE(marks.first().note, QStringLiteral("nota"));
        QCOMPARE(marks.first().chapterStartMs, 0);
        const QList<StoredListening> listened = syncWait(records.listening());
        QCOMPARE(listened.size(), 1);
        QVERIFY(!listened.first().marks);
        QCOMPARE(Peek(path).value("PRAGMA user_version").toInt(), DatabaseService::schemaVersion);
    }

    void newerFileFailsEveryOperationAndIsLeftUntouched()
    {
        QTemporaryDir root;
        const QString path = root.filePath("quillora.db");
        Peek(path).exec("CREATE TABLE other (x)");
        Peek(path).exec("PRAGMA user_version = " + QString::number(DatabaseService::schemaVersion + 1));
        QByteArray contents;
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            contents = file.readAll();
        }

        DatabaseService db(root.path());
        const std::optional<Failure> failures[] = {
            failureOf(db.addFavorite(book("1")), 60s),  failureOf(db.isFavorite("1"), 60s),
            failureOf(db.removeFavorite("1"), 60s),     failureOf(db.getFavorites(), 60s),
            failureOf(db.cacheBooks({book("1")}), 60s), failureOf(db.getCachedBooks(), 60s)};
        for (const std::optional<Failure>& failure : failures) {
            QVERIFY(failure);
            QCOMPARE(failure->kind(), Failure::Kind::Database);
            const QString expected =
                QStringLiteral("schema version %1").arg(DatabaseService::schemaVersion + 1);
            QVERIFY2(failure->detail().contains(expected), qPrintable(failure->detail()));
        }

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), contents);
        QCOMPARE(QDir(root.path()).entryList(QDir::Files), QStringList{"quillora.db"});
    }

    // A record waiter whose database is torn down meanwhile unwinds with a cancellation; the write
    // itself still lands.
    void waitersOfAClosedDatabaseAreCancelled()
    {
        QTemporaryDir root;
        auto db = std::make_unique<DatabaseService>(root.path());
        auto records = std::make_unique<RecordStore>(*db);
        QCoro::Task<> waiting = records->saveProgress(QStringLiteral("1"), QStringLiteral("{}"));
        records.reset();
        db.reset();
        const std::optional<Failure> failure = failureOf(std::move(waiting), 60s);
        QVERIFY(failure);
        QCOMPARE(failure->kind(), Failure::Kind::Cancelled);

        DatabaseService reopened(root.path());
        RecordStore stored(reopened);
        QCOMPARE(syncWait(stored.progress(QStringLiteral("1"))),
                 std::optional<QString>(QStringLiteral("{}")));
    }

    void failedOpenIsRetriedByTheNextOperation()
    {
        QTemporaryDir root;
        // A folder where the file should be cannot be opened.
        QVERIFY(QDir(root.path()).mkpath("quillora.db"));
        DatabaseService db(root.path());
        // Every operation queued while the file cannot be opened fails.
        auto first = db.getCachedBooks();
        auto second = db.isFavorite("1");
        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(std::move(first)));
        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(std::move(second)));

        QVERIFY(QDir(root.path()).rmdir("quillora.db"));
        syncWait(db.addFavorite(book("1")));
        QCOMPARE(syncWait(db.isFavorite("1")), true);
    }
};

QTEST_GUILESS_MAIN(DatabaseServiceTest)
#include "test_database_service.moc"
