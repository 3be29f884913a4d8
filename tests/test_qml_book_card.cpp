// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/book.h"
#include "app/cover_network_factory.h"
#include "qml_test_app.h"
#include "services/cover_cache.h"
#include "test_http_server.h"

#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(QuilloraPlugin)

namespace {

const QByteArray cardScene = R"(
import QtQuick
import Quillora

Window {
    color: AppTheme.pageBackground
    Column {
        BookCard { objectName: "full" }
        BookCard { objectName: "compact"; compact: true; width: 400 }
    }
}
)";

QByteArray pngBytes()
{
    QImage image(32, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TestResponse pngResponse()
{
    TestResponse response;
    response.body = pngBytes();
    response.headers = {{"Content-Type", "image/png"}};
    return response;
}

AudiobookPtr bookWith(std::optional<QString> author, std::optional<QString> duration,
                      std::optional<QString> cover = std::nullopt,
                      QString title = QStringLiteral("Marianela"))
{
    Audiobook fields;
    fields.id = QStringLiteral("77");
    fields.title = std::move(title);
    fields.author = std::move(author);
    fields.totalTimeFormatted = std::move(duration);
    fields.coverUrl = std::move(cover);
    return makeAudiobook(fields);
}

int fileCount(const QString& dir)
{
    int count = 0;
    QDirIterator files(dir, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        ++count;
    }
    return count;
}

} // namespace

class BookCardTest : public QObject {
    Q_OBJECT

private:
    void showBook(QmlTestApp& app, const AudiobookPtr& book)
    {
        QVERIFY2(app.loadQml(cardScene, QSize(400, 600)), qPrintable(app.errorText()));
        for (const char* name : {"full", "compact"})
            app.find(QString::fromLatin1(name))->setProperty("book", QVariant::fromValue(Book(book)));
        // The columns place their texts when the window next draws.
        app.waitForFrame();
    }

private slots:
    void textsFollowTheBooksFields_data()
    {
        QTest::addColumn<bool>("hasAuthor");
        QTest::addColumn<bool>("hasDuration");
        QTest::newRow("author and duration") << true << true;
        QTest::newRow("author only") << true << false;
        QTest::newRow("duration only") << false << true;
        QTest::newRow("title only") << false << false;
    }

    void textsFollowTheBooksFields()
    {
        QFETCH(bool, hasAuthor);
        QFETCH(bool, hasDuration);
        TestHttpServer server;
        QmlTestApp app(server.baseUrl());
        showBook(
            app,
            bookWith(hasAuthor ? std::optional<QString>(QStringLiteral("Benito Pérez Galdós")) : std::nullopt,
                     hasDuration ? std::optional<QString>(QStringLiteral("7:12:05")) : std::nullopt));

        QQuickItem* full = app.find("full");
        QCOMPARE(full->width(), 140.0);
        QCOMPARE(QmlTestApp::isShown(QmlTestApp::findIn(full, "cardAuthor")), hasAuthor);
        // The full tile never shows the duration.
        QVERIFY(!QmlTestApp::findIn(full, "cardDuration"));

        QQuickItem* compact = app.find("compact");
        QQuickItem* title = QmlTestApp::findIn(compact, "cardTitle", true);
        QQuickItem* author = QmlTestApp::findIn(compact, "cardAuthor");
        QQuickItem* duration = QmlTestApp::findIn(compact, "cardDuration");
        QCOMPARE(title->property("text").toString(), QStringLiteral("Marianela"));
        QCOMPARE(QmlTestApp::isShown(author), hasAuthor);
        QCOMPARE(QmlTestApp::isShown(duration), hasDuration);
        if (hasAuthor && hasDuration) {
            // Title, author, duration, top to bottom, their texts 4 apart.
            auto textTop = [](QQuickItem* text) {
                return text->y() + text->property("topPadding").toDouble();
            };
            auto textBottom = [](QQuickItem* text) {
                return text->y() + text->height() - text->property("bottomPadding").toDouble();
            };
            QCOMPARE(textTop(author), textBottom(title) + 4);
            QCOMPARE(textTop(duration), textBottom(author) + 4);
            QCOMPARE(duration->property("text").toString(), QStringLiteral("7:12:05"));
        }
        QVERIFY2(app.errors().isEmpty(), qPrintable(app.errorText()));
    }

    void longTextsAreCutOrWrapped()
    {
        TestHttpServer server;
        QmlTestApp app(server.baseUrl());
        const QString title =
            QStringLiteral("Historia de la vida del Buscón llamado don Pablos, ejemplo de vagabundos y "
                           "espejo de tacaños, con otras novelas ejemplares");
        const QString author =
            QStringLiteral("Francisco de Quevedo y Villegas, caballero de la Orden de Santiago, "
                           "señor de la Torre de Juan Abad");
        showBook(app, bookWith(author, QStringLiteral("5:01:00"), std::nullopt, title));

        for (const char* variant : {"full", "compact"}) {
            QQuickItem* titleText = QmlTestApp::findIn(app.find(variant), "cardTitle", true);
            QCOMPARE(titleText->property("lineCount").toInt(), 2);
            QVERIFY(titleText->property("truncated").toBool());
        }
        QQuickItem* fullAuthor = QmlTestApp::findIn(app.find("full"), "cardAuthor", true);
        QCOMPARE(fullAuthor->property("lineCount").toInt(), 1);
        QVERIFY(fullAuthor->property("truncated").toBool());
        QQuickItem* compactAuthor = QmlTestApp::findIn(app.find("compact"), "cardAuthor", true);
        QVERIFY(compactAuthor->property("lineCount").toInt() > 1);
        QVERIFY(!compactAuthor->property("truncated").toBool());
    }

    void tapAnywhereRunsTheAction()
    {
        TestHttpServer server;
        QmlTestApp app(server.baseUrl());
        showBook(app, bookWith(QStringLiteral("Galdós"), QStringLiteral("1:00:00")));
        for (const char* variant : {"full", "compact"}) {
            QQuickItem* card = app.find(variant);
            QSignalSpy tapped(card, SIGNAL(tapped()));
            app.click(card, QPointF(card->width() - 30, card->height() - 12));
            QCOMPARE(tapped.count(), 1);
        }
    }

    void coverShowsImageOrPlaceholder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("imageShown");
        QTest::newRow("image") << "/covers/ok.png" << true;
        QTest::newRow("error status") << "/covers/missing.jpg" << false;
        QTest::newRow("not an image") << "/covers/page.html" << false;
        QTest::newRow("no answer") << "/covers/cut.jpg" << false;
    }

    void coverShowsImageOrPlaceholder()
    {
        QFETCH(QString, path);
        QFETCH(bool, imageShown);
        TestHttpServer server;
        server.route("/covers/ok.png", pngResponse());
        server.route("/covers/missing.jpg", TestResponse::json("{}", 404));
        TestResponse html;
        html.body = "<html><body>no es una imagen</body></html>";
        html.headers = {{"Content-Type", "image/jpeg"}};
        server.route("/covers/page.html", html);
        TestResponse cut = pngResponse();
        cut.cutAfter = 20;
        server.route("/covers/cut.jpg", cut);

        QmlTestApp app(server.baseUrl());
        showBook(app, bookWith(QStringLiteral("Galdós"), std::nullopt, server.baseUrl().toString() + path));

        for (const char* variant : {"full", "compact"}) {
            QQuickItem* card = app.find(variant);
            QQuickItem* image = QmlTestApp::findIn(card, "coverImage");
            // Image.Ready is 1, Image.Error is 3.
            QVERIFY(QmlTestApp::waitFor(
                [&] { return image->property("status").toInt() == (imageShown ? 1 : 3); }));
            QCOMPARE(QmlTestApp::isShown(image), imageShown);
            QCOMPARE(QmlTestApp::isShown(QmlTestApp::findIn(card, "coverPlaceholder")), !imageShown);
        }
        if (imageShown) // The image went through the disk cache.
            QVERIFY(fileCount(app.app().config().cacheDir) > 0);
    }

    void bookWithoutCoverMakesNoRequest()
    {
        TestHttpServer server;
        QmlTestApp app(server.baseUrl());
        showBook(app, bookWith(QStringLiteral("Galdós"), std::nullopt));
        for (const char* variant : {"full", "compact"}) {
            // An image with an address starts loading the moment it has it; this one never will.
            QQuickItem* image = QmlTestApp::findIn(app.find(variant), "coverImage");
            QCOMPARE(image->property("source").toUrl(), QUrl());
            QCOMPARE(image->property("status").toInt(), 0); // Image.Null
            QVERIFY(QmlTestApp::isShown(QmlTestApp::findIn(app.find(variant), "coverPlaceholder")));
        }
        QCOMPARE(server.requests().size(), 0);
    }

    void onlyDeviceBooksShowLocalPictures_data()
    {
        QTest::addColumn<QString>("bookId");
        QTest::addColumn<QString>("kind"); // the cover: a local file or inline data
        QTest::addColumn<bool>("imageShown");
        QTest::newRow("device book, its folder's picture") << "local_1"
                                                           << "file" << true;
        QTest::newRow("catalogue book, a local file") << "77"
                                                      << "file" << false;
        QTest::newRow("catalogue book, inline data") << "77"
                                                     << "data" << false;
    }

    // A catalogue record stored before addresses were checked may name a local picture or inline data:
    // the card shows the placeholder and loads nothing. A device book shows its own picture.
    void onlyDeviceBooksShowLocalPictures()
    {
        QFETCH(QString, bookId);
        QFETCH(QString, kind);
        QFETCH(bool, imageShown);
        QTemporaryDir dir;
        QFile picture(dir.filePath(QStringLiteral("portada.png")));
        QVERIFY(picture.open(QIODevice::WriteOnly) && picture.write(pngBytes()) > 0);
        picture.close();
        Audiobook fields;
        fields.id = bookId;
        fields.title = QStringLiteral("Marianela");
        fields.coverUrl = kind == QLatin1String("file") ? QUrl::fromLocalFile(picture.fileName()).toString()
                                                        : QStringLiteral("data:image/png;base64,") +
                                                              QString::fromLatin1(pngBytes().toBase64());
        TestHttpServer server;
        QmlTestApp app(server.baseUrl());
        showBook(app, makeAudiobook(fields));
        for (const char* variant : {"full", "compact"}) {
            QQuickItem* image = QmlTestApp::findIn(app.find(variant), "coverImage");
            if (imageShown)
                QVERIFY(QmlTestApp::waitFor([&] { return image->property("status").toInt() == 1; }));
            else
                QCOMPARE(image->property("source").toUrl(), QUrl());
            QCOMPARE(QmlTestApp::isShown(QmlTestApp::findIn(app.find(variant), "coverPlaceholder")),
                     !imageShown);
        }
    }

    void archiveBookWithoutCoverShowsTheItemImage()
    {
        TestHttpServer server;
        server.route("/services/img/cuentos_andersen_librivox", pngResponse());
        QmlTestApp app(server.baseUrl());
        Audiobook fields;
        fields.id = QStringLiteral("cuentos_andersen_librivox");
        fields.title = QStringLiteral("Cuentos de Andersen");
        fields.archiveIdentifier = fields.id;
        const AudiobookPtr book = makeAudiobook(fields);
        showBook(app, book);

        for (const char* variant : {"full", "compact"}) {
            QQuickItem* image = QmlTestApp::findIn(app.find(variant), "coverImage");
            QVERIFY(QmlTestApp::waitFor([&] { return image->property("status").toInt() == 1; }));
        }
        // The screens' picture; the record keeps having no cover of its own.
        QVERIFY(!book->coverUrl);
        QVERIFY(!server.requestsTo("/services/img/cuentos_andersen_librivox").isEmpty());
    }

    // The covers' network manager fetches web addresses only, whoever asks it.
    void coverManagerFetchesOnlyTheWeb()
    {
        QTemporaryDir dir;
        QFile picture(dir.filePath(QStringLiteral("portada.png")));
        QVERIFY(picture.open(QIODevice::WriteOnly) && picture.write(pngBytes()) > 0);
        picture.close();
        CoverCache covers(dir.filePath(QStringLiteral("cache")));
        CoverNetworkFactory factory(covers);
        QObject parent;
        QNetworkAccessManager* manager = factory.create(&parent);
        for (const QUrl& url :
             {QUrl::fromLocalFile(picture.fileName()),
              QUrl(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(pngBytes().toBase64()))}) {
            QNetworkReply* reply = manager->get(QNetworkRequest(url));
            QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 30000);
            QCOMPARE(reply->error(), QNetworkReply::ProtocolUnknownError);
            QCOMPARE(reply->readAll(), QByteArray());
        }
    }

    void coverSeenOnceIsReadFromDisk_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("cacheControl");
        QTest::newRow("no freshness headers") << QByteArray("/covers/once.png") << QByteArray();
        QTest::newRow("no-cache") << QByteArray("/covers/once.png") << QByteArray("no-cache");
        QTest::newRow("through a redirect") << QByteArray("/services/img/once") << QByteArray();
    }

    void coverSeenOnceIsReadFromDisk()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, cacheControl);
        TestHttpServer server;
        TestResponse image = pngResponse();
        if (!cacheControl.isEmpty())
            image.headers.append({"Cache-Control", cacheControl});
        server.route("/covers/once.png", image);
        server.route("/services/img/once",
                     TestResponse::redirect(server.baseUrl().toEncoded() + "/covers/once.png"));
        QTemporaryDir cacheDir;
        const QUrl url(server.baseUrl().toString() + QString::fromLatin1(path));
        auto fetch = [&] {
            // A new factory and manager each time, as after a restart of the app.
            CoverCache covers(cacheDir.path());
            CoverNetworkFactory factory(covers);
            QObject parent;
            QNetworkAccessManager* manager = factory.create(&parent);
            QNetworkReply* reply = manager->get(QNetworkRequest(url));
            QSignalSpy finished(reply, &QNetworkReply::finished);
            if (!finished.wait(5000))
                return QByteArray();
            const QByteArray body = reply->readAll();
            // The cache entry is committed once the reply has wound down.
            QSignalSpy gone(reply, &QObject::destroyed);
            reply->deleteLater();
            return gone.wait(5000) ? body : QByteArray();
        };
        const QByteArray first = fetch();
        const QByteArray second = fetch();
        QCOMPARE(first, pngBytes());
        QCOMPARE(second, first);
        QCOMPARE(server.requestsTo("/covers/once.png").size(), 1);
        QCOMPARE(server.requestsTo(path).size(), 1);
    }
};

QTEST_MAIN(BookCardTest)
#include "test_qml_book_card.moc"
