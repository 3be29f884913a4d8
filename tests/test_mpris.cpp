// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The player as a desktop shell sees it over MPRIS, on a private session bus: the shell drives
// playback and reads back what plays.
#include "app/app_root.h"
#include "app/cover_network_factory.h"
#include "generated_audio.h"
#include "platform/mpris.h"
#include "private_bus.h"
#include "services/sync_wait.h"
#include "test_http_server.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// The well-known name the first player claims; a second one on the same bus appends an instance
// suffix to it, as the last test checks.
const QString service = QStringLiteral("org.mpris.MediaPlayer2.quillora");
const QString path = QStringLiteral("/org/mpris/MediaPlayer2");
const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// Writes a tone of `seconds` to `folder`/`name`.
void writeTone(const QString& folder, const QString& name, double seconds)
{
    // QFile::open creates the file but not its folder, so the folder has to exist first.
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(name));
    // A failed check here marks the test as failed but returns from this helper alone; the calling
    // test runs on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(wavTone(seconds));
}

} // namespace

// What the shell hears: PropertiesChanged of the Player interface and Seeked.
class ShellListener : public QObject {
    Q_OBJECT

public:
    // One map per signal in order of arrival, newest last. Each holds just the properties that
    // signal carried, not the player's whole state.
    QList<QVariantMap> changes;
    // Positions in microseconds, the MPRIS unit; the tests divide by 1000 before comparing with
    // milliseconds.
    QList<qlonglong> seeks;

    // The latest announced value of `name`.
    QVariant lastChanged(const QString& name) const
    {
        // Searches from the newest signal back, because the latest one may not mention `name`.
        // After {Rate: 1.5} and then {Volume: 0.5}, asking for Rate passes over the second map and
        // returns 1.5.
        for (auto it = changes.crbegin(); it != changes.crend(); ++it) {
            if (it->contains(name))
                return it->value(name);
        }
        // An invalid variant when nothing was announced. It converts to an empty string, so a test
        // polling for "Playing" simply keeps waiting.
        return {};
    }

public slots:
    // The signature must stay in step with the SLOT string in Desktop's constructor, which is
    // matched at run time, not by the compiler. The unnamed list holds the names of properties
    // invalidated without a value.
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&)
    {
        // PropertiesChanged belongs to the shared Properties interface and names the interface
        // concerned in its first argument, so changes to other interfaces on the same object path
        // have to be filtered out here.
        if (interface != playerInterface)
            return;
        // A map inside the map (the metadata) arrives still marshalled.
        QVariantMap values = changed;
        for (auto it = values.begin(); it != values.end(); ++it) {
            // Unpacked in place in the copy, so that the tests can call toMap() on an announced
            // Metadata value and look up the title in it.
            if (it->userType() == qMetaTypeId<QDBusArgument>())
                *it = qdbus_cast<QVariantMap>(it->value<QDBusArgument>());
        }
        changes.append(values);
    }
    void seeked(qlonglong position) { seeks.append(position); }
};

// One app on the private bus, and a shell connection beside it.
struct Desktop {
    // Declared first, so that the bus is there before the connections made from it and goes after
    // every other member.
    PrivateBus bus;
    QTemporaryDir data;
    std::unique_ptr<AppRoot> root;
    std::unique_ptr<Mpris> mpris;
    // QDBusConnection has no default constructor, so this is a placeholder until the constructor
    // assigns the real connection.
    QDBusConnection shell{QString()};
    ShellListener listener;
    int raised = 0;
    int quits = 0;
    // One entry for each time the callback ran, each with the list of paths it was given.
    QList<QStringList> opened; // what OpenUri handed to the app

    // `coverLimit` becomes the cover cache's size limit; the pruning test passes a small one so
    // that a few files exceed it.
    explicit Desktop(qint64 coverLimit = CoverCache::defaultLimit)
    {
        Config config = Config::underRoot(data.path(), {}, {});
        config.audioOutput = QStringLiteral("null");
        config.coverCacheLimit = coverLimit;
        root = std::make_unique<AppRoot>(config);
        // A plain pointer for the callback below; `root` keeps ownership.
        AppRoot* app = root.get();
        // The app and the shell get separate connections, so that the tests' calls and the
        // player's signals pass over the bus as they would between two programs. Mpris is handed
        // the player, settings and cover cache that belong to `root`, which therefore has to be
        // built first.
        mpris = std::make_unique<Mpris>(bus.connect(QStringLiteral("app")), root->player(),
                                        root->audioPlayerService(), root->settings(), root->coverCache(),
                                        WindowActions{[this] { ++raised; }, [this] { ++quits; }},
                                        [this, app](const QStringList& paths) {
                                            // Recorded before it is passed on, so a test can check
                                            // what OpenUri let through whatever then becomes of
                                            // the path.
                                            opened.append(paths);
                                            app->pathOpener().open(paths);
                                        });
        shell = bus.connect(QStringLiteral("shell"));
        // Subscribed here, before a test can start playback, so that the listener hears the
        // announcements from the first one on.
        shell.connect(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                      QStringLiteral("PropertiesChanged"), &listener,
                      SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        shell.connect(service, path, playerInterface, QStringLiteral("Seeked"), &listener,
                      SLOT(seeked(qlonglong)));
    }

    // Mpris goes first because it works with objects owned by `root`. Both go while the listener,
    // the counters and the shell connection still exist, since the callbacks write to this
    // struct's members.
    ~Desktop()
    {
        mpris.reset();
        root.reset();
    }

    // Asks over the bus on each call, so it gives the value at this moment. What was announced is
    // kept apart, in the listener, and the tests check both: a property can read correctly without
    // its change having been signalled.
    QVariant get(const QString& name, const QString& interface = playerInterface)
    {
        return readProperty(shell, service, path, interface, name);
    }
    // Returns the reply itself, so a test can tell a normal reply from an error by its type.
    QDBusMessage call(const QString& method, const QVariantList& arguments = {},
                      const QString& interface = playerInterface)
    {
        return callAndWait(shell, service, path, interface, method, arguments);
    }
    QVariantMap metadata() { return get(QStringLiteral("Metadata")).toMap(); }
    QString title() { return metadata().value(QStringLiteral("xesam:title")).toString(); }
    // Microseconds to milliseconds: 20'000'000 becomes 20'000.
    qint64 positionMs() { return get(QStringLiteral("Position")).toLongLong() / 1000; }
};

// Each test builds its own Desktop, with a bus and a data folder of its own, so no playback state
// or setting passes from one test to the next.
class MprisTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before the tests and, if it fails, runs none of them. A missing
    // dbus-daemon is thus reported once instead of as a timeout in each test.
    void initTestCase()
    {
        PrivateBus bus;
        if (bus.address().isEmpty())
            QFAIL("dbus-daemon could not be started");
    }

    void identifiesItselfAndWaitsForABook()
    {
        Desktop desktop;
        QCOMPARE(desktop.mpris->serviceName(), service);
        QCOMPARE(desktop.get(QStringLiteral("Identity"), rootInterface).toString(),
                 QStringLiteral("Quillora"));
        QCOMPARE(desktop.get(QStringLiteral("DesktopEntry"), rootInterface).toString(),
                 QStringLiteral("org.quillora.Quillora"));
        QCOMPARE(desktop.get(QStringLiteral("CanRaise"), rootInterface).toBool(), true);
        QCOMPARE(desktop.get(QStringLiteral("CanQuit"), rootInterface).toBool(), true);
        // Stopped stands for an empty player. With a book loaded, the Stop call leads to Paused
        // instead, as the next test shows.
        QCOMPARE(desktop.get(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
        QCOMPARE(desktop.get(QStringLiteral("CanPlay")).toBool(), false);
        QCOMPARE(desktop.get(QStringLiteral("CanGoNext")).toBool(), false);
        QVERIFY(desktop.metadata().isEmpty());
        // These bounds are the ones applied to writes of Rate: the next test writes 4.0 and reads
        // back 3.0.
        QCOMPARE(desktop.get(QStringLiteral("MinimumRate")).toDouble(), 0.5);
        QCOMPARE(desktop.get(QStringLiteral("MaximumRate")).toDouble(), 3.0);

        // Nothing to play: the transport does nothing and fails nothing.
        QCOMPARE(desktop.call(QStringLiteral("Play")).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(desktop.call(QStringLiteral("Next")).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(desktop.root->notices().count(), 0);

        // Raise and Quit belong to the root interface, so the default Player interface has to be
        // overridden.
        desktop.call(QStringLiteral("Raise"), {}, rootInterface);
        desktop.call(QStringLiteral("Quit"), {}, rootInterface);
        // Checked without polling, so the callbacks must have run by the time the calls have
        // returned.
        QCOMPARE(desktop.raised, 1);
        QCOMPARE(desktop.quits, 1);
    }

    void shellDrivesTheBookAndReadsItBack_data()
    {
        // The whole scenario runs once per row, with the same expected positions and tolerances:
        // the filters must not shift what the shell reads.
        QTest::addColumn<bool>("filters"); // levelling, mono and skipping silence
        QTest::newRow("plain") << false;
        QTest::newRow("levelled, mono, skipping silence") << true;
    }
    void shellDrivesTheBookAndReadsItBack()
    {
        QFETCH(bool, filters);
        Desktop desktop;
        // Set before the book is opened, so that playback starts with the filters already chosen.
        desktop.root->settings().setLevelVolume(filters);
        desktop.root->settings().setMonoAudio(filters);
        desktop.root->settings().setSkipSilence(filters);
        // The underscore is deliberate: the album title checked below is "Mi libro", with a space.
        const QString folder = QDir(desktop.data.path()).filePath(QStringLiteral("Mi_libro"));
        // Written in reverse, and with a 10, so that neither creation order nor plain text order
        // gives the right result: text order puts "Capítulo 10" before "Capítulo 2", natural order
        // gives 1, 2, 10.
        for (const QString& name : {QStringLiteral("Capítulo 10.wav"), QStringLiteral("Capítulo 2.wav"),
                                    QStringLiteral("Capítulo 1.wav")})
            writeTone(folder, name, 30);

        // The shell hands over a folder, which plays as a book in natural order.
        desktop.call(QStringLiteral("OpenUri"), {QUrl::fromLocalFile(folder).toString()});
        // Polled, since the reply to OpenUri does not mean that the book is playing yet.
        QTRY_COMPARE_WITH_TIMEOUT(desktop.get(QStringLiteral("PlaybackStatus")).toString(),
                                  QStringLiteral("Playing"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(desktop.listener.lastChanged(QStringLiteral("PlaybackStatus")).toString(),
                                  QStringLiteral("Playing"), 30000);
        // Kept as a snapshot of the first chapter; its track id is used again for SetPosition
        // below, while that chapter is still current.
        QVariantMap metadata = desktop.metadata();
        QCOMPARE(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Capítulo 1"));
        QCOMPARE(metadata.value(QStringLiteral("xesam:album")).toString(), QStringLiteral("Mi libro"));
        QVERIFY(metadata.value(QStringLiteral("mpris:trackid"))
                    .value<QDBusObjectPath>()
                    .path()
                    .startsWith(QStringLiteral("/org/quillora/Quillora/")));
        // Read afresh on each attempt instead of from the snapshot, as the length may become known
        // after playback starts. 30 seconds are 30'000'000 microseconds.
        QTRY_COMPARE_WITH_TIMEOUT(desktop.metadata().value(QStringLiteral("mpris:length")).toLongLong(),
                                  30'000'000LL, 10000);
        QCOMPARE(desktop.get(QStringLiteral("CanGoNext")).toBool(), true);
        QCOMPARE(desktop.get(QStringLiteral("CanSeek")).toBool(), true);

        desktop.call(QStringLiteral("Pause"));
        QTRY_COMPARE_WITH_TIMEOUT(desktop.get(QStringLiteral("PlaybackStatus")).toString(),
                                  QStringLiteral("Paused"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(desktop.listener.lastChanged(QStringLiteral("PlaybackStatus")).toString(),
                                  QStringLiteral("Paused"), 30000);
        desktop.call(QStringLiteral("PlayPause"));
        QTRY_COMPARE_WITH_TIMEOUT(desktop.get(QStringLiteral("PlaybackStatus")).toString(),
                                  QStringLiteral("Playing"), 30000);
        desktop.call(QStringLiteral("PlayPause"));
        QTRY_COMPARE_WITH_TIMEOUT(desktop.get(QStringLiteral("PlaybackStatus")).toString(),
                                  QStringLiteral("Paused"), 30000);

        // Seeks, relative and absolute, each announced with the position reached.
        const qint64 before = desktop.positionMs();
        // Playback is paused here, so `before` stays a firm base. From 400 ms, a seek of 10 s
        // should land near 10'400 ms, give or take less than 500.
        desktop.call(QStringLiteral("Seek"), {qlonglong(10'000'000)});
        QTRY_VERIFY_WITH_TIMEOUT(!desktop.listener.seeks.isEmpty(), 30000);
        QVERIFY(qAbs(desktop.listener.seeks.last() / 1000 - (before + 10'000)) < 500);
        QVERIFY(qAbs(desktop.positionMs() - (before + 10'000)) < 500);
        const QVariant track = metadata.value(QStringLiteral("mpris:trackid"));
        // Takes an absolute position, and the track id it is meant for, which has to be that of
        // the current track.
        desktop.call(QStringLiteral("SetPosition"), {track, qlonglong(20'000'000)});
        // Exactly two announcements: one for the relative seek and one for this.
        QTRY_COMPARE_WITH_TIMEOUT(desktop.listener.seeks.size(), 2, 30000);
        QVERIFY(qAbs(desktop.listener.seeks.last() / 1000 - 20'000) < 500);
        // A position for another track is not this one's.
        desktop.call(QStringLiteral("SetPosition"),
                     {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/quillora/Quillora/other"))),
                      qlonglong(1'000'000)});
        // Had the call been obeyed, the position would be 1'000 ms, 19 s away and far outside the
        // tolerance.
        QVERIFY(qAbs(desktop.positionMs() - 20'000) < 500);

        // The rate follows the speed control, within its range.
        QVERIFY(writeProperty(desktop.shell, service, path, playerInterface, QStringLiteral("Rate"), 1.5));
        QTRY_COMPARE_WITH_TIMEOUT(desktop.root->player().speed(), 1.5, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(desktop.listener.lastChanged(QStringLiteral("Rate")).toDouble(), 1.5,
                                  30000);
        // Out of range, yet the write itself succeeds; the value is cut to the maximum rate rather
        // than refused.
        QVERIFY(writeProperty(desktop.shell, service, path, playerInterface, QStringLiteral("Rate"), 4.0));
        QTRY_COMPARE_WITH_TIMEOUT(desktop.get(QStringLiteral("Rate")).toDouble(), 3.0, 30000);

        // The volume is the user's setting: the shell's change is stored and played at (boosted when
        // the boost is on), and the settings screen's change is announced.
        desktop.root->settings().setVolumeBoost(true);
        QVERIFY(writeProperty(desktop.shell, service, path, playerInterface, QStringLiteral("Volume"), 0.5));
        // The setting and the shell's Volume both hold the 0.5 that was written. The boost shows
        // only in the volume the audio service plays at: 0.75, one and a half times as much.
        QCOMPARE(desktop.root->settings().state().volume(), 0.5);
        QCOMPARE(desktop.root->audioPlayerService().currentVolume(), 0.75);
        QTRY_COMPARE_WITH_TIMEOUT(desktop.listener.lastChanged(QStringLiteral("Volume")).toDouble(), 0.5,
                                  30000);
        // The other direction: changed inside the app, heard by the shell.
        desktop.root->settings().setVolume(0.8);
        QTRY_COMPARE_WITH_TIMEOUT(desktop.listener.lastChanged(QStringLiteral("Volume")).toDouble(), 0.8,
                                  30000);
        QCOMPARE(desktop.get(QStringLiteral("Volume")).toDouble(), 0.8);

        // Next and previous move by chapter; previous after 3 seconds goes back to the chapter's start.
        desktop.call(QStringLiteral("Next"));
        // The book was left paused, so Next has to start playback as well as change chapter; the
        // status is checked after the titles.
        QTRY_COMPARE_WITH_TIMEOUT(desktop.title(), QStringLiteral("Capítulo 2"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(desktop.listener.lastChanged(QStringLiteral("Metadata"))
                                      .toMap()
                                      .value(QStringLiteral("xesam:title"))
                                      .toString(),
                                  QStringLiteral("Capítulo 2"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(desktop.get(QStringLiteral("PlaybackStatus")).toString(),
                                  QStringLiteral("Playing"), 30000);
        desktop.call(QStringLiteral("Next"));
        QTRY_COMPARE_WITH_TIMEOUT(desktop.title(), QStringLiteral("Capítulo 10"), 30000);
        // The third of three chapters, so there is nothing further to go to.
        QTRY_COMPARE_WITH_TIMEOUT(desktop.get(QStringLiteral("CanGoNext")).toBool(), false, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(desktop.listener.lastChanged(QStringLiteral("CanGoNext")).toBool(), false,
                                  30000);
        // Takes the position past the 3 second mark, so that the first Previous restarts this
        // chapter instead of leaving it.
        desktop.call(QStringLiteral("Seek"), {qlonglong(5'000'000)});
        QTRY_VERIFY_WITH_TIMEOUT(desktop.positionMs() >= 5'000, 30000);
        desktop.call(QStringLiteral("Previous"));
        QTRY_VERIFY_WITH_TIMEOUT(desktop.positionMs() < 3'000, 30000);
        // The position fell but the title did not change: the same chapter was restarted.
        QCOMPARE(desktop.title(), QStringLiteral("Capítulo 10"));
        // Has to follow while the position is still under 3 seconds, or it would restart the
        // chapter again. At a rate of 3.0 those three seconds pass in one.
        desktop.call(QStringLiteral("Previous"));
        QTRY_COMPARE_WITH_TIMEOUT(desktop.title(), QStringLiteral("Capítulo 2"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(desktop.get(QStringLiteral("PlaybackStatus")).toString(),
                                  QStringLiteral("Playing"), 30000);

        // Stop keeps the place in the book.
        desktop.call(QStringLiteral("Stop"));
        // Paused, not Stopped, because the book and its chapter stay loaded.
        QTRY_COMPARE_WITH_TIMEOUT(desktop.get(QStringLiteral("PlaybackStatus")).toString(),
                                  QStringLiteral("Paused"), 30000);
        QCOMPARE(desktop.title(), QStringLiteral("Capítulo 2"));
        QCOMPARE(desktop.root->notices().count(), 0);
    }

    // The cover the screens fetched is handed over as a local file; one they have not, by its address.
    // Any program on the session bus may call OpenUri: only a local file by its absolute path is
    // opened; a file on another host, a relative one and every other kind of address are ignored.
    void openUriTakesOnlyLocalFiles()
    {
        Desktop desktop;
        // The folder is not created: what counts here is which paths reach the callback, not
        // whether they open.
        const QString folder = QDir(desktop.data.path()).filePath(QStringLiteral("Libro"));
        // Even `folder`, an absolute path, is refused when given bare, without the file scheme.
        // Each call still gets a normal reply, so the caller is not told that its address was
        // ignored.
        for (const QString& uri :
             {QStringLiteral("file://servidor") + folder, QStringLiteral("file:Libro"),
              QStringLiteral("Libro"), folder, QStringLiteral("http://127.0.0.1:1/libro.mp3"),
              QStringLiteral("data:audio/mpeg;base64,SUQz"), QStringLiteral("smb://servidor/libro.mp3"),
              QString()})
            QCOMPARE(desktop.call(QStringLiteral("OpenUri"), {uri}).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(desktop.opened, QList<QStringList>());
        // "localhost" as host means this machine, so it is accepted. `folder` starts with a slash,
        // which makes the joined text a complete address.
        desktop.call(QStringLiteral("OpenUri"), {QStringLiteral("file://localhost") + folder});
        desktop.call(QStringLiteral("OpenUri"), {QUrl::fromLocalFile(folder).toString()});
        // Two calls, each handing over a list of one path, with scheme and host removed.
        QCOMPARE(desktop.opened, (QList<QStringList>{{folder}, {folder}}));
    }

    void coverIsALocalFileOnceCached()
    {
        TestHttpServer server;
        server.route("/cover.jpg", [](const TestRequest&) {
            TestResponse response;
            response.body = QByteArray("cover-bytes");
            response.headers = {{"Content-Type", "image/jpeg"}};
            return response;
        });
        server.route("/chapter.wav", [](const TestRequest&) {
            TestResponse response;
            response.body = wavTone(20);
            response.headers = {{"Content-Type", "audio/wav"}};
            return response;
        });
        Desktop desktop;
        // Built on the same cover cache that Mpris was given, so a cover fetched through this
        // factory can be found when the metadata is read.
        CoverNetworkFactory covers(desktop.root->coverCache());

        Audiobook record;
        record.id = QStringLiteral("cover-book");
        record.title = QStringLiteral("El libro");
        record.author = QStringLiteral("Autora");
        record.coverUrl = server.baseUrl().resolved(QUrl(QStringLiteral("/cover.jpg"))).toString();
        Chapter chapter;
        chapter.id = QStringLiteral("c1");
        chapter.title = QStringLiteral("Uno");
        chapter.audioUrl = server.baseUrl().resolved(QUrl(QStringLiteral("/chapter.wav"))).toString();
        // Started directly on the player, since this book has a cover address and a remote chapter
        // that a local path could not supply.
        desktop.root->player().playBook(makeAudiobook(record), {chapter});
        QTRY_COMPARE_WITH_TIMEOUT(desktop.get(QStringLiteral("PlaybackStatus")).toString(),
                                  QStringLiteral("Playing"), 20000);
        QVariantMap metadata = desktop.metadata();
        QCOMPARE(metadata.value(QStringLiteral("xesam:artist")).toStringList(), QStringList{"Autora"});
        // Nothing has fetched the cover through the cache yet, so the shell gets the web address.
        QCOMPARE(metadata.value(QStringLiteral("mpris:artUrl")).toString(), record.coverUrl.value());

        // The screens fetch it through the engine's managers; the next chapter's metadata finds it.
        std::unique_ptr<QNetworkAccessManager> manager(covers.create(nullptr));
        std::unique_ptr<QNetworkReply> reply(manager->get(QNetworkRequest(QUrl(*record.coverUrl))));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 30000);
        // The reply goes before its manager: QNetworkAccessManager is normally the parent of its
        // replies and would delete them itself, leaving this pointer to delete one twice.
        reply.reset();
        manager.reset();
        // The adjacent literals join at compile time into one string, the name followed by the
        // version set by the build.
        QCOMPARE(server.requestsTo("/cover.jpg").first().header("user-agent"),
                 QByteArray("Quillora/" QUILLORA_VERSION));
        // The same chapter is still loaded; reading the property again is enough for the address
        // to change to the local file.
        metadata = desktop.metadata();
        const QUrl art(metadata.value(QStringLiteral("mpris:artUrl")).toString());
        QVERIFY2(art.isLocalFile(), qPrintable(art.toString()));
        QFile file(art.toLocalFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("cover-bytes"));
    }

    // The copy of the cover the shell shows stays under the covers' size limit while its book is in
    // the player, however old it is; once another book plays, it goes first like any other old file.
    void shownCoverStaysWhileItsBookPlays()
    {
        TestHttpServer server;
        // Both images have the same 300 bytes, so the two books' copies are told apart by their
        // paths, not their contents.
        for (const char* name : {"/a.jpg", "/b.jpg"}) {
            TestResponse image;
            image.body = QByteArray(300, 'c');
            image.headers = {{"Content-Type", "image/jpeg"}};
            server.route(name, image);
        }
        server.route("/chapter.wav", [](const TestRequest&) {
            TestResponse response;
            response.body = wavTone(20);
            response.headers = {{"Content-Type", "audio/wav"}};
            return response;
        });
        // A limit of 10000 against a filler of 9500 bytes: one 300-byte image beside it makes
        // 9800, two make 10100 and pass the limit.
        Desktop desktop(10000);
        CoverCache& covers = desktop.root->coverCache();
        CoverNetworkFactory factory(covers);
        // Fetches the cover to the end, then plays a one-chapter book and returns once the shell
        // sees it. `id` doubles as the title, so the album name shows which book is current.
        const auto play = [&](const QString& id, const char* cover) {
            Audiobook record;
            record.id = id;
            record.title = id;
            record.coverUrl = server.baseUrl().resolved(QUrl(QString::fromLatin1(cover))).toString();
            Chapter chapter;
            chapter.id = id + QStringLiteral("-1");
            chapter.title = QStringLiteral("Uno");
            chapter.audioUrl = server.baseUrl().resolved(QUrl(QStringLiteral("/chapter.wav"))).toString();
            // The screens fetch the cover before the shell asks for it.
            std::unique_ptr<QNetworkAccessManager> manager(factory.create(nullptr));
            QNetworkReply* reply = manager->get(QNetworkRequest(QUrl(*record.coverUrl)));
            // Waits for the reply to be destroyed, not merely finished, so that nothing of it is
            // left when the manager goes at the end of the lambda. The spy is set up before the
            // event loop runs and so cannot miss the signal.
            QSignalSpy gone(reply, &QObject::destroyed);
            connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
            QVERIFY(gone.wait(30000));
            desktop.root->player().playBook(makeAudiobook(record), {chapter});
            QTRY_COMPARE_WITH_TIMEOUT(desktop.metadata().value(QStringLiteral("xesam:album")).toString(), id,
                                      30000);
        };
        // An old file past the limit, newer than the shown copy made old below.
        const auto fillPastTheLimit = [&] {
            QDir().mkpath(covers.deviceCoversDir());
            QFile filler(QDir(covers.deviceCoversDir()).filePath(QStringLiteral("filler.png")));
            // Resizing gives the file its 9500 bytes without writing any content.
            QVERIFY(filler.open(QIODevice::WriteOnly) && filler.resize(9500));
            QVERIFY(
                filler.setFileTime(QDateTime(QDate(2002, 1, 1), QTime()), QFileDevice::FileModificationTime));
        };

        play(QStringLiteral("libro-a"), "/a.jpg");
        const QUrl shown(desktop.metadata().value(QStringLiteral("mpris:artUrl")).toString());
        QVERIFY2(shown.isLocalFile(), qPrintable(shown.toString()));
        {
            // The file has to be open for its time to be set, and the block closes it again before
            // pruning. 2001 makes it older than the filler's 2002, so by age alone it would go
            // first; that it survives shows the shown copy is exempt.
            QFile copy(shown.toLocalFile());
            QVERIFY(copy.open(QIODevice::ReadWrite));
            QVERIFY(
                copy.setFileTime(QDateTime(QDate(2001, 1, 1), QTime()), QFileDevice::FileModificationTime));
        }
        fillPastTheLimit();
        // Pruning is asynchronous; the files can be checked only after it has finished.
        syncWait(covers.prune());
        QVERIFY(QFile::exists(shown.toLocalFile()));
        QVERIFY(!QFile::exists(QDir(covers.deviceCoversDir()).filePath(QStringLiteral("filler.png"))));

        play(QStringLiteral("libro-b"), "/b.jpg");
        const QUrl next(desktop.metadata().value(QStringLiteral("mpris:artUrl")).toString());
        QVERIFY2(next.isLocalFile() && next != shown, qPrintable(next.toString()));
        // The first pruning removed the filler, so it is written again to pass the limit a second
        // time.
        fillPastTheLimit();
        syncWait(covers.prune());
        // The first book's copy is no longer the shown one, and its 2001 date now makes it the
        // oldest.
        QVERIFY(!QFile::exists(shown.toLocalFile()));
        QVERIFY(QFile::exists(next.toLocalFile()));
    }

    // A second player on the bus takes a name of its own.
    void aSecondPlayerTakesAnInstanceName()
    {
        Desktop first;
        // A data folder of its own, so that the two apps share nothing but the bus.
        QTemporaryDir data;
        Config config = Config::underRoot(data.path(), {}, {});
        config.audioOutput = QStringLiteral("null");
        AppRoot other(config);
        // Connected to the first desktop's bus, where the plain name is already taken. The empty
        // window actions and open callback are not used here. Declared after `other`, so it is
        // destroyed before the services it was given.
        Mpris second(first.bus.connect(QStringLiteral("second")), other.player(), other.audioPlayerService(),
                     other.settings(), other.coverCache(), {}, {});
        // With process id 4321 the name would end in ".quillora.instance4321".
        QCOMPARE(second.serviceName(),
                 service + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid()));
    }
};

// Supplies main() and the application object whose event loop the polling macros run. The moc
// output is included after it because the Q_OBJECT classes are defined in this .cpp and not in a
// header.
QTEST_MAIN(MprisTest)
#include "test_mpris.moc"
