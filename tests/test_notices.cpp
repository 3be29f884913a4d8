// The error channel: what a failure of an operation nobody waits for leaves for the shell to show.
#include "app/notices.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {
const Failure offline(Failure::Kind::NoConnection, QStringLiteral("Sin conexión."),
                      QStringLiteral("Connection refused"));

// A task that ends when `timer` fires, failing with `failure` unless it is empty.
QCoro::Task<> endsWith(QTimer* timer, std::optional<Failure> failure)
{
    co_await qCoro(timer, &QTimer::timeout);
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
        QTimer failing;
        QTimer succeeding;
        failing.setSingleShot(true);
        succeeding.setSingleShot(true);
        int retries = 0;
        reportFailures(endsWith(&failing, offline), notices, [&] { ++retries; });
        reportFailures(endsWith(&succeeding, std::nullopt), notices);
        failing.start(0);
        succeeding.start(0);
        QVERIFY(reported.wait());
        QTRY_VERIFY(!succeeding.isActive());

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
        QTimer timer;
        timer.setSingleShot(true);
        reportFailures(
            [](QTimer* timer) -> QCoro::Task<> {
                co_await qCoro(timer, &QTimer::timeout);
                throw std::runtime_error("boom");
            }(&timer),
            notices);
        timer.start(0);
        QTRY_COMPARE(notices.count(), 1);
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
        QTimer timer;
        timer.setSingleShot(true);
        reportFailures(endsWith(&timer, offline), *notices);
        notices.reset();
        timer.start(0);
        QTRY_VERIFY(!timer.isActive());
        QCoreApplication::processEvents();
    }
};

QTEST_GUILESS_MAIN(NoticesTest)
#include "test_notices.moc"
