// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The shell's notice of a failure nobody waited for, and its "Reintentar".
#include "generated_audio.h"
#include "qml_test_app.h"
#include "records/audiobook.h"
#include "records/playback_progress.h"
#include "services/database_service.h"
#include "services/sync_wait.h"
#include "test_http_server.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Runs the QML shell against a local HTTP server and checks that failures end up as text in its
// notice bar. Each test builds the server, the catalogue and then the app, which needs the
// server's address. One test fails the catalogue listing and retries it, the other fails an audio
// load; both poll with waitFor until the bar shows, then read its items by object name.
Q_IMPORT_QML_PLUGIN(QuilloraPlugin)

namespace {

// The index keeps the ids distinct: a count of 5 gives "guardado-0" to "guardado-4", and 0 gives
// an empty list.
QList<AudiobookPtr> cachedBooks(int count)
{
    QList<AudiobookPtr> books;
    for (int i = 0; i < count; ++i) {
        Audiobook book;
        book.id = QStringLiteral("guardado-%1").arg(i);
        book.title = QStringLiteral("Guardado %1").arg(i);
        books << makeAudiobook(book);
    }
    return books;
}

AudiobookPtr bookNamed(const QString& id, const QString& title)
{
    Audiobook book;
    book.id = id;
    book.title = title;
    return makeAudiobook(book);
}

} // namespace

class NoticesScreenTest : public QObject {
    Q_OBJECT

private slots:
    // The catalogue answers 503 at start: home shows the books kept from an earlier run, and the
    // notice says what failed in Spanish with "Reintentar", which asks the catalogue again.
    void catalogueFailureIsANoticeThatRetries()
    {
        TestHttpServer server;
        FakeCatalogue catalogue(server);
        catalogue.listingStatus = 503;
        QmlTestApp app(server.baseUrl());
        // The books must be stored before load(), so that home finds them when the listing fails.
        syncWait(app.app().databaseService().cacheBooks(cachedBooks(5)));
        QVERIFY2(app.load(), qPrintable(app.errorText()));

        QVERIFY(QmlTestApp::waitFor([&] { return QmlTestApp::isShown(app.find("noticeBar")); }));
        QQuickItem* notice = app.find("noticeBar");
        QCOMPARE(QmlTestApp::findIn(notice, "snackBarText")->property("text").toString(),
                 QStringLiteral("Error en Internet Archive: 503"));
        QQuickItem* retry = QmlTestApp::findIn(notice, "snackBarAction", true);
        QVERIFY(retry);
        QCOMPARE(retry->property("text").toString(), QStringLiteral("Reintentar"));
        QCOMPARE(app.evaluate("Catalog.books.count").toInt(), 5);
        // Read only once the notice is up, so the requests made at start are already counted and
        // the retry must add exactly one.
        const int asked = catalogue.listingRequests();

        catalogue.listingStatus = 200;
        app.click(retry);
        QVERIFY(QmlTestApp::waitFor([&] { return catalogue.listingRequests() == asked + 1; }));
        // Going from the 5 kept books to 50 shows that the new listing reached the screen, not
        // just that a request was sent.
        QVERIFY(QmlTestApp::waitFor([&] { return app.evaluate("Catalog.books.count").toInt() == 50; }));
        QVERIFY(!QmlTestApp::isShown(notice));
        QCOMPARE(app.app().notices().count(), 0);
        QVERIFY2(app.errors().isEmpty(), qPrintable(app.errorText()));
    }

    // A library file that fails its check at start: the app starts on a new one that holds the
    // favourites read from the old, and says so.
    void damagedLibraryIsANoticeAtStart()
    {
        TestHttpServer server;
        FakeCatalogue catalogue(server);
        QTemporaryDir seed;
        {
            DatabaseService database(seed.path());
            syncWait(
                database.addFavorite(bookNamed(QStringLiteral("favorito"), QStringLiteral("Marianela"))));
            syncWait(database.cacheBooks(cachedBooks(200)));
        }
        QByteArray contents;
        {
            QFile file(seed.filePath("quillora.db"));
            QVERIFY(file.open(QIODevice::ReadOnly));
            contents = file.readAll();
        }
        // A page of the cache overwritten, and the log a killed process leaves.
        const qsizetype at = contents.indexOf("Guardado 100\"") / 4096 * 4096;
        QVERIFY(at > 0);
        contents.replace(at, 200, QByteArray(200, '\xff'));
        QmlTestApp app(server.baseUrl(), [&](Config& config) {
            QDir().mkpath(config.databasesDir);
            QFile file(QDir(config.databasesDir).filePath("quillora.db"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
            QFile log(QDir(config.databasesDir).filePath("quillora.db-wal"));
            QVERIFY(log.open(QIODevice::WriteOnly));
        });
        QVERIFY2(app.load(), qPrintable(app.errorText()));

        QVERIFY(QmlTestApp::waitFor([&] { return QmlTestApp::isShown(app.find("noticeBar")); }));
        QCOMPARE(QmlTestApp::findIn(app.find("noticeBar"), "snackBarText")->property("text").toString(),
                 QStringLiteral("La biblioteca estaba dañada; se guardó una copia y se empezó una nueva."));
        QCOMPARE(app.app().notices().count(), 1);
        QVERIFY(QmlTestApp::waitFor([&] { return app.evaluate("Favorites.books.count").toInt() == 1; }));
        QCOMPARE(QDir(app.app().config().databasesDir).entryList({"quillora-damaged-*.db"}).size(), 1);
    }

    // The library refuses the place the user paused at (a read-only database stands in for a full
    // disk): the notice says so once, while the saver keeps trying, and the place is written as soon
    // as the database takes writes again.
    void failedPositionSaveIsANotice()
    {
        TestHttpServer server;
        FakeCatalogue catalogue(server);
        QmlTestApp app(server.baseUrl());
        QVERIFY2(app.load(), qPrintable(app.errorText()));
        const AudiobookPtr book = bookNamed(QStringLiteral("local_tono"), QStringLiteral("Tono"));
        syncWait(app.app().player().playBook(book, toneChapters(app.rootDir(), {60}), 0),
                 std::chrono::seconds(60));
        DatabaseService& database = app.app().databaseService();
        auto writable = [&](bool on) {
            syncWait(database.finished(database.execute([on](QSqlDatabase& db) {
                QSqlQuery(db).exec(QStringLiteral("PRAGMA query_only = %1").arg(on ? 0 : 1));
            })));
        };
        writable(false);
        AudioPlayerService& playback = app.app().audioPlayerService();
        playback.seek(std::chrono::seconds(20));
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(playback.positionMs() - 20000) < 2000, 30000);
        app.evaluate(QStringLiteral("Player.pause()"));

        QVERIFY(QmlTestApp::waitFor([&] { return QmlTestApp::isShown(app.find("noticeBar")); }, 30000));
        QCOMPARE(QmlTestApp::findIn(app.find("noticeBar"), "snackBarText")->property("text").toString(),
                 QStringLiteral("No se pudo guardar dónde te quedaste: no se puede escribir en los datos de "
                                "la biblioteca."));
        QSignalSpy failures(&playback, &AudioPlayerService::progressSaveFailed);
        QVERIFY(failures.wait(30000)); // tried again at the saver's next tick
        QCOMPARE(app.app().notices().count(), 1);

        writable(true);
        auto saved = [&] {
            const std::optional<QString> text = syncWait(app.app().records().progress(book->id));
            return text ? PlaybackProgress::fromJsonText(*text).positionMs : qint64(-1);
        };
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(saved() - 20000) < 2000, 30000);
        QCOMPARE(app.app().notices().count(), 1);
    }

    // Playing a book whose audio cannot be loaded is a notice too; the player does not claim to play.
    // A secure server whose certificate does not verify is named as such, not as the network.
    void playbackFailureIsANotice_data()
    {
        QTest::addColumn<bool>("untrustedServer");
        QTest::addColumn<QString>("notice");
        QTest::newRow("missing") << false << QStringLiteral("No se pudo cargar el audio.");
        QTest::newRow("untrusted certificate")
            << true << QStringLiteral("La conexión segura con el servidor no es de confianza.");
    }
    void playbackFailureIsANotice()
    {
        QFETCH(bool, untrustedServer);
        QFETCH(QString, notice);
        TestHttpServer server;
        FakeCatalogue catalogue(server);
        TestHttpServer secure(TestHttpServer::Security::SelfSignedTls);
        TestResponse wav;
        wav.body = wavTone(0.5);
        wav.headers = {{"Content-Type", "audio/wav"}};
        secure.route("/uno.wav", wav);
        QmlTestApp app(server.baseUrl());
        QVERIFY2(app.load(), qPrintable(app.errorText()));
        const AudiobookPtr book = bookNamed(QStringLiteral("sin-audio"), QStringLiteral("Sin audio"));
        Chapter chapter;
        chapter.id = QStringLiteral("1");
        chapter.title = QStringLiteral("Uno");
        chapter.audioUrl = untrustedServer ? secure.baseUrl().toString() + QStringLiteral("/uno.wav")
                                           : server.baseUrl().toString() + QStringLiteral("/no-existe.mp3");
        QVERIFY_THROWS_EXCEPTION(
            Failure,
            syncWait(app.app().audioPlayerService().loadBook(book, {chapter}, 0), std::chrono::seconds(30)));

        app.evaluate(QStringLiteral("Player.play()"));
        QVERIFY(QmlTestApp::waitFor([&] { return QmlTestApp::isShown(app.find("noticeBar")); }, 30000));
        QVERIFY(!app.evaluate("Player.playing").toBool());
        QCOMPARE(QmlTestApp::findIn(app.find("noticeBar"), "snackBarText")->property("text").toString(),
                 notice);
        // Nothing got past the handshake with the untrusted server.
        QVERIFY(secure.requests().isEmpty());
    }
};

QTEST_MAIN(NoticesScreenTest)
#include "test_qml_notices.moc"
