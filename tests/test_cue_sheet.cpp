// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Cue sheets: their text as written by the tools people use, hostile or broken sheets, and which sheet
// beside an audio file applies to it.
#include "services/cue_sheet.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using cue::SheetFile;

namespace {

// The files of a sheet as "name: title@ms, title@ms".
QStringList filesOf(const QList<SheetFile>& files)
{
    QStringList shown;
    for (const SheetFile& file : files) {
        QStringList tracks;
        for (const ChapterMark& mark : file.tracks)
            tracks << mark.title + '@' +
                          QString::number(
                              std::chrono::duration_cast<std::chrono::milliseconds>(mark.start).count());
        shown << file.name + ": " + tracks.join(", ");
    }
    return shown;
}

const char marianela[] = "REM GENRE Audiolibro\n"
                         "PERFORMER \"Benito Pérez Galdós\"\n"
                         "TITLE \"Marianela\"\n"
                         "FILE \"Marianela completo.mp3\" MP3\n"
                         "  TRACK 01 AUDIO\n"
                         "    TITLE \"Capítulo 1: Perdido\"\n"
                         "    PERFORMER \"Lector\"\n"
                         "    INDEX 01 00:00:00\n"
                         "  TRACK 02 AUDIO\n"
                         "    TITLE \"Capítulo 2: Guiado\"\n"
                         "    INDEX 00 12:33:60\n"
                         "    INDEX 01 12:34:15\n"
                         "  TRACK 03 AUDIO\n"
                         "    TITLE \"Capítulo 3\"\n"
                         "    INDEX 01 125:00:30\n";

} // namespace

class CueSheetTest : public QObject {
    Q_OBJECT

private slots:
    // Sheets as tools write them, and as people edit them by hand.
    void parse_data()
    {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QStringList>("files");

        const QStringList marianelaFiles{
            "Marianela completo.mp3: Capítulo 1: Perdido@0, Capítulo 2: Guiado@754200, Capítulo 3@7500400"};
        QTest::newRow("as written by a ripper") << QByteArray(marianela) << marianelaFiles;
        QTest::newRow("CRLF and a byte order mark")
            << "\xEF\xBB\xBF" + QByteArray(marianela).replace("\n", "\r\n") << marianelaFiles;
        QTest::newRow("old Mac line ends") << QByteArray(marianela).replace("\n", "\r") << marianelaFiles;
        QTest::newRow("Latin-1") << QString::fromUtf8(marianela).toLatin1() << marianelaFiles;
        QStringEncoder utf16(QStringConverter::Utf16LE, QStringEncoder::Flag::WriteBom);
        QTest::newRow("UTF-16 with a byte order mark")
            << QByteArray(utf16(QString::fromUtf8(marianela))) << marianelaFiles;
        QTest::newRow("a frame is a 75th of a second")
            << QByteArray(
                   "FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:01:74\n")
            << QStringList{"a.wav: @0, @1986"};
        QTest::newRow("lower case, tabs, unquoted words, no type")
            << QByteArray("file\tlibro sin comillas.mp3 MP3\n\ttrack 1 audio\n\t\ttitle  Primera parte \n"
                          "\t\tindex 1 0:00:00\n\ttrack 2 audio\n\t\ttitle\t\"Segunda\n\t\tindex 01 1:02:03\n"
                          "FILE otro.mp3\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n")
            << QStringList{"libro sin comillas.mp3: Primera parte@0, Segunda@62040", "otro.mp3: @0"};
        // A track's INDEX 01 may follow the next FILE line: the track starts in that file.
        QTest::newRow("a track that begins in the next file")
            << QByteArray(
                   "FILE \"1.wav\" WAVE\nTRACK 01 AUDIO\nTITLE Uno\nINDEX 01 00:00:00\n"
                   "TRACK 02 AUDIO\nTITLE Dos\nINDEX 00 04:00:00\n"
                   "FILE \"2.wav\" WAVE\nINDEX 01 00:00:00\nTRACK 03 AUDIO\nTITLE Tres\nINDEX 01 03:00:00\n")
            << QStringList{"1.wav: Uno@0", "2.wav: Dos@0, Tres@180000"};
        QTest::newRow("what it cannot use is passed over")
            << QByteArray(
                   "TRACK 01 AUDIO\nTITLE \"Antes de todo archivo\"\nINDEX 01 00:00:00\n"
                   "CATALOG 0000000000000\nFILE \"x.flac\" FLAC\n"
                   "TRACK 01 AUDIO\nFLAGS DCP\nISRC ABC\nTITLE Bien\nINDEX 01 00:00:00\nINDEX 01 00:09:00\n"
                   "TRACK 02 AUDIO\nTITLE \"Segundos de más\"\nINDEX 01 00:60:00\n"
                   "TRACK 03 AUDIO\nTITLE \"Cuadros de más\"\nINDEX 01 00:10:75\n"
                   "TRACK 04 AUDIO\nTITLE \"Sin índice 01\"\nINDEX 00 00:20:00\nPOSTGAP 00:02:00\n"
                   "TRACK 05 AUDIO\nTITLE Letras\nINDEX 01 aa:bb:cc\n"
                   "TRACK 06 AUDIO\nTITLE Corto\nINDEX 01 1:2\n"
                   "TRACK 07 AUDIO\nINDEX 01 -1:00:00\n"
                   "\x01\x02\xff garbage \"\n"
                   "TRACK 08 AUDIO\nTITLE \"Final\"\nINDEX 01 00:30:00 sobra\nINDEX 01 00:40:00\n")
            << QStringList{"x.flac: Bien@0, Final@40000"};
        QTest::newRow("not a sheet") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << QStringList();
        QTest::newRow("empty") << QByteArray() << QStringList();
    }

    void parse()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(QStringList, files);
        QCOMPARE(filesOf(cue::parse(sheet)), files);
    }

    // A sheet listing more tracks than any book has keeps the first ones; one larger than a sheet
    // can be is read no further than that.
    void limits()
    {
        QByteArray many = "FILE \"a.mp3\" MP3\n";
        for (int i = 0; i < cue::maxTracks + 50; ++i)
            many += QStringLiteral("TRACK %1 AUDIO\nINDEX 01 %2:00:00\n").arg(i + 1).arg(i).toLatin1();
        const QList<SheetFile> read = cue::parse(many);
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first().tracks.size(), cue::maxTracks);
        QCOMPARE(read.first().tracks.last().start, std::chrono::minutes(cue::maxTracks - 1));

        QByteArray huge = "FILE \"a.mp3\" MP3\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
        huge += QByteArray(cue::maxBytes, ' ');
        huge += "TRACK 02 AUDIO\nINDEX 01 00:05:00\n";
        QCOMPARE(cue::parse(huge).first().tracks.size(), 1);
    }

    // Which sheet in a file's folder applies to it: one naming it (in any case, under any folder the
    // sheet names), or one naming a file of the same stem that is not there; never one naming
    // another file, nor a file too large for a sheet.
    void sheetsBesideAFile_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QStringList>("applied"); // the present files given the sheet's two tracks

        const auto sheetFor = [](const QByteArray& name) {
            return "FILE \"" + name +
                   "\" MP3\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 01:00:00\n";
        };
        QTest::newRow("names the file")
            << QStringList{"libro.mp3", "otro.mp3"} << sheetFor("libro.mp3") << QStringList{"libro.mp3"};
        QTest::newRow("in another case, under folders")
            << QStringList{"libro.mp3"} << sheetFor("D:\\Rips\\LIBRO.MP3") << QStringList{"libro.mp3"};
        QTest::newRow("names another file")
            << QStringList{"libro.mp3"} << sheetFor("otro.mp3") << QStringList();
        QTest::newRow("written for the recording before it was converted")
            << QStringList{"libro.mp3"} << sheetFor("libro.wav") << QStringList{"libro.mp3"};
        QTest::newRow("the recording it names is there too")
            << QStringList{"libro.mp3", "libro.wav"} << sheetFor("libro.wav") << QStringList{"libro.wav"};
        QTest::newRow("too large for a sheet")
            << QStringList{"libro.mp3"} << sheetFor("libro.mp3") + QByteArray(cue::maxBytes, '\n')
            << QStringList();
    }

    void sheetsBesideAFile()
    {
        QFETCH(QStringList, present);
        QFETCH(QByteArray, sheet);
        QFETCH(QStringList, applied);
        QTemporaryDir dir;
        QStringList paths;
        for (const QString& name : present) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            paths << file.fileName();
        }
        QFile sheetFile(dir.filePath("Hoja.CUE"));
        QVERIFY(sheetFile.open(QIODevice::WriteOnly));
        sheetFile.write(sheet);
        sheetFile.close();

        const QHash<QString, ChapterMarks> found = cue::marksBeside(paths);
        QCOMPARE(found.size(), paths.size());
        QStringList marked;
        for (const QString& path : paths) {
            if (found.value(path).isEmpty())
                continue;
            QCOMPARE(found.value(path), (ChapterMarks{{QString(), 0s}, {QString(), 60s}}));
            marked << QFileInfo(path).fileName();
        }
        QCOMPARE(marked, applied);
    }
};

QTEST_GUILESS_MAIN(CueSheetTest)
#include "test_cue_sheet.moc"
