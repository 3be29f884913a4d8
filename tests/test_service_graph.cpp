/*
 * Checks how a graph of shared objects is built and torn down, and how a cache of asynchronous
 * results decides what to hold. The helpers leave evidence for the assertions: one logs
 * construction and destruction in order, and the coroutines count how often they start. Each test
 * sets up its own counter or log, drives the cache through blocking waits, then compares the count
 * with the number of computations expected.
 */
#include "app/service_graph.h"

#include "services/sync_wait.h"
#include <QCoroTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Recorder {
    QStringList events;
};

// Holds the log by reference, so the Recorder must outlive every Named that writes to it.
struct Named {
    Named(Recorder& recorder, QString name)
        : recorder(recorder)
        , name(std::move(name))
    {
        // The parameter of the same name has already been moved from, so this-> is needed to read
        // the member.
        recorder.events << "create " + this->name;
    }
    ~Named() { recorder.events << "destroy " + name; }
    Recorder& recorder;
    QString name;
};

// The key is taken by value so that it lives in the coroutine frame across the sleep. The counter
// is a bare pointer and must outlive the task.
QCoro::Task<int> lengthLater(QString key, int* calls)
{
    // Counted before the sleep and the throw, so failed runs count too.
    ++*calls;
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    if (key == QLatin1String("boom"))
        throw Failure::exception(QStringLiteral("falló"));
    co_return int(key.size());
}

QCoro::Task<QString> titleOf(AudiobookPtr book, int* calls)
{
    ++*calls;
    co_return book->title;
}

} // namespace

class ServiceGraphTest : public QObject {
    Q_OBJECT

private slots:
    void slotIsCreatedOnFirstReadAndKept()
    {
        QTemporaryDir dir;
        Recorder recorder;
        // Declared outside the inner scope, with the recorder, so that they are still there while
        // the graph is destroyed.
        Named* first = nullptr;
        Named* second = nullptr;
        {
            ServiceGraph graph(Config::underRoot(dir.path(), {}, {}));
            QCOMPARE(graph.createdSlotCount(), 0);
            auto makeSecond = [&] {
                // A factory reads the slots it depends on first.
                graph.slot(first, [&] { return std::make_shared<Named>(recorder, "first"); });
                return std::make_shared<Named>(recorder, "second");
            };
            Named& a = graph.slot(second, makeSecond);
            Named& b = graph.slot(second, makeSecond);
            QCOMPARE(&a, &b);
            // The factory ran once and created "first" on the way; the second read of the slot
            // added nothing.
            QCOMPARE(graph.createdSlotCount(), 2);
            graph.onTeardown([&] { recorder.events << "dispose"; });
        }
        // The teardown callback runs while both objects still exist. They then go in reverse order
        // of creation, so "second" is destroyed before the "first" it depends on.
        QCOMPARE(recorder.events, QStringList({"create first", "create second", "dispose", "destroy second",
                                               "destroy first"}));
    }

    void lookupComputesOncePerKeyAndHoldsFailures()
    {
        int calls = 0;
        Lookup<QString, int> lookup([&](QString key) { return lengthLater(key, &calls); });

        auto pending = lookup.read("abc");
        // The 5 ms sleep has not finished, because nothing has run the event loop since the read.
        QVERIFY(pending->isPending());
        QCOMPARE(syncWait(lookup.wait("abc")), 3);
        QCOMPARE(syncWait(lookup.wait(QString("ab") + "c")), 3); // text keys match by value
        QCOMPARE(calls, 1);

        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(lookup.wait("boom")));
        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(lookup.wait("boom")));
        // One run for "abc" and one for "boom": the second wait rethrows the held failure.
        QCOMPARE(calls, 2);
        QCOMPARE(lookup.read("boom")->errorText(), QStringLiteral("Exception: falló"));
    }

    void lookupWithKeepForgetsFailuresAndRefusedValues()
    {
        int calls = 0;
        Lookup<QString, int> lookup([&](QString key) { return lengthLater(key, &calls); },
                                    [](const int& length) { return length != 2; });

        // Readers during the computation share it, whether or not its outcome is then kept.
        auto first = lookup.read("boom");
        auto second = lookup.read("boom");
        QCOMPARE(first, second);
        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(lookup.wait("boom")));
        QCOMPARE(calls, 1);
        QVERIFY(!lookup.holds("boom"));
        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(lookup.wait("boom")));
        QCOMPARE(calls, 2);

        QCOMPARE(syncWait(lookup.wait("ab")), 2);
        QCOMPARE(syncWait(lookup.wait("ab")), 2);
        // Two runs for "boom" and two for "ab", whose waiters still receive the refused value.
        QCOMPARE(calls, 4);
        QCOMPARE(syncWait(lookup.wait("abc")), 3);
        QCOMPARE(syncWait(lookup.wait("abc")), 3);
        QCOMPARE(calls, 5);
    }

    void bookKeysMatchByIdentity()
    {
        int calls = 0;
        Lookup<AudiobookPtr, QString> lookup([&](AudiobookPtr book) { return titleOf(book, &calls); });
        Audiobook fields;
        fields.id = "1";
        fields.title = "Lazarillo";
        const AudiobookPtr book = makeAudiobook(fields);
        // Same fields, different object: the key is the pointer, so the twin gets a computation of
        // its own.
        const AudiobookPtr twin = makeAudiobook(fields);
        QCOMPARE(syncWait(lookup.wait(book)), QStringLiteral("Lazarillo"));
        QCOMPARE(syncWait(lookup.wait(book)), QStringLiteral("Lazarillo"));
        QCOMPARE(calls, 1);
        syncWait(lookup.wait(twin));
        QCOMPARE(calls, 2);
    }

    void recomputeReplacesTheHeldOutcome()
    {
        int calls = 0;
        Lookup<QString, int> lookup([&](QString key) { return lengthLater(key, &calls); });
        QCOMPARE(syncWait(lookup.wait("abcd")), 4);
        // Holding the old outcome keeps the spied object alive after the lookup drops it.
        auto old = lookup.read("abcd");
        QSignalSpy superseded(old.get(), &LookupOutcomeBase::superseded);
        lookup.recompute("abcd");
        QCOMPARE(superseded.count(), 1);
        QVERIFY(lookup.read("abcd") != old);
        QCOMPARE(syncWait(lookup.wait("abcd")), 4);
        // The first wait and the recompute; the later read and wait share the new outcome.
        QCOMPARE(calls, 2);
    }
};

// The sleeps need an event loop but no window, so a core application is enough.
QTEST_GUILESS_MAIN(ServiceGraphTest)
#include "test_service_graph.moc"
