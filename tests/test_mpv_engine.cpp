// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The libmpv engine and the playback service on it, playing short generated WAV clips from files and
// from a loopback HTTP server, without a sound device (ao=null).
#include "app/app_root.h"
#include "app/player.h"
#include "failure_of.h"
#include "generated_audio.h"
#include "loudness.h"
#include "records/failure.h"
#include "records/playback_progress.h"
#include "services/audio_service.h"
#include "services/database_service.h"
#include "services/mpv_audio_engine.h"
#include "services/preferences.h"
#include "services/record_store.h"
#include "services/silence_timeline.h"
#include "services/sync_wait.h"
#include "test_http_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxyFactory>
#include <QPointF>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <cmath>
#include <functional>

using namespace std::chrono_literals;
using Position = AudioEngine::Position;

namespace {

constexpr auto slow = 10000; // ms; generous, the machine is shared

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The level of the 16-bit PCM samples in a WAV file, all channels together, in dB of full scale
// (root mean square); none when the file holds no such samples.
std::optional<double> wavLevelDb(const QByteArray& wav)
{
    const std::optional<PcmAudio> audio = readWav(wav);
    if (!audio || audio->samples.empty())
        return std::nullopt;
    double sum = 0;
    for (const float sample : audio->samples)
        sum += double(sample) * sample;
    return 10 * std::log10(sum / double(audio->samples.size()));
}

double seconds(Position position)
{
    return double(position.count()) / 1e6;
}

Chapter chapterAt(const QString& id, const QString& audioUrl, std::optional<QString> localPath = std::nullopt)
{
    Chapter chapter;
    chapter.id = id;
    chapter.title = QStringLiteral("Capítulo ") + id;
    chapter.audioUrl = audioUrl;
    chapter.localPath = std::move(localPath);
    return chapter;
}

AudiobookPtr someBook(const QString& id)
{
    Audiobook book;
    book.id = id;
    book.title = QStringLiteral("Libro ") + id;
    return makeAudiobook(book);
}

TestResponse wavResponse(const QByteArray& body, int delayMs = 0)
{
    TestResponse response;
    response.body = body;
    response.headers = {{"Content-Type", "audio/wav"}};
    response.delayMs = delayMs;
    return response;
}

// What the engine, set up by `setUp`, plays of the WAV file at `path`, written by libmpv's "pcm"
// output; none when it did not play to its end.
std::optional<PcmAudio> heardFrom(const QTemporaryDir& dir, const QString& path,
                                  const std::function<void(MpvAudioEngine&)>& setUp)
{
    const QString output = dir.filePath(QFileInfo(path).baseName() + "-oido.wav");
    {
        MpvAudioEngine engine(QStringLiteral("pcm"), {{"ao-pcm-file", output}, {"audio-format", "s16"}});
        setUp(engine);
        QSignalSpy completions(&engine, &AudioEngine::completed);
        syncWait(engine.setSource(QUrl::fromLocalFile(path)));
        syncWait(engine.play());
        if (!QTest::qWaitFor([&] { return completions.count() > 0; }, 4 * slow))
            return std::nullopt;
        engine.release(); // closes the output file
    }
    return readWavFile(output);
}

} // namespace

class MpvEngineTest : public QObject {
    Q_OBJECT

private slots:
    void loadsPlaysPausesSeeks()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("capítulo uno.wav"), wavTone(1.5));
        MpvAudioEngine engine(QStringLiteral("null"));
        QSignalSpy durations(&engine, &AudioEngine::durationChanged);
        QSignalSpy speeds(&engine, &AudioEngine::speedChanged);

        syncWait(engine.setSource(QUrl::fromLocalFile(path)));
        QVERIFY(engine.duration());
        QVERIFY(qAbs(seconds(*engine.duration()) - 1.5) < 0.05);
        QVERIFY(durations.count() >= 1);
        QVERIFY(!engine.playing());
        QCOMPARE(engine.position(), Position(0));

        // The request completes once playback runs, long before the clip ends.
        syncWait(engine.play());
        QVERIFY(engine.playing());
        QVERIFY(seconds(engine.position()) < 1.0);
        QTRY_VERIFY_WITH_TIMEOUT(seconds(engine.position()) > 0.2, slow);

        engine.pause();
        QVERIFY(!engine.playing());
        QTest::qWait(100);
        const Position paused = engine.position();
        QTest::qWait(200);
        QVERIFY(qAbs(seconds(engine.position() - paused)) < 0.02);

        engine.seek(1000ms);
        QCOMPARE(engine.position(), Position(1000ms)); // at once, before libmpv has moved
        // Without a device, libmpv counts its simulated output buffer against the position while
        // paused, so it may show up to a fifth of a second less until playback resumes.
        QTest::qWait(200);
        QVERIFY(qAbs(seconds(engine.position()) - 1.0) < 0.25);
        syncWait(engine.play());
        QTRY_VERIFY_WITH_TIMEOUT(seconds(engine.position()) > 1.1, slow);
        engine.pause();

        engine.setSpeed(2.0);
        QCOMPARE(engine.speed(), 2.0);
        QVERIFY(speeds.count() >= 1);
        engine.setVolume(0.5);
        QVERIFY(qAbs(engine.volume() - 0.5) < 1e-6); // libmpv keeps its volume as a float
        engine.setVolume(0.0);
        QCOMPARE(engine.volume(), 0.0);
    }

    void completesAtTheEndAndStaysThere()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, "corto.wav", wavTone(0.6));
        MpvAudioEngine engine(QStringLiteral("null"));
        QSignalSpy completions(&engine, &AudioEngine::completed);
        syncWait(engine.setSource(QUrl::fromLocalFile(path)));
        engine.setSpeed(2.0);
        syncWait(engine.play());
        QTRY_COMPARE_WITH_TIMEOUT(completions.count(), 1, slow);
        // The source stays loaded at its end and the playing flag stays set.
        QVERIFY(engine.playing());
        QTest::qWait(100);
        QVERIFY(qAbs(seconds(engine.position()) - 0.6) < 0.05);
        QCOMPARE(completions.count(), 1);

        // A seek back plays on to the end once more.
        engine.seek(0ms);
        QTRY_VERIFY_WITH_TIMEOUT(seconds(engine.position()) > 0.05, slow);
        QTRY_COMPARE_WITH_TIMEOUT(completions.count(), 2, slow);
    }

    // While playing, the position is reported at the starts given and at each step counted from the
    // latest start behind it, not at libmpv's own rate (a few dozen times in the clip's length).
    void reportsThePositionAtItsTicks()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, "pasos.wav", wavTone(4.5));
        MpvAudioEngine engine(QStringLiteral("null"));
        QSignalSpy completions(&engine, &AudioEngine::completed);
        syncWait(engine.setSource(QUrl::fromLocalFile(path)));
        engine.setPositionTicks(2s, {1s});
        QList<double> reported;
        connect(&engine, &AudioEngine::positionChanged, this, [&] {
            if (const double at = seconds(engine.position()); at > 0.05)
                reported << at;
        });
        syncWait(engine.play());
        QTRY_COMPARE_WITH_TIMEOUT(completions.count(), 1, slow);
        const auto within = [&](double from, double to) {
            return std::count_if(reported.begin(), reported.end(),
                                 [&](double at) { return at >= from && at < to; });
        };
        QStringList texts;
        for (const double at : std::as_const(reported))
            texts << QString::number(at, 'f', 2);
        const QString seen = QStringLiteral("reported at ") + texts.join(u' ');
        // Ticks at 1 s (the start) and 3 s (a step after it), a second's lateness allowed; none at
        // 2 s or 4 s, where steps from 0 would fall.
        QVERIFY2(within(1.0, 2.0) >= 1, qPrintable(seen));
        QVERIFY2(within(3.0, 4.0) >= 1, qPrintable(seen));
        QVERIFY2(within(0.05, 1.0) == 0 && within(2.0, 3.0) == 0, qPrintable(seen));
        QVERIFY2(reported.size() <= 4, qPrintable(seen)); // the two ticks, the end's own report
    }

    // A seek bar on a short chapter moves at each of its pixels, while the texts change once a second:
    // the player asks the engine for the step its seek bar needs.
    void seekBarOfAShortChapterMovesEachPixel()
    {
        QTemporaryDir dir;
        const QString tone = writeFile(dir, "corto.wav", wavTone(4.5));
        Preferences preferences(dir.filePath("preferencias.ini"));
        DatabaseService database(dir.filePath("registros"));
        RecordStore records(database);
        AudioPlayerService service(std::make_unique<MpvAudioEngine>(QStringLiteral("null")), preferences,
                                   records);
        Notices notices(nullptr);
        Listening listening(records, service, notices);
        Player player(service, preferences, notices, listening);
        player.setSeekBarWidth(100); // 45 ms of the chapter a pixel
        int moves = 0, texts = 0;
        const auto within = [&] { return player.position() >= 500 && player.position() < 2500; };
        connect(&player, &Player::seekBarPositionChanged, this, [&] { moves += within(); });
        connect(&player, &Player::positionChanged, this, [&] { texts += within(); });
        syncWait(
            player.playBook(someBook("corto"), {chapterAt("1", QUrl::fromLocalFile(tone).toString(), tone)}));
        QTRY_VERIFY_WITH_TIMEOUT(player.position() >= 2500, slow);
        service.dispose();
        // Every 80 ms at most (libmpv's own pace) would be 25, once a pixel about 44, once a second 2
        // or 3; a loaded machine runs late ticks together, so the bound stays well above a second's.
        QVERIFY2(moves >= 6, qPrintable(QString::number(moves)));
        QVERIFY2(texts <= 4, qPrintable(QString::number(texts)));
    }

    // libmpv reports no change of its end flag for a seek past the end while paused.
    void seekPastTheEndWhilePausedCompletes()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, "uno.wav", wavTone(1.0));
        MpvAudioEngine engine(QStringLiteral("null"));
        QSignalSpy completions(&engine, &AudioEngine::completed);
        syncWait(engine.setSource(QUrl::fromLocalFile(path)));
        engine.seek(5s);
        QTRY_COMPARE_WITH_TIMEOUT(completions.count(), 1, slow);
        QVERIFY(!engine.playing());
        syncWait(engine.play()); // at the end: nothing to wait for
        QVERIFY(engine.playing());
        QTest::qWait(100);
        QCOMPARE(completions.count(), 1);
    }

    // Each failure says what happened: a local file that is gone or not audio, or the network.
    void loadFailuresAreReportedAndTheEngineStaysUsable_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Failure::Kind>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file")
            << "missing" << Failure::Kind::FileSystem << "No se encuentra el archivo «no-existe.mp3».";
        QTest::newRow("not audio")
            << "garbage" << Failure::Kind::FileSystem
            << "No se puede reproducir «roto.mp3»: el archivo está dañado o no es audio.";
        QTest::newRow("empty file")
            << "empty" << Failure::Kind::FileSystem
            << "No se puede reproducir «vacío.mp3»: el archivo está dañado o no es audio.";
        QTest::newRow("HTTP 404") << "404" << Failure::Kind::NoConnection << "No se pudo cargar el audio.";
        QTest::newRow("nobody listening")
            << "refused" << Failure::Kind::NoConnection << "No se pudo cargar el audio.";
    }
    void loadFailuresAreReportedAndTheEngineStaysUsable()
    {
        QFETCH(QString, kind);
        QFETCH(Failure::Kind, failure);
        QFETCH(QString, message);
        QTemporaryDir dir;
        TestHttpServer server;
        server.route("/uno.wav", wavResponse(wavTone(0.5)));
        QUrl address;
        if (kind == "missing") {
            address = QUrl::fromLocalFile(dir.filePath("no-existe.mp3"));
        } else if (kind == "garbage") {
            address = QUrl::fromLocalFile(writeFile(dir, "roto.mp3", QByteArray(4000, 'x')));
        } else if (kind == "empty") {
            address = QUrl::fromLocalFile(writeFile(dir, "vacío.mp3", {}));
        } else if (kind == "404") {
            address = server.baseUrl().resolved(QUrl("/falta.mp3"));
        } else {
            auto closed = std::make_unique<TestHttpServer>();
            address = closed->baseUrl().resolved(QUrl("/uno.mp3"));
        }

        MpvAudioEngine engine(QStringLiteral("null"));
        try {
            syncWait(engine.setSource(address), std::chrono::milliseconds(slow));
            QFAIL("the load should have failed");
        } catch (const Failure& thrown) {
            const QString shown = address.isLocalFile() ? address.toLocalFile() : address.toString();
            QCOMPARE(thrown.kind(), failure);
            QCOMPARE(thrown.message(), message);
            QVERIFY2(thrown.detail().contains(shown), qPrintable(thrown.detail()));
        }
        QCOMPARE(engine.duration(), std::nullopt);

        syncWait(engine.setSource(server.baseUrl().resolved(QUrl("/uno.wav"))));
        syncWait(engine.play());
        QVERIFY(engine.playing());
    }

    void newerSourceOvertakesALoadingOne()
    {
        QTemporaryDir dir;
        TestHttpServer server;
        server.route("/lento.wav", wavResponse(wavTone(0.5), 400));
        const QString path = writeFile(dir, "rapido.wav", wavTone(0.8));
        MpvAudioEngine engine(QStringLiteral("null"));
        auto slowLoad = engine.setSource(server.baseUrl().resolved(QUrl("/lento.wav")));
        syncWait(engine.setSource(QUrl::fromLocalFile(path)));
        const std::optional<Failure> overtaken = failureOf(std::move(slowLoad));
        QVERIFY(overtaken);
        QCOMPARE(overtaken->kind(), Failure::Kind::Cancelled);
        QTest::qWait(500);
        QVERIFY(qAbs(seconds(*engine.duration()) - 0.8) < 0.05);
    }

    void releasedEngineRefusesWork()
    {
        MpvAudioEngine engine(QStringLiteral("null"));
        engine.release();
        const std::optional<Failure> refusal = failureOf(engine.setSource(QUrl("file:///x.wav")));
        QVERIFY(refusal);
        QCOMPARE(refusal->kind(), Failure::Kind::Playback);
        syncWait(engine.play());
        engine.pause();
        engine.seek(1s);
        QCOMPARE(engine.position(), Position(0));
        engine.release();
    }

    // The level heard: a tone played through the service into a WAV file (libmpv's "pcm" output), with
    // the stored volume and boost, against the same tone at the source's own level.
    void volumeIsTheAmplitudeHeard_data()
    {
        QTest::addColumn<double>("volume");
        QTest::addColumn<bool>("boost");
        QTest::addColumn<double>("expectedDb");
        QTest::newRow("half") << 0.5 << false << -6.02;
        QTest::newRow("full, boosted above the source's level") << 1.0 << true << 3.52;
        QTest::newRow("three quarters, boosted") << 0.75 << true << 1.03;
    }
    void volumeIsTheAmplitudeHeard()
    {
        QFETCH(double, volume);
        QFETCH(bool, boost);
        QFETCH(double, expectedDb);
        QTemporaryDir dir;
        const QString tone = writeFile(dir, "tono.wav", wavTone(0.5));
        auto levelAt = [&](const QString& name, double storedVolume, bool storedBoost) -> double {
            Preferences preferences(dir.filePath(name + ".ini"));
            preferences.setDouble("playback_volume", storedVolume);
            preferences.setBool("volume_boost", storedBoost);
            const QString output = dir.filePath(name + ".wav");
            auto engine = std::make_unique<MpvAudioEngine>(
                QStringLiteral("pcm"),
                QMap<QString, QString>{{"ao-pcm-file", output}, {"audio-format", "s16"}});
            QSignalSpy completions(engine.get(), &AudioEngine::completed);
            {
                DatabaseService database(dir.filePath(name));
                RecordStore records(database);
                AudioPlayerService service(std::move(engine), preferences, records);
                Notices notices(nullptr);
                Listening listening(records, service, notices);
                Player player(service, preferences, notices, listening);
                syncWait(player.playBook(someBook(name),
                                         {chapterAt("1", QUrl::fromLocalFile(tone).toString(), tone)}));
                if (!QTest::qWaitFor([&] { return completions.count() > 0; }, slow))
                    return qQNaN();
                service.dispose(); // closes the output file
            }
            QFile written(output);
            if (!written.open(QIODevice::ReadOnly))
                return qQNaN();
            return wavLevelDb(written.readAll()).value_or(qQNaN());
        };
        const double reference = levelAt("referencia", 1.0, false);
        const double measured = levelAt("medido", volume, boost);
        // The tone itself: a sine of amplitude 2000/32768 is -27.3 dB of full scale.
        QVERIFY2(qAbs(reference - -27.3) < 0.5, qPrintable(QString::number(reference)));
        QVERIFY2(qAbs(measured - reference - expectedDb) < 1.0,
                 qPrintable(QStringLiteral("%1 dB against the source's level").arg(measured - reference)));
    }

    // Skipping silence: a clip of three one-second tones apart by three-second pauses, played into a
    // WAV file. The pauses shrink in what is heard, while the positions stay the clip's own, also
    // after a seek made before playing.
    void skipSilenceShortensPausesButNotPositions_data()
    {
        QTest::addColumn<bool>("skip");
        QTest::addColumn<double>("seekTo");
        QTest::addColumn<double>("heardAtMost");
        QTest::addColumn<double>("heardAtLeast");
        QTest::addColumn<bool>("levelledMono"); // the leveller and the mono mix after the silence filter
        QTest::newRow("off") << false << 0.0 << 9.1 << 8.9 << false;
        QTest::newRow("on") << true << 0.0 << 4.0 << 3.2 << false;
        QTest::newRow("on, levelled and mono") << true << 0.0 << 4.0 << 3.2 << true;
        // libmpv's file output also takes what was decoded before the seek: only positions are checked.
        QTest::newRow("on, from the middle of the first pause") << true << 2.5 << -1.0 << -1.0 << false;
    }
    void skipSilenceShortensPausesButNotPositions()
    {
        QFETCH(bool, skip);
        QFETCH(double, seekTo);
        QFETCH(double, heardAtMost);
        QFETCH(double, heardAtLeast);
        QFETCH(bool, levelledMono);
        constexpr int rate = 8000;
        QByteArray clip = wavTone(9, rate);
        for (const int pauseStart : {1, 5}) // bytes of 16-bit mono samples after the 44-byte header
            clip.replace(44 + pauseStart * rate * 2, 3 * rate * 2, QByteArray(3 * rate * 2, '\0'));
        QTemporaryDir dir;
        const QString path = writeFile(dir, "pausas.wav", clip);
        const QString output = dir.filePath("oido.wav");
        {
            MpvAudioEngine engine(QStringLiteral("pcm"), {{"ao-pcm-file", output}, {"audio-format", "s16"}});
            engine.setSkipSilence(skip);
            engine.setLevelVolume(levelledMono);
            engine.setMono(levelledMono);
            QSignalSpy completions(&engine, &AudioEngine::completed);
            syncWait(engine.setSource(QUrl::fromLocalFile(path)));
            if (seekTo > 0)
                engine.seek(Position(qint64(seekTo * 1e6)));
            syncWait(engine.play());
            QVERIFY(QTest::qWaitFor([&] { return completions.count() > 0; }, slow));
            // The silence filter's reports of the pauses it cut may arrive after the end on a busy
            // machine: the position counts them once they are in.
            QTRY_VERIFY2_WITH_TIMEOUT(qAbs(seconds(engine.position()) - 9.0) < 0.2,
                                      qPrintable(QString::number(seconds(engine.position()))), slow);
            engine.release(); // closes the output file
        }
        if (heardAtMost < 0)
            return;
        QFile heard(output);
        QVERIFY(heard.open(QIODevice::ReadOnly));
        const QByteArray wav = heard.readAll();
        QVERIFY(wav.size() > 44);
        const quint32 bytesPerSecond = qFromLittleEndian<quint32>(wav.constData() + 28);
        const double length = double(wav.size() - 44) / bytesPerSecond;
        QVERIFY2(length <= heardAtMost && length >= heardAtLeast, qPrintable(QString::number(length)));
    }

    // Two chapters read 18 LU apart (speech-like audio at -32 and -14 LUFS), played through the
    // filters into WAV files and measured: levelled, they come within 2 LU of each other with the
    // true peak under -1 dBTP, also boosted and with the other filters on, and without pumping (the
    // short-term loudness over the speech spreads no more than in the recording); not levelled, the
    // engine leaves their level as it is.
    void levellingEvensOutChaptersWithoutClipping_data()
    {
        QTest::addColumn<bool>("level");
        QTest::addColumn<double>("volume");
        QTest::addColumn<bool>("otherFilters"); // skip silence and mono
        QTest::newRow("off") << false << 1.0 << false;
        QTest::newRow("on") << true << 1.0 << false;
        QTest::newRow("on, boosted") << true << 1.5 << false;
        QTest::newRow("on, with skip silence and mono, boosted") << true << 1.5 << true;
    }
    void levellingEvensOutChaptersWithoutClipping()
    {
        QFETCH(bool, level);
        QFETCH(double, volume);
        QFETCH(bool, otherFilters);
        QTemporaryDir dir;
        QList<double> heard;
        for (const auto& [name, lufs, seed] :
             {std::tuple{"bajo", -32.0, 1u}, std::tuple{"alto", -14.0, 2u}}) {
            const PcmAudio recorded = speechLike(30, lufs, seed);
            QVERIFY(truePeak(recorded) < 0.5); // the recording itself does not clip
            const QString path = writeFile(dir, QString::fromLatin1(name) + ".wav", wavFile(recorded));
            const std::optional<PcmAudio> played = heardFrom(dir, path, [&](MpvAudioEngine& engine) {
                engine.setLevelVolume(level);
                engine.setVolume(volume);
                engine.setSkipSilence(otherFilters);
                engine.setMono(otherFilters);
            });
            QVERIFY(played);
            QVERIFY2(played->seconds() > (otherFilters ? 20 : 29.5),
                     qPrintable(QString::number(played->seconds())));
            const double loudness = integratedLoudness(*played).value_or(-100);
            const QString figures = QStringLiteral("%1: %2 LUFS, %3 dBTP, spread %4 LU (recorded %5)")
                                        .arg(QLatin1String(name))
                                        .arg(loudness)
                                        .arg(truePeak(*played))
                                        .arg(shortTermSpread(*played))
                                        .arg(shortTermSpread(recorded));
            if (!level) {
                QVERIFY2(qAbs(loudness - lufs) <= 0.1, qPrintable(figures));
            } else {
                QVERIFY2(truePeak(*played) <= -1.0, qPrintable(figures));
                QVERIFY2(shortTermSpread(*played) <= shortTermSpread(recorded) + 1.0, qPrintable(figures));
            }
            heard << loudness;
        }
        const double apart = qAbs(heard[0] - heard[1]);
        QVERIFY2(level ? apart <= 2.0 : qAbs(apart - 18.0) <= 0.2, qPrintable(QString::number(apart)));
    }

    // Mono: a stereo recording whose two channels carry different speech comes out the same in both
    // ears, sample for sample; without it, the channels stay apart.
    void monoPlaysBothChannelsInEachEar_data()
    {
        QTest::addColumn<bool>("mono");
        QTest::addColumn<bool>("level");
        QTest::newRow("off") << false << false;
        QTest::newRow("on") << true << false;
        QTest::newRow("on, levelled") << true << true;
    }
    void monoPlaysBothChannelsInEachEar()
    {
        QFETCH(bool, mono);
        QFETCH(bool, level);
        QTemporaryDir dir;
        const QString path = writeFile(dir, "estereo.wav", wavFile(speechLike(8, -20, 3, 2)));
        const std::optional<PcmAudio> played = heardFrom(dir, path, [&](MpvAudioEngine& engine) {
            engine.setMono(mono);
            engine.setLevelVolume(level);
        });
        QVERIFY(played);
        QCOMPARE(played->channels, 2);
        QVERIFY(played->seconds() > 7.5);
        double widest = 0;
        for (qsizetype i = 0; i < played->frames(); ++i)
            widest = std::max<double>(widest, std::abs(played->samples[std::size_t(2 * i)] -
                                                       played->samples[std::size_t(2 * i + 1)]));
        const double lsb = 1.0 / 32768;
        if (mono)
            QVERIFY2(widest <= lsb, qPrintable(QString::number(widest / lsb)));
        else
            QVERIFY2(widest > 100 * lsb, qPrintable(QString::number(widest / lsb)));
    }

    // Each filter switched while a chapter plays, or while it is paused: the position goes on from
    // where it was, with no jump and no stall.
    void filtersChangeWhilePlayingWithoutAJump()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, "voz.wav", wavFile(speechLike(40, -30, 4)));
        MpvAudioEngine engine(QStringLiteral("null"));
        syncWait(engine.setSource(QUrl::fromLocalFile(path)));
        syncWait(engine.play());
        const std::function<void(bool)> switches[] = {
            [&](bool on) { engine.setLevelVolume(on); },
            [&](bool on) { engine.setMono(on); },
            [&](bool on) { engine.setSkipSilence(on); },
        };
        QTRY_VERIFY_WITH_TIMEOUT(seconds(engine.position()) > 1.0, slow);
        for (const bool on : {true, false, true}) {
            for (const auto& change : switches) {
                const double before = seconds(engine.position());
                change(on);
                // The position moves on steadily: never back, never far ahead of the time passed.
                QElapsedTimer passed;
                passed.start();
                double last = before;
                QTRY_VERIFY_WITH_TIMEOUT(seconds(engine.position()) > before + 0.3, slow);
                for (int i = 0; i < 5; ++i) {
                    const double now = seconds(engine.position());
                    QVERIFY2(now >= std::max(last, before) - 0.05 &&
                                 now <= before + passed.elapsed() / 1000.0 + 1.0,
                             qPrintable(QStringLiteral("%1 s after %2 s, %3 ms later")
                                            .arg(now)
                                            .arg(before)
                                            .arg(passed.elapsed())));
                    last = now;
                    QTest::qWait(20);
                }
            }
        }
        // Paused, the leveller taken out does not take the seconds it held ahead with it: playing
        // again goes on from where it paused.
        for (const bool on : {true, false}) {
            engine.pause();
            QTRY_VERIFY_WITH_TIMEOUT(!engine.playing(), slow);
            const double before = seconds(engine.position());
            engine.setLevelVolume(on);
            QElapsedTimer passed;
            passed.start();
            syncWait(engine.play());
            QTRY_VERIFY_WITH_TIMEOUT(seconds(engine.position()) > before + 0.1, slow);
            const double now = seconds(engine.position());
            QVERIFY2(now < before + passed.elapsed() / 1000.0 + 0.5,
                     qPrintable(QStringLiteral("%1 s after %2 s, %3 ms later")
                                    .arg(now)
                                    .arg(before)
                                    .arg(passed.elapsed())));
        }
        engine.release();
    }

    // The silence filter's reports for that clip around a seek: those of the filter ahead of the seek
    // still come in after it, the pause its decoding stopped in reported as ending there. Each pause
    // counts once, as the filter after the seek cuts it. (The first row is what libmpv gave for a seek
    // to 2.5 s before the first play.)
    void silenceTimelineCountsEachPauseOnceAroundASeek_data()
    {
        QTest::addColumn<double>("seekTo");
        QTest::addColumn<QList<QPointF>>("reports"); // after the seek: start and length, in seconds
        QTest::addColumn<double>("removed");
        const double kept = 0.32; // what the filter leaves of a pause, with its detection window
        QTest::newRow("cut short, then whole")
            << 2.5 << QList<QPointF>{{5.0, 2.424}, {2.304, 1.696}, {5.0, 3.0}} << 1.696 - kept + 3.0 - kept;
        QTest::newRow("whole, then cut short")
            << 2.5 << QList<QPointF>{{2.304, 1.696}, {5.0, 3.0}, {5.0, 2.424}} << 1.696 - kept + 3.0 - kept;
        QTest::newRow("forwards into a pause seen whole before")
            << 1.8 << QList<QPointF>{{1.0, 3.0}, {1.6, 2.4}, {5.0, 3.0}} << 2.4 - kept + 3.0 - kept;
        QTest::newRow("back from inside a pause")
            << 2.0 << QList<QPointF>{{5.5, 1.0}, {1.8, 2.2}, {5.0, 3.0}} << 2.2 - kept + 3.0 - kept;
    }
    void silenceTimelineCountsEachPauseOnceAroundASeek()
    {
        QFETCH(double, seekTo);
        QFETCH(QList<QPointF>, reports);
        QFETCH(double, removed);
        SilenceTimeline timeline;
        timeline.restart(0);
        timeline.addPause({1.0, 3.0});
        timeline.restart(seekTo);
        for (const QPointF& report : std::as_const(reports))
            timeline.addPause({report.x(), report.y()});
        QCOMPARE_LE(qAbs(timeline.sourceTime(9.0 - removed) - 9.0), 0.001);
        QCOMPARE_LE(qAbs(timeline.sourceTime(seekTo) - seekTo), 0.001);
    }

    // Three chapters, a downloaded one (a web address and its file on disk), a scanned one (its file URI
    // and path) and one from the network, played through at double speed.
    void bookPlaysThroughItsChaptersAndStopsAtTheLast()
    {
        QTemporaryDir dir;
        TestHttpServer server;
        server.route("/tres.wav", wavResponse(wavTone(0.8)));
        const QString scanned = writeFile(dir, "dos ñ.wav", wavTone(0.8));
        const ChapterList chapters{
            chapterAt("1", "https://example.invalid/1.mp3", writeFile(dir, "uno.wav", wavTone(0.8))),
            chapterAt("2", QUrl::fromLocalFile(scanned).toString(), scanned),
            chapterAt("3", server.baseUrl().resolved(QUrl("/tres.wav")).toString()),
        };
        Preferences preferences(dir.filePath("preferences.ini"));
        DatabaseService database(dir.filePath("databases"));
        RecordStore records(database);
        auto engine = std::make_unique<MpvAudioEngine>(QStringLiteral("null"));
        // Each next chapter was prepared while the one before played: the engine moved on by itself.
        QSignalSpy advances(engine.get(), &AudioEngine::advanced);
        AudioPlayerService service(std::move(engine), preferences, records, 50ms);
        QSignalSpy indexChanges(&service, &AudioPlayerService::currentIndexChanged);
        QSignalSpy finished(&service, &AudioPlayerService::bookFinished);
        syncWait(service.loadBook(someBook("55"), chapters, 0));
        service.setSpeed(2.0); // the book's speed, kept for its later chapters
        QCOMPARE(service.speed(), 2.0);
        syncWait(service.play());
        QTRY_COMPARE_WITH_TIMEOUT(service.currentIndex(), 2, slow);
        QCOMPARE(service.speed(), 2.0); // the speed carries over to later chapters
        QTRY_VERIFY_WITH_TIMEOUT(service.positionMs() >= 790, slow);
        // The end of the book stops playback there.
        QTRY_VERIFY_WITH_TIMEOUT(!service.playing(), slow);
        QCOMPARE(service.currentIndex(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(
            syncWait(records.progress("55")) &&
                PlaybackProgress::fromJsonText(*syncWait(records.progress("55"))).positionMs >= 700,
            slow);
        const PlaybackProgress saved = PlaybackProgress::fromJsonText(*syncWait(records.progress("55")));
        QCOMPARE(saved.chapterIndex, 2);
        QVERIFY2(saved.positionMs >= 700, qPrintable(QString::number(saved.positionMs)));
        QVERIFY(indexChanges.count() >= 3);
        QCOMPARE(advances.count(), 2);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(server.requestsTo("/tres.wav").isEmpty(), false);
    }

    // A file with chapter marks plays as its chapters: the next control seeks to the next mark,
    // playing on moves the index, the chapter-end stop pauses on a mark, a restart resumes inside the
    // right chapter, and the last chapter of the file leads into the next file.
    void fileWithChapterMarksPlaysAsItsChapters()
    {
        QTemporaryDir dir;
        const ChapterList files{
            chapterAt("1", "https://example.invalid/libro.m4b",
                      writeFile(dir, "libro.wav",
                                wavWithChapters(3.0, {{0, 1000, QStringLiteral("Prólogo")},
                                                      {1000, 2000, QStringLiteral("El viaje")},
                                                      {2000, 3000, QStringLiteral("Regreso")}}))),
            chapterAt("2", "https://example.invalid/2.mp3", writeFile(dir, "epilogo.wav", wavTone(0.5))),
        };
        Preferences preferences(dir.filePath("preferences.ini"));
        DatabaseService database(dir.filePath("databases"));
        RecordStore records(database);
        auto service = std::make_unique<AudioPlayerService>(
            std::make_unique<MpvAudioEngine>(QStringLiteral("null")), preferences, records, 50ms);
        syncWait(service->loadBook(someBook("m4b"), files, 0));
        QStringList titles;
        for (const Chapter& chapter : service->chapters())
            titles << chapter.title;
        QCOMPARE(titles, QStringList({"Prólogo", "El viaje", "Regreso", "Capítulo 2"}));
        QCOMPARE(service->durationMs(), 1000);

        syncWait(service->playNext());
        QCOMPARE(service->currentIndex(), 1);
        QVERIFY2(service->positionMs() < 300, qPrintable(QString::number(service->positionMs())));
        QSignalSpy stops(service.get(), &AudioPlayerService::stoppedAtChapterEnd);
        service->setStopAtChapterEnd(true);
        QVERIFY(stops.wait(slow));
        QVERIFY(!service->playing());
        QCOMPARE(service->currentIndex(), 2);
        QCOMPARE(service->positionMs(), 0);
        // Saved on the mark, which is where "Regreso" starts.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(syncWait(service->loadSavedProgress("m4b"))->positionMs - 2000) <= 1,
                                 slow);
        QCOMPARE(syncWait(service->loadSavedProgress("m4b"))->chapterIndex, 0);

        // A new run resumes in "Regreso", and plays on into the next file and to the book's end.
        service.reset();
        service = std::make_unique<AudioPlayerService>(
            std::make_unique<MpvAudioEngine>(QStringLiteral("null")), preferences, records, 50ms);
        const std::optional<PlaybackProgress> saved = syncWait(service->loadSavedProgress("m4b"));
        QVERIFY(saved);
        syncWait(service->loadBook(someBook("m4b"), files, saved->chapterIndex,
                                   std::chrono::milliseconds(saved->positionMs)));
        QCOMPARE(service->currentIndex(), 2);
        QCOMPARE(service->currentChapterTitle(), QStringLiteral("Regreso"));
        QSignalSpy finished(service.get(), &AudioPlayerService::bookFinished);
        syncWait(service->play());
        QTRY_COMPARE_WITH_TIMEOUT(service->currentIndex(), 3, slow);
        QVERIFY(finished.wait(slow));
        QCOMPARE(syncWait(service->loadSavedProgress("m4b"))->chapterIndex, 1);
    }

    // A stream says it is Quillora, and goes through the proxy the system names, as Qt's requests do.
    void streamsIntroduceThemselvesAndTakeTheSystemProxy()
    {
        TestHttpServer server;
        server.fallback([](const TestRequest&) { return wavResponse(wavTone(2)); });
        MpvAudioEngine engine(QStringLiteral("null"));
        syncWait(engine.setSource(server.baseUrl().resolved(QUrl("/direct.wav"))), 10s);
        QVERIFY(!server.requestsTo("/direct.wav").isEmpty());
        QCOMPARE(server.requestsTo("/direct.wav").first().header("user-agent"),
                 QByteArray("Quillora/" QUILLORA_VERSION));

        // The test server stands in for the proxy: it is asked for the stream's whole address.
        qputenv("http_proxy", server.baseUrl().toString().toUtf8());
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        const auto restore = qScopeGuard([] {
            QNetworkProxyFactory::setUseSystemConfiguration(false);
            qunsetenv("http_proxy");
        });
        syncWait(engine.setSource(QUrl("http://stream.invalid/capitulo.wav")), 10s);
        const QList<TestRequest> proxied = server.requestsTo("http://stream.invalid:80/capitulo.wav");
        QVERIFY(!proxied.isEmpty());
        QCOMPARE(proxied.first().header("user-agent"), QByteArray("Quillora/" QUILLORA_VERSION));
        QVERIFY(engine.duration() && engine.duration()->count() > 1'900'000);
    }

    // A stream the network cuts half way is loaded again from where it stopped and plays on; one that
    // is cut every time is reported, and the position it reached stays saved. From a server that takes
    // no ranges libmpv can only go back to where it stopped while its cache holds that place; else
    // the chapter plays again from its start.
    void streamCutHalfWayIsResumedOrReported_data()
    {
        QTest::addColumn<bool>("cutEveryTime");
        QTest::addColumn<bool>("ranges");
        QTest::newRow("cut once") << false << true;
        QTest::newRow("cut once, no ranges") << false << false;
        QTest::newRow("cut every time") << true << false;
    }
    void streamCutHalfWayIsResumedOrReported()
    {
        QFETCH(bool, cutEveryTime);
        QFETCH(bool, ranges);
        QTemporaryDir dir;
        TestHttpServer server;
        const QByteArray tone = wavTone(8.0);
        int answers = 0;
        server.route("/largo.wav", [&](const TestRequest& request) {
            TestResponse response =
                ranges ? TestResponse::file(request, tone, "audio/wav") : wavResponse(tone);
            if (cutEveryTime || answers == 0)
                response.cutAfter = tone.size() / 2;
            ++answers;
            return response;
        });
        Preferences preferences(dir.filePath("preferences.ini"));
        DatabaseService database(dir.filePath("databases"));
        RecordStore records(database);
        AudioPlayerService service(std::make_unique<MpvAudioEngine>(QStringLiteral("null")), preferences,
                                   records, 5s, {}, {10ms, 20ms, 40ms});
        QSignalSpy failures(&service, &AudioPlayerService::playbackFailed);
        // A next chapter is prepared; the cut chapter is not taken for finished.
        const ChapterList chapters{
            chapterAt("1", server.baseUrl().resolved(QUrl("/largo.wav")).toString()),
            chapterAt("2", "https://example.invalid/2.mp3", writeFile(dir, "dos.wav", wavTone(0.5))),
        };
        syncWait(service.loadBook(someBook("77"), chapters, 0));
        service.setSpeed(4.0); // the book's speed, once it is loaded
        syncWait(service.play());

        if (cutEveryTime) {
            QVERIFY(failures.wait(slow * 2));
            QCOMPARE(static_cast<const Failure*>(failures.first().first().constData())->message(),
                     QStringLiteral("Se interrumpió la reproducción. Comprueba tu conexión."));
            QVERIFY(!service.playing());
            QCOMPARE(service.currentIndex(), 0);
            QCOMPARE(answers, 1 + AudioPlayerService::reloadAttempts);
            // Half of the tone is 4 s; what was reached is kept, not the broken source's zero.
            QVERIFY2(service.positionMs() > 2000 && service.positionMs() <= 4100,
                     qPrintable(QString::number(service.positionMs())));
            service.dispose();
            const PlaybackProgress saved = PlaybackProgress::fromJsonText(*syncWait(records.progress("77")));
            QCOMPARE(saved.positionMs, service.positionMs());
        } else {
            // Loaded again, the chapter plays on well past the cut, then the next one follows.
            qint64 furthest = 0;
            qint64 back = 0; // the longest step back within the chapter
            connect(&service, &AudioPlayerService::positionChanged, this, [&] {
                if (service.currentIndex() != 0)
                    return;
                back = std::max(back, furthest - service.positionMs());
                furthest = std::max(furthest, service.positionMs());
            });
            QTRY_COMPARE_WITH_TIMEOUT(service.currentIndex(), 1, slow * 2);
            QVERIFY2(furthest >= 5000, qPrintable(QString::number(furthest)));
            if (ranges)
                QVERIFY2(back < 500, qPrintable(QString::number(back)));
            // Loaded again at least once (libmpv may also reconnect on its own, by timing).
            QVERIFY(answers >= 2);
            QCOMPARE(failures.count(), 0);
        }
    }

    // A stream whose server takes no ranges can only be sought within what libmpv's cache holds: a
    // seek past that is refused, and the position goes on from where playback is, not from the target.
    void seekPastWhatAStreamHoldsIsRefused()
    {
        TestHttpServer server;
        QByteArray second = wavTone(1.0);
        qToLittleEndian<quint32>(0xFFFFFFFF, second.data() + 40); // a data chunk of no set length
        TestResponse live = wavResponse(second);
        live.endless = true;
        server.route("/directo.wav", live);
        MpvAudioEngine engine(QStringLiteral("null"));
        syncWait(engine.setSource(server.baseUrl().resolved(QUrl("/directo.wav"))));
        engine.seek(100000s); // far more than the cache can hold
        syncWait(engine.play());
        QTRY_VERIFY_WITH_TIMEOUT(engine.position() > 300ms, slow * 3);
        QVERIFY2(engine.position() < 60s, qPrintable(QString::number(seconds(engine.position()))));
        QVERIFY(engine.playing());
    }

    // A local file that is empty or not audio is reported by name and playback moves on to the next
    // chapter, whether the press of play or the end of the chapter before reached it.
    void unplayableFilesAreReportedAndSkipped_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("notices");
        const QString damaged =
            QStringLiteral("No se puede reproducir «%1»: el archivo está dañado o no es audio.");
        QTest::newRow("pressed play") << QStringList{"vacío.mp3", "texto.mp3", "bueno.wav"}
                                      << QStringList{damaged.arg("vacío.mp3"), damaged.arg("texto.mp3")};
        QTest::newRow("played into it")
            << QStringList{"primero.wav", "texto.mp3", "bueno.wav"} << QStringList{damaged.arg("texto.mp3")};
    }
    void unplayableFilesAreReportedAndSkipped()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, notices);
        QTemporaryDir dir;
        ChapterList chapters;
        for (const QString& name : std::as_const(files)) {
            const QByteArray bytes = name == "vacío.mp3"   ? QByteArray()
                                     : name == "texto.mp3" ? QByteArray("Esto no es audio.\n").repeated(200)
                                                           : wavTone(0.4);
            chapters << chapterAt(QString::number(chapters.size() + 1), "https://example.invalid/x.mp3",
                                  writeFile(dir, name, bytes));
        }
        Preferences preferences(dir.filePath("preferences.ini"));
        DatabaseService database(dir.filePath("databases"));
        RecordStore records(database);
        AudioPlayerService service(std::make_unique<MpvAudioEngine>(QStringLiteral("null")), preferences,
                                   records);
        QStringList shown;
        connect(&service, &AudioPlayerService::playbackFailed, this,
                [&](const Failure& failure) { shown << failure.message(); });
        QSignalSpy finished(&service, &AudioPlayerService::bookFinished);
        try {
            syncWait(service.loadBook(someBook("rotos"), chapters, 0));
        } catch (const Failure&) {
            // the first file's own failure: the play below reports it and moves on
        }
        syncWait(service.play(), std::chrono::milliseconds(slow * 2));
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, slow * 2);
        QCOMPARE(service.currentIndex(), 2);
        QCOMPARE(shown, notices);
    }

    // An audio output that cannot be opened is said to be missing, not taken for the network.
    void missingAudioOutputIsReported()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, "uno.wav", wavTone(0.5));
        // ALSA with a configuration that names no device: what a machine without a sound card has.
        const QString config = writeFile(dir, "asound.conf", "pcm.!default { type hw card 99 }\n");
        qputenv("ALSA_CONFIG_PATH", config.toUtf8());
        auto restore = qScopeGuard([] { qunsetenv("ALSA_CONFIG_PATH"); });
        MpvAudioEngine engine(QStringLiteral("alsa"));
        QSignalSpy failures(&engine, &AudioEngine::failed);
        std::optional<Failure> failure;
        try {
            syncWait(engine.setSource(QUrl::fromLocalFile(path)), std::chrono::milliseconds(slow));
            syncWait(engine.play(), std::chrono::milliseconds(slow));
            QTRY_VERIFY_WITH_TIMEOUT(!failures.isEmpty(), slow);
            failure = *static_cast<const Failure*>(failures.first().first().constData());
        } catch (const Failure& thrown) {
            failure = thrown;
        }
        QVERIFY(failure);
        QCOMPARE(failure->message(), QStringLiteral("No hay salida de audio disponible."));
    }

    // Without libmpv the app still runs; the first play says the player could not be loaded.
    void missingLibraryIsReported_data()
    {
        QTest::addColumn<QString>("library");
        QTest::newRow("no such file") << "/nonexistent/libmpv.so.2";
        QTest::newRow("not libmpv") << "libz.so.1";
    }
    void missingLibraryIsReported()
    {
        QFETCH(QString, library);
        MpvAudioEngine engine(QStringLiteral("null"), {}, library);
        const std::optional<Failure> failure =
            failureOf(engine.setSource(QUrl::fromLocalFile(QStringLiteral("/tmp/uno.wav"))));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), Failure::Kind::Playback);
        QCOMPARE(failure->message(), QStringLiteral("No se pudo cargar el reproductor de audio (libmpv)."));
        QVERIFY(!failure->detail().isEmpty());
        syncWait(engine.play()); // nothing loaded: nothing to do
        QVERIFY(!engine.playing());
    }

    // The whole road through the app: the player resumes a saved place and the teardown saves the
    // place reached.
    void playBookResumesAndTeardownSaves()
    {
        QTemporaryDir dir;
        const QString first = writeFile(dir, "uno.wav", wavTone(3.0));
        const QString second = writeFile(dir, "dos.wav", wavTone(3.0));
        const ChapterList chapters{
            chapterAt("1", QUrl::fromLocalFile(first).toString(), first),
            chapterAt("2", QUrl::fromLocalFile(second).toString(), second),
        };
        Config config = Config::underRoot(dir.path(), {}, {});
        config.audioOutput = QStringLiteral("null");
        {
            AppRoot app(config);
            syncWait(
                app.records().saveProgress("42", R"({"bookId":"42","chapterIndex":1,"positionMs":1500})"));
            syncWait(app.player().playBook(someBook("42"), chapters));
            AudioPlayerService& service = app.audioPlayerService();
            QCOMPARE(service.currentIndex(), 1);
            QVERIFY(service.playing());
            // Without a device libmpv may show the position up to a fifth of a second behind the seek.
            QVERIFY2(service.positionMs() >= 1300, qPrintable(QString::number(service.positionMs())));
            QTRY_VERIFY_WITH_TIMEOUT(service.positionMs() >= 1800, slow);
            service.pause();
        }
        DatabaseService database(config.databasesDir);
        const PlaybackProgress saved =
            PlaybackProgress::fromJsonText(*syncWait(RecordStore(database).progress("42")));
        QCOMPARE(saved.chapterIndex, 1);
        QVERIFY2(saved.positionMs >= 1800 && saved.positionMs < 3000,
                 qPrintable(QString::number(saved.positionMs)));
        QVERIFY(saved.updatedAt);
    }
};

QTEST_GUILESS_MAIN(MpvEngineTest)
#include "test_mpv_engine.moc"
