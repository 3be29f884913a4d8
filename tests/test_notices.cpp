// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The error channel: what a failure of an operation nobody waits for leaves for the shell to show.
#include "app/notices.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {
const Failure offline(Failure::Kind::NoConnection, QStringLiteral("Sin conexión."),
                      QStringLiteral("Connection refused"));

// Something a test fires by hand. (QTimer's timeout carries a private tag that a coroutine waiting
// on the signal would bind to a null reference.)
class Trigger : public QObject {
    Q_OBJECT
signals:
    void fired();
};

// A task that ends when `trigger` fires, failing with `failure` unless it is empty.
QCoro::Task<> endsWith(Trigger* trigger, std::optional<Failure> failure)
{
    co_await qCoro(trigger, &Trigger::fired);
    if (failure)
        throw *failure;
}
} // namespace

class NoticesTest : public QObject {
    Q_OBJECT

private slots:
    void aFailedTaskLeavesItsMessageAndRetry()
    {
        Notices notices(nullptr);
        QSignalSpy reported(&notices, &Notices::reported);
        Trigger failing;
        Trigger succeeding;
        int retries = 0;
        reportFailures(endsWith(&failing, offline), notices, [&] { ++retries; });
        reportFailures(endsWith(&succeeding, std::nullopt), notices);
        QCOMPARE(reported.count(), 0);
        emit failing.fired();
        emit succeeding.fired();
        QVERIFY(reported.wait(30000));

        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.latestMessage(), QStringLiteral("Sin conexión."));
        QVERIFY(notices.latestRetryable());
        QCOMPARE(notices.data(notices.index(0), Notices::MessageRole).toString(),
                 QStringLiteral("Sin conexión."));

        notices.retryLatest();
        QCOMPARE(retries, 1);
        QCOMPARE(notices.count(), 0);
        QCOMPARE(notices.latestMessage(), QString());
        notices.retryLatest(); // nothing left: nothing runs again
        QCOMPARE(retries, 1);
    }

    void foreignExceptionsAndDismissal()
    {
        Notices notices(nullptr);
        Trigger trigger;
        reportFailures(
            [](Trigger* trigger) -> QCoro::Task<> {
                co_await qCoro(trigger, &Trigger::fired);
                throw std::runtime_error("boom");
            }(&trigger),
            notices);
        emit trigger.fired();
        QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 1, 30000);
        QVERIFY(!notices.latestMessage().isEmpty());
        QVERIFY(!notices.latestMessage().contains(QStringLiteral("boom")));
        QVERIFY(!notices.latestRetryable());
        notices.dismissLatest();
        QCOMPARE(notices.count(), 0);
    }

    void keepsOnlyTheNewestNotices()
    {
        Notices notices(nullptr);
        for (int i = 0; i < Notices::capacity + 3; ++i)
            notices.report(Failure(Failure::Kind::Other, QString::number(i)));
        QCOMPARE(notices.count(), Notices::capacity);
        QCOMPARE(notices.data(notices.index(0), Notices::MessageRole).toString(), QStringLiteral("3"));
        QCOMPARE(notices.latestMessage(), QString::number(Notices::capacity + 2));
    }

    void aFailureAfterTheChannelIsGoneIsDropped()
    {
        auto notices = std::make_unique<Notices>(nullptr);
        Trigger trigger;
        reportFailures(endsWith(&trigger, offline), *notices);
        notices.reset();
        emit trigger.fired();
        // The failure ends with nobody to tell: the watch finishes without touching the notices.
        QCoreApplication::sendPostedEvents();
    }
};

QTEST_GUILESS_MAIN(NoticesTest)
#include "test_notices.moc"
