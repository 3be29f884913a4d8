// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The app's composition root and the per-key lookups it holds.
#include "app/app_root.h"

#include "services/sync_wait.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

QCoro::Task<int> lengthLater(QString key, int* calls)
{
    ++*calls;
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    if (key == QLatin1String("boom"))
        throw Failure(Failure::Kind::NoConnection, QStringLiteral("Sin conexión."));
    co_return int(key.size());
}

// A compute for `lookup` that counts its runs in `calls`.
auto lengthOf(const QString& key, int* calls)
{
    return [key, calls] { return lengthLater(key, calls); };
}

} // namespace

class AppRootTest : public QObject {
    Q_OBJECT

private slots:
    // The user's folders are the platform's, without a doubled "Quillora/Quillora", and what an earlier
    // version kept there moves once: data to the data folder, preferences to the settings folder, the
    // cache to the cache folder; nothing already in the new place is overwritten.
    void foldersAreThePlatformsAndEarlierOnesMoveOnce()
    {
        QTemporaryDir home;
        const QDir dir(home.path());
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toUtf8());
        const auto write = [&dir](const QString& path, const QByteArray& content) {
            QDir().mkpath(QFileInfo(dir.filePath(path)).absolutePath());
            QFile file(dir.filePath(path));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        };
        write(QStringLiteral("data/Quillora/Quillora/databases/quillora.db"), "old db");
        write(QStringLiteral("data/Quillora/Quillora/documents/downloads/7/1.mp3"), "audio");
        write(QStringLiteral("data/Quillora/Quillora/preferences.ini"), "[a]\nb=1\n");
        write(QStringLiteral("cache/Quillora/Quillora/images/cover"), "image");
        write(QStringLiteral("cache/Quillora/images/newer"), "kept");

        QProcessEnvironment environment;
        const Config config = Config::fromEnvironment(environment);
        QCOMPARE(config.databasesDir, dir.filePath(QStringLiteral("data/Quillora/databases")));
        QCOMPARE(config.documentsDir, dir.filePath(QStringLiteral("data/Quillora/documents")));
        QCOMPARE(config.preferencesPath, dir.filePath(QStringLiteral("config/Quillora/preferences.ini")));
        QCOMPARE(config.cacheDir, dir.filePath(QStringLiteral("cache/Quillora")));

        const auto read = [&dir](const QString& path) {
            QFile file(dir.filePath(path));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QCOMPARE(read(QStringLiteral("data/Quillora/databases/quillora.db")), QByteArray("old db"));
        QCOMPARE(read(QStringLiteral("data/Quillora/documents/downloads/7/1.mp3")), QByteArray("audio"));
        QCOMPARE(read(QStringLiteral("config/Quillora/preferences.ini")), QByteArray("[a]\nb=1\n"));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("data/Quillora/Quillora"))));
        // The cache's "images" was there already: the newer one stays, the older one goes.
        QCOMPARE(read(QStringLiteral("cache/Quillora/images/newer")), QByteArray("kept"));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("cache/Quillora/Quillora"))));

        // A second start finds nothing to move and changes nothing.
        write(QStringLiteral("data/Quillora/databases/quillora.db"), "newer db");
        Config::fromEnvironment(environment);
        QCOMPARE(read(QStringLiteral("data/Quillora/databases/quillora.db")), QByteArray("newer db"));
    }

    void lookupSharesOneComputationPerKeyAndForgetsFailures()
    {
        int calls = 0;
        Lookup<QString, int> lookup;

        // Readers during the computation share it.
        auto pending = lookup.read("abc", lengthOf("abc", &calls));
        QVERIFY(pending->isPending());
        QCOMPARE(lookup.read("abc", lengthOf("abc", &calls)), pending);
        QCOMPARE(syncWait(lookup.wait("abc", lengthOf("abc", &calls))), 3);
        QCOMPARE(syncWait(lookup.wait(QString("ab") + "c", lengthOf("abc", &calls))), 3);
        QCOMPARE(calls, 1);

        // A failure reaches the readers of its computation, then the next read asks again.
        auto failing = lookup.read("boom", lengthOf("boom", &calls));
        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(failing->wait()));
        QCOMPARE(failing->failureMessage(), QStringLiteral("Sin conexión."));
        QVERIFY(!lookup.holds("boom"));
        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(lookup.wait("boom", lengthOf("boom", &calls))));
        QCOMPARE(calls, 3);
    }

    void lookupForgetsValuesItDoesNotKeep()
    {
        int calls = 0;
        Lookup<QString, int> lookup([](const int& length) { return length != 2; });
        QCOMPARE(syncWait(lookup.wait("ab", lengthOf("ab", &calls))), 2);
        QCOMPARE(syncWait(lookup.wait("ab", lengthOf("ab", &calls))), 2);
        QCOMPARE(calls, 2);
        QCOMPARE(syncWait(lookup.wait("abc", lengthOf("abc", &calls))), 3);
        QCOMPARE(syncWait(lookup.wait("abc", lengthOf("abc", &calls))), 3);
        QCOMPARE(calls, 3);
    }

    void recomputeReplacesTheHeldOutcome()
    {
        int calls = 0;
        Lookup<QString, int> lookup;
        QCOMPARE(syncWait(lookup.wait("abcd", lengthOf("abcd", &calls))), 4);
        auto old = lookup.read("abcd", lengthOf("abcd", &calls));
        QSignalSpy superseded(old.get(), &LookupOutcomeBase::superseded);
        lookup.recompute("abcd", lengthOf("abcd", &calls));
        QCOMPARE(superseded.count(), 1);
        QVERIFY(lookup.read("abcd", lengthOf("abcd", &calls)) != old);
        QCOMPARE(syncWait(lookup.wait("abcd", lengthOf("abcd", &calls))), 4);
        QCOMPARE(calls, 2);
    }

    // Each engine's singletons are the objects of the app attached to it, so two apps side by side
    // (as tests build them) never mix.
    void singletonsAreTheAttachedAppsObjects()
    {
        QTemporaryDir first;
        QTemporaryDir second;
        AppRoot one(Config::underRoot(first.path(), {}, {}));
        AppRoot two(Config::underRoot(second.path(), {}, {}));
        QQmlEngine engineOne;
        QQmlEngine engineTwo;
        one.attach(engineOne);
        two.attach(engineTwo);
        const QByteArray source = R"(
            import QtQml
            import Quillora
            QtObject {
                property var player: Player
                property var catalog: Catalog
                property var notices: Notices
                property var settings: Settings
                property var actions: BookActions
            })";
        const auto singletons = [&](QQmlEngine& engine) {
            QQmlComponent component(&engine);
            component.setData(source, QUrl());
            std::unique_ptr<QObject> object(component.create());
            if (!object)
                qWarning("%s", qPrintable(component.errorString()));
            return !object ? std::tuple<QObject*, QObject*, QObject*, QObject*, QObject*>()
                           : std::make_tuple(object->property("player").value<QObject*>(),
                                             object->property("catalog").value<QObject*>(),
                                             object->property("notices").value<QObject*>(),
                                             object->property("settings").value<QObject*>(),
                                             object->property("actions").value<QObject*>());
        };
        QCOMPARE(singletons(engineOne),
                 std::make_tuple(static_cast<QObject*>(&one.player()), static_cast<QObject*>(&one.catalog()),
                                 static_cast<QObject*>(&one.notices()),
                                 static_cast<QObject*>(&one.settings()),
                                 static_cast<QObject*>(&one.bookActions())));
        QCOMPARE(std::get<0>(singletons(engineTwo)), static_cast<QObject*>(&two.player()));
    }
};

QTEST_MAIN(AppRootTest)
#include "test_app_root.moc"
