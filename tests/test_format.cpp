// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/format.h"
#include "app/reader_names.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <memory>

Q_IMPORT_QML_PLUGIN(QuilloraPlugin)

class FormatTest : public QObject {
    Q_OBJECT

private slots:
    // Each text as QML reads it from the Format singleton, which calls the functions C++ uses.
    void formats_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("shown");

        QTest::newRow("size: bytes") << "Format.size(500)"
                                     << "500 bytes";
        QTest::newRow("size: 1.5 KiB") << "Format.size(1536)"
                                       << "1,5 kB";
        QTest::newRow("size: 1.5 MiB") << "Format.size(1572864)"
                                       << "1,5 MB";
        QTest::newRow("size: 12.4 MB") << "Format.size(13002342)"
                                       << "12,4 MB";
        QTest::newRow("size: largest MB") << "Format.size(1073741823)"
                                          << "1024,0 MB";
        QTest::newRow("size: 1 GiB") << "Format.size(1073741824)"
                                     << "1,0 GB";

        QTest::newRow("clock: zero") << "Format.clock(0)"
                                     << "00:00";
        QTest::newRow("clock: negative") << "Format.clock(-5000)"
                                         << "00:00";
        QTest::newRow("clock: part of a second") << "Format.clock(65999)"
                                                 << "01:05";
        QTest::newRow("clock: last under an hour") << "Format.clock(3599999)"
                                                   << "59:59";
        QTest::newRow("clock: an hour") << "Format.clock(3605000)"
                                        << "1:00:05";
        QTest::newRow("clock: many hours") << "Format.clock(40271000)"
                                           << "11:11:11";

        QTest::newRow("speed: whole") << "Format.speed(1)"
                                      << "1×";
        QTest::newRow("speed: half") << "Format.speed(1.5)"
                                     << "1,5×";
        QTest::newRow("speed: quarter") << "Format.speed(1.25)"
                                        << "1,25×";
        QTest::newRow("speed: below one") << "Format.speed(0.75)"
                                          << "0,75×";
        QTest::newRow("speed: binary tail") << "Format.speed(0.1 + 0.2 + 1)"
                                            << "1,3×";
    }

    void formats()
    {
        QFETCH(QString, expression);
        QFETCH(QString, shown);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(
            "import QtQml\nimport Quillora\nQtObject { property string text: " + expression.toUtf8() + " }",
            QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("text").toString(), shown);
    }

    // The book's total time keeps the catalogue's own shape, hours always shown.
    void catalogueDuration_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("shown");
        QTest::newRow("under an hour") << qint64(1346) << "0:22:26";
        QTest::newRow("hours") << qint64(5944) << "1:39:04";
        QTest::newRow("negative") << qint64(-1) << "0:00:00";
    }

    void catalogueDuration()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, shown);
        QCOMPARE(formatClockDuration(seconds), shown);
    }

    // Who reads a chapter, and a book: its distinct readers in the order they first read, three
    // named at most.
    void readerLines_data()
    {
        QTest::addColumn<QList<QStringList>>("chapters"); // each chapter's readers
        QTest::addColumn<QString>("firstChapter");
        QTest::addColumn<QString>("book");
        QTest::addColumn<bool>("vary");
        const QStringList tux{"Tux"};
        QTest::newRow("nobody named") << QList<QStringList>{{}, {}} << ""
                                      << "" << false;
        QTest::newRow("one reader throughout") << QList<QStringList>{tux, tux, tux} << "Leído por Tux"
                                               << "Leído por Tux" << false;
        QTest::newRow("two in one chapter")
            << QList<QStringList>{{"Ana Pérez", "Juan Gil"}} << "Leído por Ana Pérez y Juan Gil"
            << "Lectores: Ana Pérez y Juan Gil" << false;
        QTest::newRow("three in one chapter, one of them again later")
            << QList<QStringList>{{"A", "B", "C"}, {"C"}} << "Leído por A, B y C"
            << "Lectores: A, B y C" << true;
        QTest::newRow("four") << QList<QStringList>{{"A"}, {"B"}, {"A", "C"}, {"D"}} << "Leído por A"
                              << "Lectores: A, B, C y 1 más" << true;
        QTest::newRow("a chapter without, then six")
            << QList<QStringList>{{}, {"F", "E"}, {"D", "C", "B", "A"}} << ""
            << "Lectores: F, E, D y 3 más" << true;
    }

    void readerLines()
    {
        QFETCH(QList<QStringList>, chapters);
        QFETCH(QString, firstChapter);
        QFETCH(QString, book);
        QFETCH(bool, vary);
        ChapterList list;
        for (const QStringList& readers : chapters) {
            Chapter chapter;
            chapter.readers = readers;
            list.append(chapter);
        }
        QCOMPARE(chapterReadersText(list.first().readers), firstChapter);
        QCOMPARE(bookReadersText(bookReaders(list)), book);
        QCOMPARE(readersVary(list), vary);
    }
};

QTEST_GUILESS_MAIN(FormatTest)
#include "test_format.moc"
