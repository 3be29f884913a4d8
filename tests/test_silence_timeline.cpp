// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Skipping silence: the pauses the filter reports, and the recording's time read back from the
// shortened clock.
#include "services/silence_timeline.h"

#include <QTest>

class SilenceTimelineTest : public QObject {
    Q_OBJECT

private slots:
    void logLinesGiveThePauses_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("isPause");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("length");
        QTest::newRow("end of a pause")
            << QByteArray("silencedetect: silence_end: 10 | silence_duration: 4.00002\n") << true << 5.99998
            << 4.00002;
        QTest::newRow("start of a pause")
            << QByteArray("silencedetect: silence_start: 6\n") << false << 0.0 << 0.0;
        QTest::newRow("something else") << QByteArray("Opening audio decoder\n") << false << 0.0 << 0.0;
        QTest::newRow("damaged numbers")
            << QByteArray("silence_end: x | silence_duration: 2") << false << 0.0 << 0.0;
    }
    void logLinesGiveThePauses()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, isPause);
        QFETCH(double, start);
        QFETCH(double, length);
        const auto pause = SilenceTimeline::parseLogLine(line);
        QCOMPARE(pause.has_value(), isPause);
        if (pause) {
            QCOMPARE(pause->start, start);
            QCOMPARE(pause->length, length);
        }
    }

    // Two pauses of 3 s at 1 s and 5 s: each keeps 0.3 s and drops 2.68 s (the rest, less the
    // filter's 20 ms window).
    void shortenedClockReadsAsTheRecording_data()
    {
        QTest::addColumn<double>("origin");
        QTest::addColumn<double>("played");
        QTest::addColumn<double>("recording");
        QTest::newRow("before the first pause") << 0.0 << 0.9 << 0.9;
        QTest::newRow("in the kept part of a pause") << 0.0 << 1.2 << 1.2;
        QTest::newRow("right after the first cut") << 0.0 << 1.35 << 4.03;
        QTest::newRow("after both cuts") << 0.0 << 3.5 << 8.86;
        QTest::newRow("after a seek into the first pause") << 2.5 << 2.9 << 4.28;
    }
    void shortenedClockReadsAsTheRecording()
    {
        QFETCH(double, origin);
        QFETCH(double, played);
        QFETCH(double, recording);
        SilenceTimeline timeline;
        timeline.restart(origin);
        // After a seek libmpv decodes from a little before the target: the filter sees the pause
        // from there.
        timeline.addPause(origin > 0 ? SilenceTimeline::Pause{2.3, 1.7} : SilenceTimeline::Pause{1.0, 3.0});
        timeline.addPause({5.0, 3.0});
        QVERIFY2(qAbs(timeline.sourceTime(played) - recording) < 0.011,
                 qPrintable(QString::number(timeline.sourceTime(played))));
    }

    void earlierAndRepeatedReportsAfterARestart()
    {
        SilenceTimeline timeline;
        timeline.restart(0);
        timeline.restart(6.0); // a seek, with a report of the earlier pause still on its way
        timeline.addPause({1.0, 3.0});
        QCOMPARE(timeline.sourceTime(7.0), 7.0);
        timeline.addPause({6.5, 0.5}); // too short to be cut
        QCOMPARE(timeline.sourceTime(7.0), 7.0);
        timeline.addPause({9.0, 2.0}); // reported first: decoded before the seek
        timeline.addPause({6.5, 2.0});
        timeline.addPause({9.0, 2.0}); // the same pause, reported again after the seek
        QCOMPARE(timeline.sourceTime(7.0), 7.0 + 1.68);
        // The later cut falls at 9.3 in the source, 7.62 on the shortened clock.
        QCOMPARE(timeline.sourceTime(7.7), 7.7 + 2 * 1.68);
    }
};

QTEST_GUILESS_MAIN(SilenceTimelineTest)
#include "test_silence_timeline.moc"
