// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/app_root.h"
#include "app/recent_books.h"
#include "test_http_server.h"

#include <QNetworkAccessManager>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <memory>

Q_IMPORT_QML_PLUGIN(QuilloraPlugin)

namespace {

// A LibriVox answer listing the books with the given ids.
TestResponse recentAnswer(const QByteArrayList& ids)
{
    QByteArrayList books;
    for (const QByteArray& id : ids)
        books << R"({"id":")" + id + R"(","title":"Libro )" + id + R"("})";
    return TestResponse::json(R"({"books":[)" + books.join(',') + "]}");
}

// An answer the catalogue cannot read: the fetch fails.
TestResponse brokenAnswer()
{
    return TestResponse::json("{\"books\":");
}

struct Fixture {
    QTemporaryDir dir;
    TestHttpServer server;
    AppRoot app{Config::underRoot(dir.path(), server.baseUrl(), server.baseUrl())};
    QQmlEngine engine;
    std::unique_ptr<QObject> recent;

    explicit Fixture(TestResponse first)
    {
        server.route("/api/feed/audiobooks", std::move(first));
        app.attach(engine);
    }

    // Makes the element as a screen does; its fetch starts at once.
    void create()
    {
        QQmlComponent component(&engine);
        component.setData("import Quillora\nRecentBooks {}", QUrl());
        recent.reset(component.create());
        QVERIFY2(recent, qPrintable(component.errorString()));
    }

    bool loading() const { return recent->property("loading").toBool(); }
    bool loaded() const { return recent->property("loaded").toBool(); }
    QStringList ids() const
    {
        const auto* model = qobject_cast<RecentBooks*>(recent.get());
        QStringList shown;
        for (int row = 0; row < model->rowCount(); ++row)
            shown << model->at(row).id();
        return shown;
    }
    void reload() { QVERIFY(QMetaObject::invokeMethod(recent.get(), "reload")); }
    qsizetype fetches() const { return server.requestsTo("/api/feed/audiobooks").size(); }
};

} // namespace

class RecentBooksTest : public QObject {
    Q_OBJECT

private slots:
    // The list arrives by itself; a failed refresh keeps it and leaves no notice.
    void loadsAndKeepsItsBooksOnAFailedRefresh()
    {
        Fixture f(recentAnswer({"n1", "n2"}));
        f.create();
        QVERIFY(f.loading());
        QVERIFY(!f.loaded());
        QTRY_VERIFY_WITH_TIMEOUT(!f.loading(), 30000);
        QVERIFY(f.loaded());
        QCOMPARE(f.ids(), QStringList({"n1", "n2"}));
        QCOMPARE(f.recent->property("count").toInt(), 2);
        QCOMPARE(qobject_cast<RecentBooks*>(f.recent.get())->roleNames().value(BookListModel::BookRole),
                 QByteArray("book"));

        f.server.route("/api/feed/audiobooks", brokenAnswer());
        f.reload();
        QVERIFY(f.loading());
        QTRY_VERIFY_WITH_TIMEOUT(!f.loading(), 30000);
        QCOMPARE(f.fetches(), 2);
        QVERIFY(f.loaded());
        QCOMPARE(f.ids(), QStringList({"n1", "n2"}));
        QCOMPARE(f.app.notices().count(), 0);

        f.server.route("/api/feed/audiobooks", recentAnswer({"n3"}));
        f.reload();
        QTRY_COMPARE_WITH_TIMEOUT(f.ids(), QStringList({"n3"}), 30000);
        QVERIFY(!f.loading());
    }

    // A failed first fetch shows nothing and is no notice; a later reload fills the list.
    void failedFirstFetchShowsNothing()
    {
        Fixture f(brokenAnswer());
        f.create();
        QTRY_VERIFY_WITH_TIMEOUT(!f.loading(), 30000);
        QCOMPARE(f.fetches(), 1);
        QVERIFY(!f.loaded());
        QVERIFY(f.ids().isEmpty());
        QCOMPARE(f.app.notices().count(), 0);

        f.server.route("/api/feed/audiobooks", recentAnswer({"n1"}));
        f.reload();
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 30000);
        QCOMPARE(f.ids(), QStringList({"n1"}));
    }

    // A reload asked while a fetch runs wins: the earlier, slower answer is dropped.
    void aReloadOvertakesTheFetchBefore()
    {
        TestResponse slow = recentAnswer({"old"});
        slow.delayMs = 300;
        Fixture f(slow);
        QSignalSpy answered(&f.app.network(), &QNetworkAccessManager::finished);
        f.create();
        QTRY_COMPARE_WITH_TIMEOUT(f.fetches(), 1, 30000);
        f.server.route("/api/feed/audiobooks", recentAnswer({"new"}));
        f.reload();
        QTRY_COMPARE_WITH_TIMEOUT(f.ids(), QStringList({"new"}), 30000);
        // Both answers have been read once both replies have finished.
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 2, 30000);
        QCoreApplication::processEvents();
        QCOMPARE(f.ids(), QStringList({"new"}));
        QVERIFY(!f.loading());
    }
};

QTEST_MAIN(RecentBooksTest)
#include "test_recent_books.moc"
