// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/book.h"
#include "app/offline_library_model.h"
#include "test_fixtures.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <functional>

namespace {

// The inputs the model follows, as the downloads notifier holds them.
struct Library {
    DownloadState state;
    QHash<QString, AudiobookPtr> running;
    OfflineLibraryModel model;

    void publish() { model.update(state, running); }

    void start(const QString& id, int total)
    {
        state.downloadingIds.append(id);
        state.progress.insert(id, {0, total, 0});
        running.insert(id, book(id, QStringLiteral("descargando")));
    }
    void report(const QString& id, int done, qint64 bytes)
    {
        state.progress[id].done = done;
        state.progress[id].bytes = bytes;
    }
    void end(const QString& id)
    {
        state.downloadingIds.removeAll(id);
        state.progress.remove(id);
        running.remove(id);
    }
    // The list the notifier reads back after a download or a deletion: fresh records every time.
    void downloaded(const QStringList& ids)
    {
        state.downloadedBooks.clear();
        for (const QString& id : ids)
            state.downloadedBooks.append(book(id, QStringLiteral("descargado")));
    }
    void device(const QStringList& ids)
    {
        state.localBooks.clear();
        for (const QString& id : ids)
            state.localBooks.append(book(id, QStringLiteral("dispositivo")));
    }

    // Each row as "id", or "id done/total" while its book downloads.
    QStringList rows() const
    {
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex at = model.index(row);
            QString text = at.data(OfflineLibraryModel::BookIdRole).toString();
            if (at.data(OfflineLibraryModel::DownloadingRole).toBool())
                text += QStringLiteral(" %1/%2")
                            .arg(at.data(OfflineLibraryModel::ProgressDoneRole).toInt())
                            .arg(at.data(OfflineLibraryModel::ProgressTotalRole).toInt());
            shown.append(text);
        }
        return shown;
    }
};

// What the model told its views, one line per signal.
void recordChanges(OfflineLibraryModel& model, QStringList& log)
{
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model,
                     [&log](const QModelIndex&, int first, int last) {
                         log << QStringLiteral("insert %1-%2").arg(first).arg(last);
                     });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &model,
                     [&log](const QModelIndex&, int first, int last) {
                         log << QStringLiteral("remove %1-%2").arg(first).arg(last);
                     });
    QObject::connect(&model, &QAbstractItemModel::rowsMoved, &model,
                     [&log](const QModelIndex&, int first, int, const QModelIndex&, int to) {
                         log << QStringLiteral("move %1 to %2").arg(first).arg(to);
                     });
    QObject::connect(&model, &QAbstractItemModel::modelReset, &model, [&log] { log << "reset"; });
    QObject::connect(
        &model, &QAbstractItemModel::dataChanged, &model,
        [&log, &model](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
            QStringList names;
            for (int role : roles)
                names << QString::fromLatin1(model.roleNames().value(role));
            log << QStringLiteral("change %1-%2 %3").arg(from.row()).arg(to.row()).arg(names.join(','));
        });
}

struct Step {
    const char* what;
    std::function<void(Library&)> change;
    QStringList rows;
    QStringList signalsSeen;
};

} // namespace

class OfflineLibraryModelTest : public QObject {
    Q_OBJECT

private slots:
    void rolesAndValues()
    {
        Library library;
        library.downloaded({"A"});
        library.publish();
        QList<QByteArray> roles = library.model.roleNames().values();
        std::sort(roles.begin(), roles.end());
        QCOMPARE(roles, (QList<QByteArray>{"book", "bookId", "downloading", "interrupted", "progressDone",
                                           "progressTotal"}));
        const Book shown = library.model.index(0).data(OfflineLibraryModel::BookRole).value<Book>();
        QVERIFY(shown.record() == library.state.downloadedBooks.first());
        QCOMPARE(library.model.property("count").toInt(), 1);
    }

    // One life of the list, step by step: each state change gives the rows and exactly the signals
    // listed, never a reset, and every row present before and after a step keeps its identity.
    void followsTheState()
    {
        Library library;
        QAbstractItemModelTester tester(&library.model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList log;
        recordChanges(library.model, log);
        int counted = 0;
        QObject::connect(&library.model, &OfflineLibraryModel::countChanged, &library.model,
                         [&] { counted = library.model.count(); });

        const QList<Step> steps = {
            {"first fill: downloaded, then device books, a device copy of a downloaded id once",
             [](Library& l) {
                 l.downloaded({"A", "B"});
                 l.device({"local_1", "A", "local_2"});
                 l.publish();
             },
             {"A", "B", "local_1", "local_2"},
             {"insert 0-3"}},
            {"a download starts: after the downloaded books",
             [](Library& l) {
                 l.start("C", 2);
                 l.publish();
             },
             {"A", "B", "C 0/2", "local_1", "local_2"},
             {"insert 2-2"}},
            {"bytes of a chapter are no row change",
             [](Library& l) {
                 l.report("C", 0, 5000);
                 l.publish();
             },
             {"A", "B", "C 0/2", "local_1", "local_2"},
             {}},
            {"a chapter done changes that row's progress only",
             [](Library& l) {
                 l.report("C", 1, 0);
                 l.publish();
             },
             {"A", "B", "C 1/2", "local_1", "local_2"},
             {"change 2-2 progressDone,progressTotal"}},
            {"the download lands: the same row, with the stored record; every read gives new records",
             [](Library& l) {
                 l.downloaded({"A", "B", "C"});
                 l.publish();
             },
             {"A", "B", "C 1/2", "local_1", "local_2"},
             {"change 0-0 book", "change 1-1 book", "change 2-2 book"}},
            {"the download ends",
             [](Library& l) {
                 l.end("C");
                 l.publish();
             },
             {"A", "B", "C", "local_1", "local_2"},
             {"change 2-2 downloading,progressDone,progressTotal"}},
            {"a downloaded book downloads again: its own row shows the progress",
             [](Library& l) {
                 l.start("A", 3);
                 l.publish();
             },
             {"A 0/3", "B", "C", "local_1", "local_2"},
             {"change 0-0 downloading,progressDone,progressTotal"}},
            {"two downloads start in order",
             [](Library& l) {
                 l.end("A");
                 l.start("E", 1);
                 l.start("D", 1);
                 l.publish();
             },
             {"A", "B", "C", "E 0/1", "D 0/1", "local_1", "local_2"},
             {"change 0-0 downloading,progressDone,progressTotal", "insert 3-4"}},
            {"a download lands in front of the others: its row moves",
             [](Library& l) {
                 l.downloaded({"D", "A", "B", "C"});
                 l.publish();
             },
             {"D 0/1", "A", "B", "C", "E 0/1", "local_1", "local_2"},
             {"move 4 to 0", "change 0-0 book", "change 1-1 book", "change 2-2 book", "change 3-3 book"}},
            {"a deletion hides the row at once",
             [](Library& l) { l.model.hide("B"); },
             {"D 0/1", "A", "C", "E 0/1", "local_1", "local_2"},
             {"remove 2-2"}},
            {"the state changes while the deletion runs: still hidden",
             [](Library& l) {
                 l.report("D", 1, 0);
                 l.publish();
             },
             {"D 1/1", "A", "C", "E 0/1", "local_1", "local_2"},
             {"change 0-0 progressDone,progressTotal"}},
            {"a failed deletion brings the row back where the state holds it",
             [](Library& l) { l.model.reveal("B"); },
             {"D 1/1", "A", "B", "C", "E 0/1", "local_1", "local_2"},
             {"insert 2-2"}},
            {"a deletion that succeeds: hidden, then gone from the downloaded books; the device copy stays",
             [](Library& l) {
                 l.model.hide("A");
                 l.downloaded({"D", "B", "C"});
                 l.publish();
                 l.model.reveal("A");
             },
             {"D 1/1", "B", "C", "E 0/1", "local_1", "A", "local_2"},
             {"remove 1-1", "change 0-0 book", "change 1-1 book", "change 2-2 book", "insert 5-5"}},
            {"the device copy goes with the next scan, which reads new records",
             [](Library& l) {
                 l.device({"local_1", "local_2"});
                 l.publish();
             },
             {"D 1/1", "B", "C", "E 0/1", "local_1", "local_2"},
             {"remove 5-5", "change 4-4 book", "change 5-5 book"}},
            {"two deletions of one book: back only when both have ended",
             [](Library& l) {
                 l.model.hide("C");
                 l.model.hide("C");
                 l.model.reveal("C");
             },
             {"D 1/1", "B", "E 0/1", "local_1", "local_2"},
             {"remove 2-2"}},
            {"the second one ends",
             [](Library& l) { l.model.reveal("C"); },
             {"D 1/1", "B", "C", "E 0/1", "local_1", "local_2"},
             {"insert 2-2"}},
            {"a new scan: gone device books leave, new ones arrive, neighbours removed together",
             [](Library& l) {
                 l.end("E");
                 l.end("D");
                 l.device({"local_3"});
                 l.publish();
             },
             {"D", "B", "C", "local_3"},
             {"remove 3-5", "change 0-0 downloading,progressDone,progressTotal", "insert 3-3"}},
            {"everything goes",
             [](Library& l) {
                 l.downloaded({});
                 l.device({});
                 l.publish();
             },
             {},
             {"remove 0-3"}},
        };

        // Ids whose rows left during a step: only those may come back as other rows.
        QSet<QString> left;
        QObject::connect(
            &library.model, &QAbstractItemModel::rowsAboutToBeRemoved, &library.model,
            [&](const QModelIndex&, int first, int last) {
                for (int row = first; row <= last; ++row)
                    left << library.model.index(row).data(OfflineLibraryModel::BookIdRole).toString();
            });

        for (const Step& step : steps) {
            log.clear();
            left.clear();
            QList<QPair<QString, QPersistentModelIndex>> kept;
            for (int row = 0; row < library.model.rowCount(); ++row)
                kept.append({library.model.index(row).data(OfflineLibraryModel::BookIdRole).toString(),
                             QPersistentModelIndex(library.model.index(row))});

            step.change(library);

            QVERIFY2(library.rows() == step.rows,
                     qPrintable(QStringLiteral("%1: rows %2").arg(step.what, library.rows().join(' '))));
            QVERIFY2(log == step.signalsSeen,
                     qPrintable(QStringLiteral("%1: signals %2").arg(step.what, log.join("; "))));
            QCOMPARE(counted, library.model.count());
            for (const auto& [id, index] : kept) {
                if (left.contains(id))
                    continue;
                QVERIFY2(index.isValid() && index.data(OfflineLibraryModel::BookIdRole).toString() == id,
                         qPrintable(QStringLiteral("%1: row of %2 lost").arg(step.what, id)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(OfflineLibraryModelTest)
#include "test_offline_library_model.moc"
