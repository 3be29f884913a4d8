// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Bookmarks: their text export, the lists the screens show, their life across restarts, and the way
// back to their place, in the current book and from another one. Real libmpv (ao=null) and a real
// database in a temporary folder.
#include "app/app_root.h"
#include "app/bookmarks.h"
#include "generated_audio.h"
#include "services/sync_wait.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

constexpr int slow = 20000; // ms; generous, the machine is shared

StoredBookmark mark(QString chapter, qint64 positionMs, QString note)
{
    StoredBookmark stored;
    stored.chapterTitle = std::move(chapter);
    stored.positionMs = positionMs;
    stored.note = std::move(note);
    return stored;
}

// A device book: its chapters come from the stored scan.
AudiobookPtr deviceBook(const QString& id, const QString& title)
{
    Audiobook fields;
    fields.id = QStringLiteral("local_") + id;
    fields.title = title;
    return makeAudiobook(fields);
}

// An app over folders in `dir`, playing through libmpv with no sound output.
std::unique_ptr<AppRoot> appIn(const QTemporaryDir& dir)
{
    Config config = Config::underRoot(dir.path(), {}, {});
    config.audioOutput = QStringLiteral("null");
    return std::make_unique<AppRoot>(config);
}

// The rows of a list as "book title|chapter|time|note|first of its book".
QStringList rowsOf(const BookmarkListModel& list)
{
    QStringList rows;
    for (int row = 0; row < list.rowCount(); ++row) {
        const QModelIndex at = list.index(row);
        rows << QStringList{at.data(BookmarkListModel::BookRole).value<Book>().title(),
                            at.data(BookmarkListModel::ChapterTitleRole).toString(),
                            at.data(BookmarkListModel::TimeRole).toString(),
                            at.data(BookmarkListModel::NoteRole).toString(),
                            at.data(BookmarkListModel::FirstOfBookRole).toBool() ? "first" : ""}
                    .join('|');
    }
    return rows;
}

} // namespace

class BookmarksTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    ChapterList m_chapters;
    AudiobookPtr m_marianela = deviceBook("m", "Marianela");
    AudiobookPtr m_trafalgar = deviceBook("t", "Trafalgar");

    // Puts both books in the stored device scan, with three chapters each.
    void scanBooks(AppRoot& app)
    {
        QList<ScannedBookRow> rows;
        for (const AudiobookPtr& book : {m_marianela, m_trafalgar})
            rows.append({book->id, book->toJsonText(), chaptersToJsonText(m_chapters)});
        syncWait(app.records().replaceScan(rows));
    }

    static void play(AppRoot& app, const AudiobookPtr& book, const ChapterList& chapters, int index)
    {
        syncWait(app.player().playBook(book, chapters, index), std::chrono::milliseconds(slow));
        app.audioPlayerService().pause();
    }

private slots:
    void initTestCase() { m_chapters = toneChapters(m_dir.path(), {30, 30, 30}); }

    void exportText_data()
    {
        QTest::addColumn<QList<StoredBookmark>>("marks");
        QTest::addColumn<QString>("text");
        QTest::newRow("no bookmarks") << QList<StoredBookmark>() << QString();
        QTest::newRow("without a note")
            << QList<StoredBookmark>{mark("Capítulo 1", 75'000, "")} << "Capítulo 1 · 01:15\n";
        QTest::newRow("blank note") << QList<StoredBookmark>{mark("Uno", 0, " \n ")} << "Uno · 00:00\n";
        QTest::newRow("note with line breaks")
            << QList<StoredBookmark>{mark("II", 9'999, "Nela\ncanta\r\n en la mina ")}
            << "II · 00:09 · Nela canta en la mina\n";
        QTest::newRow("over an hour, in the order given")
            << QList<StoredBookmark>{mark("Largo", 3'723'000, "a"), mark("Corto", 59'000, "b")}
            << "Largo · 1:02:03 · a\nCorto · 00:59 · b\n";
    }

    void exportText()
    {
        QFETCH(QList<StoredBookmark>, marks);
        QFETCH(QString, text);
        QCOMPARE(bookmarksText(marks), text);
    }

    // Marks made in two books: the player lists the current book's in the order of their places, the
    // list of every bookmark groups them by book, the newest book first; notes change and bookmarks
    // go, and all of it is there after a restart.
    void listsFollowTheMarksAndSurviveARestart()
    {
        QTemporaryDir dir;
        {
            std::unique_ptr<AppRoot> app = appIn(dir);
            Bookmarks& marks = app->bookmarks();
            play(*app, m_marianela, m_chapters, 1);
            syncWait(marks.addToCurrent(1, 12'000, "  Nela canta  "));
            syncWait(marks.addToCurrent(0, 3'000, QString()));
            syncWait(marks.addToCurrent(2, 1'000, "borrar"));
            play(*app, m_trafalgar, m_chapters, 0);
            QCOMPARE(marks.current()->count(), 0);
            syncWait(marks.addToCurrent(2, 65'000, "Gabriel"));
            QCOMPARE(rowsOf(*marks.current()), QStringList{"Trafalgar|Capítulo 3|01:05|Gabriel|first"});
            QCOMPARE(rowsOf(*marks.all()), (QStringList{"Trafalgar|Capítulo 3|01:05|Gabriel|first",
                                                        "Marianela|Capítulo 1|00:03||first",
                                                        "Marianela|Capítulo 2|00:12|Nela canta|",
                                                        "Marianela|Capítulo 3|00:01|borrar|"}));
            // Marking needs a chapter of the current book.
            QVERIFY_THROWS_EXCEPTION(Failure, syncWait(marks.addToCurrent(3, 0, "")));

            const int first = marks.all()->index(1).data(BookmarkListModel::IdRole).toInt();
            const int second = marks.all()->index(2).data(BookmarkListModel::IdRole).toInt();
            const int last = marks.all()->index(3).data(BookmarkListModel::IdRole).toInt();
            marks.setNote(first, "Al principio");
            marks.setNote(second, QString());
            marks.remove(last);
            QCOMPARE(marks.all()->count(), 3);
            QCOMPARE(app->notices().count(), 0);
        }
        std::unique_ptr<AppRoot> app = appIn(dir);
        Bookmarks& marks = app->bookmarks();
        QTRY_COMPARE_WITH_TIMEOUT(marks.all()->count(), 3, slow);
        QCOMPARE(rowsOf(*marks.all()), (QStringList{"Trafalgar|Capítulo 3|01:05|Gabriel|first",
                                                    "Marianela|Capítulo 1|00:03|Al principio|first",
                                                    "Marianela|Capítulo 2|00:12||"}));
        // The last book played is back in the player, with its bookmark.
        QTRY_COMPARE_WITH_TIMEOUT(marks.current()->count(), 1, slow);
    }

    // In the current book a bookmark moves the player there; one of another book loads that book,
    // its chapters looked up as a screen would, and plays it from the mark.
    void goingToABookmark()
    {
        QTemporaryDir dir;
        std::unique_ptr<AppRoot> app = appIn(dir);
        scanBooks(*app);
        Bookmarks& marks = app->bookmarks();
        AudioPlayerService& playback = app->audioPlayerService();
        play(*app, m_marianela, m_chapters, 1);
        syncWait(marks.addToCurrent(1, 20'000, ""));
        syncWait(marks.addToCurrent(2, 10'000, ""));
        const qint64 inChapter = marks.current()->index(0).data(BookmarkListModel::IdRole).toInt();
        const qint64 later = marks.current()->index(1).data(BookmarkListModel::IdRole).toInt();

        // The same chapter: a seek, still paused.
        syncWait(marks.goTo(inChapter));
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(playback.positionMs() - 20'000) < 1000, slow);
        QCOMPARE(playback.currentIndex(), 1);
        QVERIFY(!playback.playing());
        // Another chapter: loaded there.
        syncWait(marks.goTo(later), std::chrono::milliseconds(slow));
        QCOMPARE(playback.currentIndex(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(playback.positionMs() - 10'000) < 1000, slow);

        // Another book: Trafalgar plays from the Marianela mark's place.
        play(*app, m_trafalgar, m_chapters, 0);
        QSignalSpy opened(&marks, &Bookmarks::opened);
        marks.open(int(inChapter));
        QVERIFY(opened.wait(slow));
        QCOMPARE(playback.currentBook()->id, m_marianela->id);
        QCOMPARE(playback.currentIndex(), 1);
        QVERIFY(playback.playing());
        QVERIFY(std::abs(playback.positionMs() - 20'000) < 2000);
        QCOMPARE(marks.current()->count(), 2);

        // A bookmark that is gone is a notice.
        marks.remove(int(later));
        marks.open(int(later));
        QTRY_COMPARE_WITH_TIMEOUT(app->notices().count(), 1, 30000);
        QCOMPARE(app->notices().latestMessage(), QStringLiteral("El marcador ya no existe."));
    }

    // A bookmark inside one of a file's inner chapters shows that chapter's title and its time in it;
    // after a restart the book is back with its inner chapters before it plays, a bookmark made then
    // is titled right too, and the first one takes the player into its chapter at its place.
    void bookmarkInsideAnInnerChapter()
    {
        QTemporaryDir dir;
        QFile wav(dir.filePath("libro.wav"));
        QVERIFY(wav.open(QIODevice::WriteOnly));
        wav.write(wavWithChapters(
            30.0, {{0, 10'000, "Prólogo"}, {10'000, 20'000, "El viaje"}, {20'000, 30'000, "Regreso"}}));
        wav.close();
        Chapter file;
        file.id = QStringLiteral("libro");
        file.title = QStringLiteral("Libro entero");
        file.audioUrl = QUrl::fromLocalFile(wav.fileName()).toString();
        file.localPath = wav.fileName();
        const AudiobookPtr book = deviceBook("libro", "El libro");
        qint64 inJourney = 0;
        {
            std::unique_ptr<AppRoot> app = appIn(dir);
            play(*app, book, {file}, 0);
            QCOMPARE(app->audioPlayerService().chapters().size(), 3);
            syncWait(app->bookmarks().addToCurrent(1, 4'000, "En camino"));
            QCOMPARE(rowsOf(*app->bookmarks().current()),
                     QStringList{"El libro|El viaje|00:04|En camino|first"});
            inJourney = app->bookmarks().current()->index(0).data(BookmarkListModel::IdRole).toInt();
        }
        std::unique_ptr<AppRoot> app = appIn(dir);
        Bookmarks& marks = app->bookmarks();
        AudioPlayerService& playback = app->audioPlayerService();
        QTRY_COMPARE_WITH_TIMEOUT(marks.current()->count(), 1, slow);
        QCOMPARE(playback.chapters().size(), 3);
        syncWait(marks.addToCurrent(2, 3'000, ""));
        QCOMPARE(rowsOf(*marks.current()),
                 (QStringList{"El libro|El viaje|00:04|En camino|first", "El libro|Regreso|00:03||"}));

        syncWait(marks.goTo(inJourney), std::chrono::milliseconds(slow));
        QCOMPARE(playback.currentIndex(), 1);
        QCOMPARE(playback.currentChapterTitle(), QStringLiteral("El viaje"));
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(playback.positionMs() - 4'000) < 500, slow);
        QVERIFY(!playback.playing());
    }

    // The export writes the book's bookmarks, in the order of their places; a file that cannot be
    // written is a notice, and what stood there before is left whole.
    void exportWritesTheFileOrReportsTheFailure()
    {
        QTemporaryDir dir;
        std::unique_ptr<AppRoot> app = appIn(dir);
        Bookmarks& marks = app->bookmarks();
        play(*app, m_marianela, m_chapters, 0);
        syncWait(marks.addToCurrent(2, 3'725'000, "La despedida"));
        syncWait(marks.addToCurrent(0, 5'000, ""));
        QCOMPARE(marks.exportSuggestion(m_marianela->id),
                 QUrl::fromLocalFile(app->config().exportDir + "/Marcadores - Marianela.txt"));

        const QString path = dir.filePath("marcadores.txt");
        QSignalSpy exported(&marks, &Bookmarks::exported);
        marks.exportTo(m_marianela->id, QUrl::fromLocalFile(path));
        QVERIFY(exported.wait(slow));
        QCOMPARE(exported.first().first().toString(), QStringLiteral("marcadores.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 QStringLiteral("Capítulo 1 · 00:05\nCapítulo 3 · 1:02:05 · La despedida\n"));

        // A folder that is not there.
        marks.exportTo(m_marianela->id, QUrl::fromLocalFile(dir.filePath("falta/marcadores.txt")));
        QTRY_COMPARE_WITH_TIMEOUT(app->notices().count(), 1, slow);
        QCOMPARE(app->notices().latestMessage(), QStringLiteral("No se pudieron exportar los marcadores."));
        QVERIFY(app->notices().latestRetryable());
        QCOMPARE(exported.size(), 1);
    }
};

QTEST_MAIN(BookmarksTest)
#include "test_bookmarks.moc"
