// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/app_root.h"
#include "app/book_lookups.h"
#include "app/favorites_notifier.h"
#include "services/database_service.h"
#include "services/sync_wait.h"
#include "test_fixtures.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <memory>

Q_IMPORT_QML_PLUGIN(QuilloraPlugin)

namespace {

QStringList titlesOf(const QList<AudiobookPtr>& books)
{
    QStringList titles;
    for (const AudiobookPtr& b : books)
        titles.append(b->title);
    return titles;
}

} // namespace

class FavoritesTest : public QObject {
    Q_OBJECT

private slots:
    void toggleFollowsTheDatabaseAndTheFlag()
    {
        QTemporaryDir dir;
        AppRoot app(Config::underRoot(dir.path(), {}, {}));
        syncWait(app.databaseService().addFavorite(book("1", "Niebla")));

        FavoritesNotifier& favorites = app.favorites();
        syncWait(favorites.load());
        QCOMPARE(titlesOf(favorites.state()), QStringList({"Niebla"}));
        QCOMPARE(favorites.books()->count(), 1);

        // The flag is computed once and held, until a toggle of that book computes it afresh.
        BookLookups& lookups = app.lookups();
        const auto flag = [&](const QString& id) { return syncWait(lookups.isFavorite(id)->wait()); };
        QCOMPARE(flag("2"), false);
        auto held = lookups.isFavorite("2");
        const AudiobookPtr marianela = book("2", "Marianela");
        syncWait(favorites.toggle(marianela));
        QCOMPARE(titlesOf(favorites.state()), QStringList({"Marianela", "Niebla"}));
        QVERIFY(lookups.isFavorite("2") != held);
        QCOMPARE(flag("2"), true);

        syncWait(favorites.toggle(marianela));
        QCOMPARE(titlesOf(favorites.state()), QStringList({"Niebla"}));
        QCOMPARE(flag("2"), false);
        QCOMPARE(flag("1"), true);
    }

    void unavailableDatabase()
    {
        QTemporaryDir dir;
        Config config = Config::underRoot(dir.path(), {}, {});
        // The databases folder cannot be created: a file stands in its place.
        QFile blocker(config.databasesDir);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        AppRoot app(config);
        FavoritesNotifier& favorites = app.favorites();
        QSignalSpy changes(&favorites, &FavoritesNotifier::stateChanged);
        QTRY_VERIFY_WITH_TIMEOUT(changes.count() >= 1, 30000);
        QVERIFY(favorites.state().isEmpty());

        const int before = int(changes.count());
        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(favorites.toggle(book("1", "Niebla"))));
        QVERIFY(favorites.state().isEmpty());
        QCOMPARE(changes.count(), before);
        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(app.lookups().isFavorite("1")->wait()));

        // From a screen, the failed toggle is a notice that offers to try again.
        favorites.toggle(Book(book("1", "Niebla")));
        QTRY_COMPARE_WITH_TIMEOUT(app.notices().count(), 1, 30000);
        QVERIFY(app.notices().latestRetryable());
    }

    void qmlHeartFollowsTheToggle()
    {
        QTemporaryDir dir;
        AppRoot app(Config::underRoot(dir.path(), {}, {}));
        QQmlEngine engine;
        app.attach(engine);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQml
            import Quillora
            QtObject {
                id: root
                property book target
                property IsFavorite heart: IsFavorite { bookId: root.target.id }
                property int count: Favorites.books.count
                function toggle() { Favorites.toggle(root.target) }
            })",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        root->setProperty("target", QVariant::fromValue(Book(book("7", "Fortunata y Jacinta"))));
        auto* heart = root->property("heart").value<IsFavorite*>();
        QVERIFY(heart);
        QTRY_VERIFY_WITH_TIMEOUT(!heart->loading(), 30000);
        QVERIFY(!heart->value());

        QMetaObject::invokeMethod(root.get(), "toggle");
        QTRY_COMPARE_WITH_TIMEOUT(root->property("count").toInt(), 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!heart->loading() && heart->value(), 30000);
    }
};

QTEST_GUILESS_MAIN(FavoritesTest)
#include "test_favorites.moc"
