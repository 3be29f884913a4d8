// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/first_rows.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <functional>

// A change made to the source or to the proxy.
using Change = std::function<void(QStringListModel&, FirstRows&)>;
Q_DECLARE_METATYPE(Change)

namespace {

QStringList shown(const QAbstractItemModel& model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows << model.index(row, 0).data().toString();
    return rows;
}

} // namespace

class FirstRowsTest : public QObject {
    Q_OBJECT

private slots:
    // Source changes around a limit of three, starting from the rows a to e.
    void followsTheSource_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QStringList>("expected");

        auto insert = [](int row, const QString& text) {
            return Change([row, text](QStringListModel& source, FirstRows&) {
                source.insertRows(row, 1);
                source.setData(source.index(row), text);
            });
        };
        auto remove = [](int row, int count) {
            return Change(
                [row, count](QStringListModel& source, FirstRows&) { source.removeRows(row, count); });
        };
        QTest::newRow("unchanged") << Change([](QStringListModel&, FirstRows&) {})
                                   << QStringList{"a", "b", "c"};
        QTest::newRow("insert in front pushes the last out") << insert(0, "x") << QStringList{"x", "a", "b"};
        QTest::newRow("insert inside") << insert(2, "x") << QStringList{"a", "b", "x"};
        QTest::newRow("insert at the limit") << insert(3, "x") << QStringList{"a", "b", "c"};
        QTest::newRow("insert at the end") << insert(5, "x") << QStringList{"a", "b", "c"};
        QTest::newRow("remove in front pulls the next in") << remove(0, 1) << QStringList{"b", "c", "d"};
        QTest::newRow("remove across the limit") << remove(1, 3) << QStringList{"a", "e"};
        QTest::newRow("remove beyond the limit") << remove(3, 2) << QStringList{"a", "b", "c"};
        QTest::newRow("remove everything") << remove(0, 5) << QStringList{};
        QTest::newRow("move a later row to the front")
            << Change([](QStringListModel& source, FirstRows&) { source.moveRows({}, 4, 1, {}, 0); })
            << QStringList{"e", "a", "b"};
        QTest::newRow("reset to fewer rows than the limit")
            << Change([](QStringListModel& source, FirstRows&) {
                   source.setStringList({"p", "q"});
               })
            << QStringList{"p", "q"};
        QTest::newRow("edit a shown row")
            << Change([](QStringListModel& source, FirstRows&) { source.setData(source.index(1), "y"); })
            << QStringList{"a", "y", "c"};
        QTest::newRow("lower limit") << Change([](QStringListModel&, FirstRows& rows) { rows.setLimit(1); })
                                     << QStringList{"a"};
        QTest::newRow("higher limit than rows")
            << Change([](QStringListModel&, FirstRows& rows) { rows.setLimit(10); })
            << QStringList{"a", "b", "c", "d", "e"};
    }

    void followsTheSource()
    {
        QFETCH(Change, change);
        QFETCH(QStringList, expected);
        QStringListModel source({"a", "b", "c", "d", "e"});
        FirstRows rows;
        rows.setLimit(3);
        rows.setProperty("sourceModel", QVariant::fromValue<QAbstractItemModel*>(&source));
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(shown(rows), QStringList({"a", "b", "c"}));

        change(source, rows);

        QCOMPARE(shown(rows), expected);
        QCOMPARE(rows.property("count").toInt(), expected.size());
        QCOMPARE(rows.roleNames(), source.roleNames());
    }

    // A view's rows stay put when the source changes beyond them.
    void changesBeyondTheLimitAreSilent()
    {
        QStringListModel source({"a", "b", "c", "d"});
        FirstRows rows;
        rows.setLimit(2);
        rows.setSourceModel(&source);
        QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
        source.insertRows(3, 2);
        source.removeRows(2, 1);
        QVERIFY(inserted.isEmpty() && removed.isEmpty() && reset.isEmpty());
    }

    // A new source replaces the rows; the old one no longer reaches the proxy.
    void replacedSource()
    {
        QStringListModel first({"a", "b"});
        QStringListModel second({"x", "y", "z"});
        FirstRows rows;
        rows.setLimit(2);
        rows.setSourceModel(&first);
        rows.setSourceModel(&second);
        QCOMPARE(shown(rows), QStringList({"x", "y"}));
        QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
        first.insertRows(0, 1);
        QVERIFY(inserted.isEmpty());
        QCOMPARE(shown(rows), QStringList({"x", "y"}));
    }
};

QTEST_GUILESS_MAIN(FirstRowsTest)
#include "test_first_rows.moc"
