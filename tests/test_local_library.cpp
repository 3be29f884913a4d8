// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "failure_of.h"
#include "records/json_fields.h"
#include "second_connection.h"
#include "services/cover_cache.h"
#include "services/database_service.h"
#include "services/local_library_service.h"
#include "services/record_store.h"
#include "services/sync_wait.h"
#include "test_fixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QtEndian>
#include <memory>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#ifdef Q_OS_LINUX
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_LINUX
// Makes file permissions bind the calling thread, and the threads it starts meanwhile, even for the
// superuser: lowers the capabilities that override them from its effective set, and raises them again
// when it goes out of scope.
class PermissionsBind {
public:
    PermissionsBind()
    {
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_lowered = syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~PermissionsBind()
    {
        if (m_lowered)
            syscall(SYS_capset, &m_header, m_saved);
    }
    bool holds() const { return m_lowered || geteuid() != 0; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_lowered = false;
};
#endif

// Audio files that hold no sound but are whole enough for tags to be written into them.
// MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, mono: 417-byte frames whose zeroed side information decodes
// as silence.
QByteArray silentMp3()
{
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0xC0);
    return frame.repeated(20);
}

// "fLaC" and its one required block, STREAMINFO (4096-sample blocks, 8 kHz, mono, 16 bits), marked
// last; no audio frames.
QByteArray emptyFlac()
{
    QByteArray info(34, '\0');
    info[0] = info[2] = 0x10;
    info[10] = 0x01;
    info[11] = char(0xF4);
    info[13] = char(0xF0);
    return QByteArray("fLaC") + QByteArray("\x80\x00\x00\x22", 4) + info;
}

QByteArray mp4Box(const char* type, const QByteArray& body)
{
    char size[4];
    qToBigEndian(quint32(8 + body.size()), size);
    return QByteArray(size, 4) + type + body;
}

// An MP4 file with its type and an empty movie header; TagLib adds its metadata below "moov".
QByteArray emptyM4a()
{
    return mp4Box("ftyp", QByteArray("M4A ") + QByteArray(4, '\0') + "M4A mp42isom") +
           mp4Box("moov", mp4Box("mvhd", QByteArray(100, '\0'))) + mp4Box("mdat", {});
}

QByteArray emptyAudio(const QString& extension)
{
    return extension == "flac" ? emptyFlac() : extension == "m4a" ? emptyM4a() : silentMp3();
}

// A picture's bytes: the PNG signature and a body of its own, so each picture keeps its own file.
QByteArray picture(quint32 seed)
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + randomBytes(300, seed);
}

struct Tags {
    QString album;
    QString albumArtist;
    QString artist;
    QString title;
    QByteArray picture;
};

void writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(contents), contents.size());
}

// Writes `tags` into an audio file as the file's own format keeps them.
void writeTags(const QString& path, const Tags& tags)
{
    const QByteArray name = QFile::encodeName(path);
    TagLib::FileRef ref(name.constData(), false);
    QVERIFY2(!ref.isNull(), qPrintable(path));
    TagLib::PropertyMap properties;
    for (const auto& [key, value] :
         {std::pair("ALBUM", tags.album), std::pair("ALBUMARTIST", tags.albumArtist),
          std::pair("ARTIST", tags.artist), std::pair("TITLE", tags.title)}) {
        if (!value.isEmpty())
            properties.insert(key, TagLib::String(value.toStdString(), TagLib::String::UTF8));
    }
    ref.file()->setProperties(properties);
    if (!tags.picture.isEmpty()) {
        const TagLib::ByteVector data(tags.picture.constData(), uint(tags.picture.size()));
        if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(ref.file())) {
            auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
            frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
            frame->setMimeType("image/png");
            frame->setPicture(data);
            mpeg->ID3v2Tag(true)->addFrame(frame);
        } else if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(ref.file())) {
            auto* block = new TagLib::FLAC::Picture;
            block->setType(TagLib::FLAC::Picture::FrontCover);
            block->setMimeType("image/png");
            block->setData(data);
            flac->addPicture(block);
        } else if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(ref.file())) {
            TagLib::MP4::CoverArtList covers;
            covers.append(TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::PNG, data));
            mp4->tag()->setItem("covr", covers);
        }
    }
    QVERIFY2(ref.save(), qPrintable(path));
}

QStringList chapterTitles(const ChapterList& chapters)
{
    QStringList titles;
    for (const Chapter& chapter : chapters)
        titles.append(chapter.title);
    return titles;
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList titlesOf(const QList<AudiobookPtr>& books)
{
    QStringList titles;
    for (const AudiobookPtr& book : books)
        titles.append(book->title);
    return titles;
}

// A scanner over a temporary profile folder, a temporary documents folder and a real database.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<DatabaseService> database;
    std::unique_ptr<RecordStore> records;
    QString documentsDir;

    Fixture()
        : database(std::make_unique<DatabaseService>(dir.filePath("databases")))
        , records(std::make_unique<RecordStore>(*database))
        , documentsDir(dir.filePath("documents"))
    {}

    QString profile(const QString& rest = {}) const { return dir.filePath("profile/" + rest); }
    QString downloadRoot() const { return documentsDir + "/downloads"; }
    QString coversDir() const { return dir.filePath("covers"); }

    // Scans as on a system whose environment names the profile folder.
    LocalLibraryService withProfile() const
    {
        QProcessEnvironment environment;
        environment.insert("USERPROFILE", dir.filePath("profile"));
        return LocalLibraryService(*records, documentsDir, environment, {dir.filePath("unused")},
                                   coversDir());
    }

    LocalLibraryService withUserFolders(const QStringList& folders) const
    {
        return LocalLibraryService(*records, documentsDir, QProcessEnvironment(), folders, coversDir());
    }

    // Scans, then waits until the files' tags have been read and stored; gives the books of the scan
    // itself and those with their tags.
    static QPair<QList<AudiobookPtr>, QList<AudiobookPtr>> scanWithTags(LocalLibraryService& scanner)
    {
        QSignalSpy read(&scanner, &LocalLibraryService::tagsRead);
        const QList<AudiobookPtr> scanned = syncWait(scanner.scanDevice());
        if (!read.wait(20000))
            throw std::runtime_error("the tags were not read");
        return {scanned, syncWait(scanner.getScannedBooks())};
    }

    // Runs `use` on a second connection to the database file, once every queued write has landed.
    template <class Use> void peek(Use use) const
    {
        syncWait(database->getFavorites());
        withSecondConnection(database->filePath(), use);
    }

    // The stored result as one JSON text, as older versions kept it: {"books":[…],"chapters":{…}}.
    QString stored() const
    {
        QStringList books;
        QStringList chapters;
        peek([&](QSqlDatabase& db) {
            QSqlQuery rows("SELECT book_id, data, chapters FROM scanned_books ORDER BY position", db);
            while (rows.next()) {
                books.append(rows.value(1).toString());
                // Chapters not written out yet are those the folder's files give.
                const QString text = rows.value(2).toString();
                chapters.append("\"" + rows.value(0).toString() + "\":" + (text.isEmpty() ? "null" : text));
            }
        });
        return "{\"books\":[" + books.join(',') + "],\"chapters\":{" + chapters.join(',') + "}}";
    }
};

} // namespace

class LocalLibraryTest : public QObject {
    Q_OBJECT

private slots:
    void folderIdIsTheFnv1aHashOfThePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("id");
        QTest::newRow("empty") << ""
                               << "local_14695981039346656037";
        QTest::newRow("one letter") << "a"
                                    << "local_12638187200555641996";
        QTest::newRow("accented, UTF-8 bytes")
            << QString::fromUtf8("/home/ana/Música/Don_Quijote") << "local_11232427531306068429";
    }

    void folderIdIsTheFnv1aHashOfThePath()
    {
        QFETCH(QString, path);
        QFETCH(QString, id);
        QCOMPARE(LocalLibraryService::folderBookId(path), id);
    }

    void audioFilesAreKnownByTheirExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("audio");
        for (const char* name : {"a.mp3", "a.M4B", "a.m4a", "a.Ogg", "a.flac", "a.WAV", "x.y.mp3"})
            QTest::newRow(name) << name << true;
        for (const char* name : {".mp3", "mp3", "a.mp3.txt", "a.mp4", "a.", "a.mp3 "})
            QTest::newRow(name) << name << false;
    }

    void audioFilesAreKnownByTheirExtension()
    {
        QFETCH(QString, name);
        QFETCH(bool, audio);
        QCOMPARE(LocalLibraryService::isAudioFileName(name), audio);
    }

    void folderBecomesABookWithSortedChapters()
    {
        Fixture f;
        const QString folder = f.profile("Music/Mi_libro-completo");
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80.mp3"); // U+1F600
        const QString fullwidth = QString::fromUtf8("\xEF\xBC\xA1.mp3"); // U+FF21
        for (const QString& name :
             {QStringLiteral("b.mp3"), QStringLiteral("A.MP3"), QStringLiteral("10.ogg"),
              QStringLiteral("2.wav"), QStringLiteral("notes.txt"), QStringLiteral(".mp3"),
              QStringLiteral("cap_01-intro.flac"), QString::fromUtf8("é.m4a"), emoji, fullwidth})
            touch(folder + "/" + name);

        const auto books = syncWait(f.withProfile().scanDevice());
        QCOMPARE(books.size(), 1);
        const AudiobookPtr book = books[0];
        QCOMPARE(book->id, LocalLibraryService::folderBookId(folder));
        QCOMPARE(book->title, QStringLiteral("Mi libro completo"));
        QCOMPARE(book->totalTimeFormatted, std::optional<QString>("8 archivos"));
        QCOMPARE(book->source, AudiobookSource::downloaded);
        QVERIFY(!book->author && !book->coverUrl && !book->totalTimeSecs && book->genres.isEmpty());

        // Natural order: symbols, then numbers by value, then letters without regard to case; the
        // full-width A orders with A, after it.
        const ChapterList chapters = syncWait(f.withProfile().getChaptersForBook(book->id));
        const QStringList expectedFiles{emoji,
                                        "2.wav",
                                        "10.ogg",
                                        "A.MP3",
                                        fullwidth,
                                        "b.mp3",
                                        "cap_01-intro.flac",
                                        QString::fromUtf8("é.m4a")};
        QCOMPARE(chapters.size(), expectedFiles.size());
        for (int i = 0; i < chapters.size(); ++i) {
            const QString path = folder + "/" + expectedFiles[i];
            QCOMPARE(chapters[i].localPath, std::optional<QString>(path));
            QCOMPARE(chapters[i].id, book->id + "-" + QString::number(i));
            QCOMPARE(chapters[i].sectionNumber, std::optional<qint64>(i + 1));
            QCOMPARE(chapters[i].durationSecs, std::nullopt);
            QCOMPARE(chapters[i].audioUrl, QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()));
        }
        QCOMPARE(chapters[2].title, QStringLiteral("10"));
        QCOMPARE(chapters[3].title, QStringLiteral("A"));
        QCOMPARE(chapters[6].title, QStringLiteral("cap 01-intro"));
        QVERIFY(chapters[7].audioUrl.startsWith("file:///") && chapters[7].audioUrl.contains("%C3%A9.m4a"));
    }

    // The same names as files of one book and as folders of books: chapters and books both come in
    // natural order, whatever order the file system lists them in.
    void naturalOrderOfFilesAndBooks_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("ordered");
        QTest::newRow("numbers by value")
            << QStringList{"Capítulo 10", "Capítulo 2", "Capítulo 1", "Capítulo 21"}
            << QStringList{"Capítulo 1", "Capítulo 2", "Capítulo 10", "Capítulo 21"};
        QTest::newRow("leading zeros")
            << QStringList{"10", "002", "1", "03"} << QStringList{"1", "002", "03", "10"};
        QTest::newRow("case ignored") << QStringList{"b", "C", "a", "B2"} << QStringList{"a", "b", "B2", "C"};
        QTest::newRow("accents with their letter, ñ after n")
            << QStringList{"oso", "Ñandú", "Zorro", "Élite", "nube", "Eva"}
            << QStringList{"Élite", "Eva", "nube", "Ñandú", "oso", "Zorro"};
        QTest::newRow("books numbered with zeros")
            << QStringList{"Libro número 0484", "Libro número 0336", "Libro número 0262"}
            << QStringList{"Libro número 0262", "Libro número 0336", "Libro número 0484"};
    }
    void naturalOrderOfFilesAndBooks()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, ordered);
        Fixture f;
        for (const QString& name : names) {
            touch(f.profile("Music/Libro/" + name + ".mp3"));
            touch(f.profile("Music/Varios/" + name + "/1.mp3"));
        }
        const auto books = syncWait(f.withProfile().scanDevice());
        QStringList bookTitles = titlesOf(books);
        QVERIFY(bookTitles.removeOne("Libro"));
        QCOMPARE(bookTitles, ordered);

        const QString id = LocalLibraryService::folderBookId(f.profile("Music/Libro"));
        QStringList chapterTitles;
        for (const Chapter& chapter : syncWait(f.withProfile().getChaptersForBook(id)))
            chapterTitles.append(chapter.title);
        QCOMPARE(chapterTitles, ordered);
    }

    // The root's subfolders are walked on several threads: each folder still makes one group, the
    // root's own files one of their own, each group's files in natural order, and the groups in the
    // same order on every walk.
    void everyFolderIsOneGroupWhicheverThreadWalksIt()
    {
        Fixture f;
        const QString root = f.profile("Music");
        for (int book = 1; book <= 12; ++book) {
            for (const char* file : {"10.mp3", "2.mp3", "1.mp3"})
                touch(root + QStringLiteral("/Libro %1/").arg(book) + file);
        }
        touch(root + "/Serie/Tomo 1/b.mp3");
        touch(root + "/Serie/Tomo 1/a.mp3");
        touch(root + "/suelto.mp3");
        touch(root + "/Otro.ogg");
        touch(root + "/notas.txt");
        QVERIFY(QFile::link(root + "/Libro 1", root + "/Enlace"));

        const auto groups = syncWait(LocalLibraryService::groupAudioFiles(root));
        QHash<QString, QStringList> byFolder;
        for (const auto& [folder, files] : groups) {
            QVERIFY2(!byFolder.contains(folder), qPrintable(folder));
            byFolder.insert(folder, files);
        }
        QCOMPARE(byFolder.size(), 14);
        for (int book = 1; book <= 12; ++book) {
            const QString folder = root + QStringLiteral("/Libro %1").arg(book);
            QCOMPARE(byFolder.value(folder),
                     QStringList({folder + "/1.mp3", folder + "/2.mp3", folder + "/10.mp3"}));
        }
        QCOMPARE(byFolder.value(root + "/Serie/Tomo 1"),
                 QStringList({root + "/Serie/Tomo 1/a.mp3", root + "/Serie/Tomo 1/b.mp3"}));
        QCOMPARE(byFolder.value(root), QStringList({root + "/Otro.ogg", root + "/suelto.mp3"}));
        for (int walk = 0; walk < 5; ++walk)
            QCOMPARE(syncWait(LocalLibraryService::groupAudioFiles(root)), groups);
    }

    void nestedFoldersAndLinks()
    {
        Fixture f;
        const QString music = f.profile("Music");
        touch(music + "/Serie/Tomo_1/a.mp3");
        touch(music + "/Serie/Tomo_2/b.mp3");
        touch(music + "/Serie/notes.txt");
        // Links are neither followed into nor kept as files.
        QVERIFY(QFile::link(music + "/Serie/Tomo_1", music + "/Enlace"));
        QVERIFY(QFile::link(music + "/Serie/Tomo_2/b.mp3", music + "/Serie/Tomo_1/enlace.mp3"));

        const auto books = syncWait(f.withProfile().scanDevice());
        QCOMPARE(titlesOf(books), QStringList({"Tomo 1", "Tomo 2"}));
        for (const AudiobookPtr& book : books)
            QCOMPARE(book->totalTimeFormatted, std::optional<QString>("1 archivos"));
    }

    // Only files that are audio make chapters: hidden files and folders, empty files and files that
    // carry only an audio name are passed over, whatever their extension says.
    void junkIsNotAChapter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("kept");
        QByteArray ftyp = QByteArray(4, '\0') + "ftypM4B ";
        QByteArray adts("\xFF\xF1\x50\x80\x02\x1F\xFC", 7);
        QTest::newRow("mp3 frames") << "a.mp3" << silentMp3() << true;
        QTest::newRow("mp3 with an ID3 tag") << "a.mp3" << QByteArray("ID3\x03\0\0\0\0\0\0", 10) << true;
        QTest::newRow("mp3 after padding") << "a.mp3" << QByteArray(300, '\0') + silentMp3() << true;
        QTest::newRow("m4b") << "a.m4b" << ftyp << true;
        QTest::newRow("aac frames named m4a") << "a.m4a" << adts << true;
        QTest::newRow("ogg") << "a.ogg" << QByteArray("OggS\0\2") << true;
        QTest::newRow("flac") << "a.flac" << emptyFlac() << true;
        QTest::newRow("wav") << "a.wav" << QByteArray("RIFF\x24\0\0\0WAVE") << true;
        QTest::newRow("hidden file") << ".oculto.mp3" << silentMp3() << false;
        QTest::newRow("in a hidden folder") << ".carpeta/a.mp3" << silentMp3() << false;
        QTest::newRow("empty") << "a.mp3" << QByteArray() << false;
        QTest::newRow("text named mp3") << "a.mp3" << QByteArray("Lista de capítulos\n1. Uno\n") << false;
        QTest::newRow("html named m4b") << "a.m4b" << QByteArray("<!DOCTYPE html><html></html>") << false;
        QTest::newRow("a byte 0xFF that starts no frame")
            << "a.mp3" << QByteArray("\xFF\xFF\xFF\xFF", 4) << false;
    }

    void junkIsNotAChapter()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        QFETCH(bool, kept);
        Fixture f;
        const QString folder = f.profile("Music/Libro");
        writeFile(folder + "/01 real.mp3", silentMp3());
        writeFile(folder + "/" + name, contents);
        const auto books = syncWait(f.withProfile().scanDevice());
        QCOMPARE(books.size(), 1);
        const ChapterList chapters = syncWait(f.withProfile().getChaptersForBook(books[0]->id));
        QStringList paths;
        for (const Chapter& chapter : chapters)
            paths.append(chapter.localPath.value_or(QString()));
        QStringList expected{folder + "/01 real.mp3"};
        if (kept)
            expected.append(folder + "/" + name);
        QCOMPARE(paths, expected);
        QCOMPARE(books[0]->totalTimeFormatted, QStringLiteral("%1 archivos").arg(expected.size()));
    }

    // A book is named by its folder; deeper down, by its path below the root, since the folder's
    // name alone says too little; a folder directly in the root that holds several books is their
    // author.
    void nestedBooksAreNamedByTheirPath()
    {
        Fixture f;
        const QString music = f.profile("Music");
        touch(music + "/Serie/Tomo 1/Parte A/1.mp3");
        touch(music + "/Serie/Tomo 1/Parte B/1.mp3");
        touch(music + "/Serie/Tomo_2/Parte-A/1.mp3");
        touch(music + "/Autor/Libro 1/1.mp3");
        touch(music + "/Autor/Libro 2/1.mp3");
        touch(music + "/Solo/Libro/1.mp3");
        touch(music + "/Suelto/1.mp3");
        const auto books = syncWait(f.withProfile().scanDevice());
        QHash<QString, std::optional<QString>> authorByTitle;
        for (const AudiobookPtr& book : books)
            authorByTitle.insert(book->title, book->author);
        const QHash<QString, std::optional<QString>> expected{
            {QString::fromUtf8("Serie — Tomo 1 — Parte A"), std::nullopt},
            {QString::fromUtf8("Serie — Tomo 1 — Parte B"), std::nullopt},
            {QString::fromUtf8("Serie — Tomo 2 — Parte A"), std::nullopt},
            {"Libro 1", "Autor"},
            {"Libro 2", "Autor"},
            {"Libro", std::nullopt},
            {"Suelto", std::nullopt}};
        QCOMPARE(authorByTitle, expected);
        // Tags name the book over its path once they are read.
        Fixture g;
        writeFile(g.profile("Music/Serie/Tomo 1/Parte A/1.mp3"), silentMp3());
        writeTags(g.profile("Music/Serie/Tomo 1/Parte A/1.mp3"), {"La parte A", "Ana", {}, {}, {}});
        LocalLibraryService scanner = g.withProfile();
        const auto [scanned, tagged] = Fixture::scanWithTags(scanner);
        QCOMPARE(titlesOf(scanned), QStringList({QString::fromUtf8("Serie — Tomo 1 — Parte A")}));
        QCOMPARE(titlesOf(tagged), QStringList({"La parte A"}));
    }

    // A launch with paths: folders give their audio files (their own first, then their subfolders'),
    // files come in natural order; what is not audio is passed back.
    void pathsMakeOneBook()
    {
        Fixture f;
        const QString plain = f.profile("Music/Un_libro");
        touch(plain + "/Capítulo 10.mp3");
        touch(plain + "/Capítulo 2.mp3");
        touch(plain + "/portada.jpg");
        const QString discs = f.profile("Music/Discos");
        touch(discs + "/02.mp3");
        touch(discs + "/1.mp3");
        touch(discs + "/CD 10/a.mp3");
        touch(discs + "/CD 2/b.mp3");

        const auto titles = [](const ChapterList& chapters) {
            QStringList result;
            for (const Chapter& chapter : chapters)
                result.append(chapter.title);
            return result;
        };

        // A folder holding its chapters is the book the scan finds there, so both keep one place.
        LocalLibraryService::OpenedBook opened = syncWait(f.withProfile().bookFromPaths({plain}));
        QCOMPARE(opened.made.book->id, LocalLibraryService::folderBookId(plain));
        QCOMPARE(opened.made.book->title, QStringLiteral("Un libro"));
        QCOMPARE(titles(opened.made.chapters), QStringList({"Capítulo 2", "Capítulo 10"}));
        QCOMPARE(opened.made.chapters[1].localPath, std::optional<QString>(plain + "/Capítulo 10.mp3"));
        QVERIFY(opened.rejected.isEmpty());

        opened = syncWait(f.withProfile().bookFromPaths({discs + "/"}));
        QCOMPARE(titles(opened.made.chapters), QStringList({"1", "02", "b", "a"}));
        QCOMPARE(opened.made.book->title, QStringLiteral("Discos"));
        QVERIFY(opened.made.book->id != LocalLibraryService::folderBookId(discs));

        // Files given, with something that is not audio and something that is not there.
        opened = syncWait(f.withProfile().bookFromPaths({plain + "/Capítulo 10.mp3", plain + "/portada.jpg",
                                                         plain + "/Capítulo 2.mp3", plain + "/falta.mp3"}));
        QCOMPARE(titles(opened.made.chapters), QStringList({"Capítulo 2", "Capítulo 10"}));
        QCOMPARE(opened.made.book->title, QStringLiteral("Un libro"));
        QCOMPARE(opened.rejected, QStringList({plain + "/portada.jpg", plain + "/falta.mp3"}));
        // The same files name the same book, so it resumes where it stopped.
        const QString id = opened.made.book->id;
        opened =
            syncWait(f.withProfile().bookFromPaths({plain + "/Capítulo 2.mp3", plain + "/Capítulo 10.mp3"}));
        QCOMPARE(opened.made.book->id, id);

        opened = syncWait(f.withProfile().bookFromPaths({discs + "/CD 2/b.mp3"}));
        QCOMPARE(opened.made.book->title, QStringLiteral("b"));

        // Nothing that plays.
        const std::optional<Failure> failure =
            failureOf(f.withProfile().bookFromPaths({plain + "/portada.jpg", f.profile("vacía")}));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), Failure::Kind::NotFound);
        QVERIFY2(failure->message().contains("portada.jpg"), qPrintable(failure->message()));
        QVERIFY(QDir().mkpath(f.profile("Music/vacía")));
        QVERIFY(failureOf(f.withProfile().bookFromPaths({f.profile("Music/vacía/")})));
    }

    void userFoldersAreScannedAndTheAppsDownloadsLeftOut()
    {
        // The app's documents folder lies inside the user's Documents, where its downloads, listed as
        // downloaded books already, would be found a second time.
        Fixture f;
        f.documentsDir = f.profile("Documents/App");
        touch(f.profile("Downloads/uno/1.mp3"));
        touch(f.profile("Music/dos/1.mp3"));
        touch(f.profile("Documents/tres/1.mp3"));
        touch(f.downloadRoot() + "/lazarillo_0912_librivox/01.mp3");
        touch(f.downloadRoot() + "/lazarillo_0912_librivox/extra/02.mp3");
        touch(f.profile("Documents/App/otra/1.mp3")); // beside the downloads: the user's own
        QCOMPARE(titlesOf(syncWait(f.withProfile().scanDevice())),
                 QStringList({"dos", "otra", "tres", "uno"}));

        // Without the variable, the platform's user folders that exist stand in for it. The downloads
        // reached by another path (the app's documents folder is a link to the user's) are still left
        // out, and a folder reached from two roots is one book.
        Fixture g;
        const QString documents = g.dir.filePath("documentos");
        touch(documents + "/downloads/libro/1.mp3");
        touch(documents + "/propio/1.mp3");
        touch(g.dir.filePath("music/b/1.mp3"));
        QVERIFY(QFile::link(documents, g.dir.filePath("enlace")));
        g.documentsDir = g.dir.filePath("enlace");
        const auto found = syncWait(g.withUserFolders({documents, g.dir.filePath("missing"),
                                                       g.dir.filePath("music"), g.dir.filePath("music/b")})
                                        .scanDevice());
        QCOMPARE(titlesOf(found), QStringList({"b", "propio"}));
    }

    void scanWithoutFoldersFindsNothing()
    {
        Fixture f;
        syncWait(f.records->replaceScan({{"previous", R"({"id":"previous","title":"p"})", "[]", {}, {}}}));
        QVERIFY(syncWait(f.withUserFolders({}).scanDevice()).isEmpty());
        QCOMPARE(f.stored(), QStringLiteral("{\"books\":[],\"chapters\":{}}"));
    }

    void storedResultIsServedBackAndReplaced()
    {
        Fixture f;
        QVERIFY(syncWait(f.withProfile().getScannedBooks()).isEmpty());
        QVERIFY(syncWait(f.withProfile().getChaptersForBook("local_1")).isEmpty());

        touch(f.profile("Music/Libro/1.mp3"));
        touch(f.profile("Music/Libro/2.mp3"));
        const auto scanned = syncWait(f.withProfile().scanDevice());
        // A second scanner (a later run) gives back the same records from the store.
        const auto again = syncWait(f.withProfile().getScannedBooks());
        QCOMPARE(again.size(), 1);
        QCOMPARE(again[0]->toJsonText(), scanned[0]->toJsonText());
        const QString id = scanned[0]->id;
        const nlohmann::json stored = json_fields::parseObject(f.stored());
        QCOMPARE(QString::fromStdString(stored["books"][0]["id"].get<std::string>()), id);
        QCOMPARE(syncWait(f.withProfile().getChaptersForBook(id)).size(), 2);
        QVERIFY(syncWait(f.withProfile().getChaptersForBook("local_0")).isEmpty());

        // Rescanning unchanged folders gives the same ids, titles and order.
        const auto rescanned = syncWait(f.withProfile().scanDevice());
        QCOMPARE(rescanned.size(), 1);
        QCOMPARE(rescanned[0]->toJsonText(), scanned[0]->toJsonText());

        // A scan that finds nothing replaces the result with empty lists.
        QVERIFY(QDir(f.profile("Music/Libro")).removeRecursively());
        QVERIFY(syncWait(f.withProfile().scanDevice()).isEmpty());
        QCOMPARE(f.stored(), QStringLiteral("{\"books\":[],\"chapters\":{}}"));
        QVERIFY(syncWait(f.withProfile().getChaptersForBook(id)).isEmpty());
    }

    // The books of a scan are given before their rows are written. A write the database refuses is
    // announced, and the next scan writes the whole result.
    void resultTheDatabaseRefusesIsAnnouncedAndWrittenNextTime()
    {
        Fixture f;
        touch(f.profile("Music/Uno/1.mp3"));
        touch(f.profile("Music/Dos/1.mp3"));
        LocalLibraryService scanner = f.withProfile();
        QList<Failure> failed;
        QObject::connect(&scanner, &LocalLibraryService::storeFailed,
                         [&failed](const Failure& failure) { failed.append(failure); });
        Fixture::scanWithTags(scanner);
        f.peek([](QSqlDatabase& db) {
            QSqlQuery refuse(db);
            QVERIFY(refuse.exec("CREATE TRIGGER refuse BEFORE INSERT ON scanned_books "
                                "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        });

        touch(f.profile("Music/Tres/1.mp3"));
        const auto [scanned, tagged] = Fixture::scanWithTags(scanner);
        QCOMPARE(titlesOf(scanned), QStringList({"Dos", "Tres", "Uno"}));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed[0].kind(), Failure::Kind::Database);
        QCOMPARE(failed[0].message(),
                 QStringLiteral("No se pudo guardar la lista de libros del dispositivo."));
        QVERIFY2(failed[0].detail().contains("disk full"), qPrintable(failed[0].detail()));
        // The rows stay as the last write left them, and the tags read meanwhile are not stored over
        // them: the next scan writes its result whole.
        QCOMPARE(titlesOf(syncWait(f.withProfile().getScannedBooks())), QStringList({"Dos", "Uno"}));
        f.peek([](QSqlDatabase& db) { QVERIFY(QSqlQuery(db).exec("DROP TRIGGER refuse")); });
        QCOMPARE(titlesOf(syncWait(scanner.getScannedBooks())), QStringList({"Dos", "Uno"}));
        Fixture::scanWithTags(scanner);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(titlesOf(syncWait(f.withProfile().getScannedBooks())), QStringList({"Dos", "Tres", "Uno"}));
        QCOMPARE(syncWait(f.withProfile().getChaptersForBook(scanned[1]->id)).size(), 1);
    }

    // Each format's own tags give the book its title and author, its chapters their titles, and its
    // picture the cover; the scan's own result comes first, named by the folder.
    void tagsNameTheBook_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("albumArtist");
        QTest::addColumn<QString>("author");
        QTest::newRow("MP3, ID3v2 and its picture frame") << "mp3"
                                                          << "Miguel de Cervantes"
                                                          << "Miguel de Cervantes";
        QTest::newRow("FLAC, comments and a picture block") << "flac"
                                                            << "Miguel de Cervantes"
                                                            << "Miguel de Cervantes";
        QTest::newRow("M4A, its items and covr") << "m4a"
                                                 << "Miguel de Cervantes"
                                                 << "Miguel de Cervantes";
        QTest::newRow("no album artist: the artist") << "mp3"
                                                     << ""
                                                     << "Lectora";
    }

    void tagsNameTheBook()
    {
        QFETCH(QString, extension);
        QFETCH(QString, albumArtist);
        QFETCH(QString, author);
        Fixture f;
        const QString folder = f.profile("Music/carpeta_1");
        const QStringList files{folder + "/01." + extension, folder + "/02." + extension};
        const QByteArray embedded = picture(1);
        for (int i = 0; i < 2; ++i) {
            writeFile(files[i], emptyAudio(extension));
            writeTags(files[i], {QString::fromUtf8("Don Quijote de la Mancha"), albumArtist, "Lectora",
                                 i == 0 ? QString::fromUtf8("Capítulo primero") : QString(),
                                 i == 1 ? embedded : QByteArray()});
        }
        // A picture in the file comes before one beside it.
        writeFile(folder + "/cover.jpg", picture(2));

        LocalLibraryService scanner = f.withProfile();
        const auto [scanned, tagged] = Fixture::scanWithTags(scanner);
        QCOMPARE(titlesOf(scanned), QStringList({"carpeta 1"}));
        QCOMPARE(tagged.size(), 1);
        const AudiobookPtr book = tagged[0];
        QCOMPARE(book->id, scanned[0]->id);
        QCOMPARE(book->title, QString::fromUtf8("Don Quijote de la Mancha"));
        QCOMPARE(book->author, std::optional<QString>(author));
        QVERIFY(book->coverUrl);
        const QString cover = QUrl(*book->coverUrl).toLocalFile();
        QVERIFY2(cover.startsWith(f.coversDir() + "/"), qPrintable(cover));
        QCOMPARE(contentsOf(cover), embedded);

        // The stored result holds the tags, for a later run too; a chapter without a title keeps its
        // file's name.
        LocalLibraryService later = f.withProfile();
        QCOMPARE(syncWait(later.getScannedBooks())[0]->toJsonText(), book->toJsonText());
        const ChapterList chapters = syncWait(later.getChaptersForBook(book->id));
        QCOMPARE(chapterTitles(chapters), QStringList({QString::fromUtf8("Capítulo primero"), "02"}));
        QCOMPARE(chapters[1].localPath, std::optional<QString>(files[1]));
    }

    // Without tags the folder names the book, a folder holding several books (not a root) names
    // their author, and an image beside the files is the cover. Files whose tags cannot be read
    // are chapters like any other.
    void untaggedBooksTakeTheirFolders()
    {
        Fixture f;
        const QString music = f.profile("Music");
        touch(music + "/Autor_Uno/Libro A/1.mp3");
        writeFile(music + "/Autor_Uno/Libro A/Cover.JPG", picture(3));
        touch(music + "/Autor_Uno/Libro B/1.mp3");
        writeFile(music + "/Autor_Uno/Libro B/FOLDER.png", picture(4));
        writeFile(music + "/Autor_Uno/Libro B/portada.jpg", picture(5));
        touch(music + "/Solo/Libro C/1.mp3");
        // An ID3v2 header that claims far more than the file holds, an MP4 cut inside its first box,
        // a FLAC cut inside its first block.
        writeFile(music + "/Roto/a.mp3", QByteArray("ID3\x04\x00\x00\x7f\x7f\x7f\x7f", 10) + silentMp3());
        writeFile(music + "/Roto/b.m4a", emptyM4a().left(20));
        writeFile(music + "/Roto/c.flac", emptyFlac().left(20));

        LocalLibraryService scanner = f.withProfile();
        const auto [scanned, tagged] = Fixture::scanWithTags(scanner);
        for (const QList<AudiobookPtr>& books : {scanned, tagged}) {
            QCOMPARE(titlesOf(books), QStringList({"Libro A", "Libro B", "Libro C", "Roto"}));
            QCOMPARE(books[0]->author, std::optional<QString>("Autor Uno"));
            QCOMPARE(books[1]->author, std::optional<QString>("Autor Uno"));
            QCOMPARE(books[2]->author, std::nullopt);
            QCOMPARE(books[3]->author, std::nullopt);
        }
        QCOMPARE(QUrl(tagged[0]->coverUrl.value_or("")).toLocalFile(),
                 music + "/Autor_Uno/Libro A/Cover.JPG");
        QCOMPARE(QUrl(tagged[1]->coverUrl.value_or("")).toLocalFile(),
                 music + "/Autor_Uno/Libro B/FOLDER.png");
        QCOMPARE(tagged[2]->coverUrl, std::nullopt);
        QCOMPARE(chapterTitles(syncWait(scanner.getChaptersForBook(tagged[3]->id))),
                 QStringList({"a", "b", "c"}));
    }

    // A rescan reads again only the files whose size or modification time changed, or whose kept
    // picture is gone; until then its books keep what their tags gave them.
    void rescanReadsOnlyChangedFiles()
    {
        Fixture f;
        const QString folder = f.profile("Music/libro");
        const QStringList files{folder + "/1.mp3", folder + "/2.mp3", folder + "/3.mp3"};
        for (int i = 0; i < 3; ++i) {
            writeFile(files[i], silentMp3());
            writeTags(files[i],
                      {"Libro", "", "", "Uno " + QString::number(i), i == 0 ? picture(6) : QByteArray()});
        }
        LocalLibraryService scanner = f.withProfile();
        const AudiobookPtr first = Fixture::scanWithTags(scanner).second[0];
        QCOMPARE(first->title, QStringLiteral("Libro"));
        const QString cover = QUrl(*first->coverUrl).toLocalFile();
        QVERIFY(QFile::exists(cover));

        // The first file's tags change behind its unchanged size and time; the second changes as files
        // do; the third goes; the kept picture is removed.
        const auto retag = [&](const QString& path, const QString& title, bool keepTime) {
            const QDateTime modified = QFileInfo(path).lastModified();
            const qint64 size = QFileInfo(path).size();
            writeTags(path, {"Libro", "", "", title, {}});
            QCOMPARE(QFileInfo(path).size(), size);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(keepTime ? modified : modified.addSecs(5),
                                     QFileDevice::FileModificationTime));
        };
        retag(files[0], "Otro 0", true);
        retag(files[1], "Otro 1", false);
        QVERIFY(QFile::remove(files[2]));

        const auto [rescanned, retagged] = Fixture::scanWithTags(scanner);
        QCOMPARE(rescanned[0]->title, QStringLiteral("Libro"));
        QCOMPARE(rescanned[0]->coverUrl, first->coverUrl);
        QCOMPARE(chapterTitles(syncWait(scanner.getChaptersForBook(first->id))),
                 QStringList({"Uno 0", "Otro 1"}));
        QCOMPARE(retagged[0]->coverUrl, first->coverUrl);

        // A kept picture removed from the covers folder has its file read again, and kept again.
        QVERIFY(QFile::remove(cover));
        QCOMPARE(Fixture::scanWithTags(scanner).second[0]->coverUrl, first->coverUrl);
        QVERIFY(QFile::exists(cover));
        QCOMPARE(chapterTitles(syncWait(scanner.getChaptersForBook(first->id))),
                 QStringList({"Otro 0", "Otro 1"}));
        // Only the files still there keep a row.
        QCOMPARE(syncWait(f.records->deviceFiles()).keys().size(), 2);
    }

    // Past the covers' size limit, the pictures of the device books still present stay, however old;
    // one that no present file or book names any more is the first to go.
    void picturesOfPresentBooksStayUnderTheCoverLimit()
    {
        Fixture f;
        const QString cacheDir = f.dir.filePath("cache");
        QProcessEnvironment environment;
        environment.insert("USERPROFILE", f.profile());
        LocalLibraryService scanner(*f.records, f.documentsDir, environment, {},
                                    QDir(cacheDir).filePath("device-covers"));
        CoverCache covers(cacheDir, 500, [&scanner] { return scanner.coversInUse(); });
        QCOMPARE(covers.deviceCoversDir(), QDir(cacheDir).filePath("device-covers"));
        for (const char* name : {"kept", "gone"}) {
            const QString file = f.profile("Music/") + name + "/1.mp3";
            writeFile(file, silentMp3());
            writeTags(file, {name, "", "", "Uno", picture(name[0] == 'k' ? 7 : 8)});
        }
        Fixture::scanWithTags(scanner);
        QCOMPARE(QDir(covers.deviceCoversDir()).entryList(QDir::Files).size(), 2);
        QVERIFY(QDir(f.profile("Music/gone")).removeRecursively());
        const QList<AudiobookPtr> books = Fixture::scanWithTags(scanner).second;
        QCOMPARE(titlesOf(books), QStringList{"kept"});
        const QFileInfo kept(QUrl(books[0]->coverUrl.value_or("")).toLocalFile());
        QCOMPARE(syncWait(scanner.coversInUse()), QSet<QString>{kept.fileName()});

        QFile oldest(kept.filePath());
        QVERIFY(oldest.open(QIODevice::ReadWrite));
        QVERIFY(oldest.setFileTime(QDateTime(QDate(2001, 1, 1), QTime()), QFileDevice::FileModificationTime));
        syncWait(covers.prune());
        QCOMPARE(QDir(covers.deviceCoversDir()).entryList(QDir::Files), QStringList{kept.fileName()});
    }

    // A rescan that finds what the last one found writes nothing, and gives the same books. One that
    // finds books come, go and change stores, row by row, what a first scan of the same folders
    // into an empty database stores.
    void rescanWritesOnlyWhatChanged()
    {
        Fixture f;
        const QString music = f.profile("Music");
        for (const QString book : {"Libro B", "Libro C", "Libro D", "Libro E"}) {
            for (const QString file : {"1.mp3", "2.mp3"}) {
                writeFile(music + "/" + book + "/" + file, silentMp3());
                writeTags(music + "/" + book + "/" + file,
                          {book + " (etiqueta)", "", "", book + " " + file, {}});
            }
        }
        LocalLibraryService scanner = f.withProfile();
        const QList<AudiobookPtr> first = Fixture::scanWithTags(scanner).second;
        QCOMPARE(titlesOf(first), QStringList({"Libro B (etiqueta)", "Libro C (etiqueta)",
                                               "Libro D (etiqueta)", "Libro E (etiqueta)"}));

        // Any write by the app's connection moves the database's data version seen from another one.
        QSqlDatabase peek = QSqlDatabase::addDatabase("QSQLITE", "version");
        peek.setDatabaseName(f.database->filePath());
        QVERIFY(peek.open());
        const auto dataVersion = [&] {
            QSqlQuery query("PRAGMA data_version", peek);
            return query.next() ? query.value(0).toLongLong() : -1;
        };
        const qint64 version = dataVersion();
        QSignalSpy changed(&scanner, &LocalLibraryService::scannedBooksChanged);
        const auto [rescanned, retagged] = Fixture::scanWithTags(scanner);
        QCOMPARE(dataVersion(), version);
        QCOMPARE(changed.count(), 0);
        QVERIFY(rescanned == first);
        QVERIFY(retagged == first);

        // A book that sorts first comes, one goes, one gains a file, one file changes its tags, and an
        // image comes beside the unchanged files of another.
        writeFile(music + "/A nuevo/1.mp3", silentMp3());
        QVERIFY(QDir(music + "/Libro C").removeRecursively());
        writeFile(music + "/Libro D/3.mp3", silentMp3());
        writeFile(music + "/Libro E/cover.jpg", picture(9));
        writeTags(music + "/Libro B/2.mp3", {"Libro B (etiqueta)", "", "", "Otro título", {}});
        QFile file(music + "/Libro B/2.mp3");
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(
            file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        file.close();
        const QList<AudiobookPtr> after = Fixture::scanWithTags(scanner).second;
        QCOMPARE(titlesOf(after),
                 QStringList({"A nuevo", "Libro B (etiqueta)", "Libro D (etiqueta)", "Libro E (etiqueta)"}));
        QCOMPARE(QUrl(after[3]->coverUrl.value_or("")).toLocalFile(), music + "/Libro E/cover.jpg");
        QCOMPARE(chapterTitles(syncWait(scanner.getChaptersForBook(after[1]->id))),
                 QStringList({"Libro B 1.mp3", QString::fromUtf8("Otro título")}));
        QCOMPARE(chapterTitles(syncWait(scanner.getChaptersForBook(after[2]->id))),
                 QStringList({"Libro D 1.mp3", "Libro D 2.mp3", "3"}));
        QVERIFY(syncWait(scanner.getChaptersForBook(first[1]->id)).isEmpty());

        QProcessEnvironment environment;
        environment.insert("USERPROFILE", f.dir.filePath("profile"));
        Fixture fresh;
        LocalLibraryService freshScanner(*fresh.records, f.documentsDir, environment, {}, f.coversDir());
        Fixture::scanWithTags(freshScanner);
        QCOMPARE(f.stored(), fresh.stored());
        peek.close();
        peek = QSqlDatabase();
        QSqlDatabase::removeDatabase("version");
    }

    // Books opened by naming their files take their names and cover from the tags, as scanned ones do.
    void openedBookTakesItsTags()
    {
        Fixture f;
        const QString folder = f.profile("Music/carpeta");
        const QByteArray embedded = picture(7);
        for (int i = 1; i <= 2; ++i) {
            writeFile(folder + QString("/%1.mp3").arg(i), silentMp3());
            writeTags(folder + QString("/%1.mp3").arg(i),
                      {QString::fromUtf8("Niebla"), "Miguel de Unamuno", "Lector",
                       QString::fromUtf8("Capítulo %1").arg(i), i == 2 ? embedded : QByteArray()});
        }
        const LocalLibraryService::OpenedBook opened = syncWait(f.withProfile().bookFromPaths({folder}));
        QCOMPARE(opened.made.book->id, LocalLibraryService::folderBookId(folder));
        QCOMPARE(opened.made.book->title, QStringLiteral("Niebla"));
        QCOMPARE(opened.made.book->author, std::optional<QString>("Miguel de Unamuno"));
        QCOMPARE(chapterTitles(opened.made.chapters),
                 QStringList({QString::fromUtf8("Capítulo 1"), QString::fromUtf8("Capítulo 2")}));
        const QString cover = QUrl(opened.made.book->coverUrl.value_or("")).toLocalFile();
        QVERIFY2(cover.startsWith(f.coversDir() + "/"), qPrintable(cover));
        QCOMPARE(contentsOf(cover), embedded);

        // A file given alone, without tags, keeps its name; the image beside it is its cover.
        touch(f.profile("Music/suelto/Mi_archivo.mp3"));
        writeFile(f.profile("Music/suelto/folder.jpg"), picture(8));
        const LocalLibraryService::OpenedBook single =
            syncWait(f.withProfile().bookFromPaths({f.profile("Music/suelto/Mi_archivo.mp3")}));
        QCOMPARE(single.made.book->title, QStringLiteral("Mi archivo"));
        QCOMPARE(single.made.book->author, std::nullopt);
        QCOMPARE(QUrl(single.made.book->coverUrl.value_or("")).toLocalFile(),
                 f.profile("Music/suelto/folder.jpg"));
    }

    void damagedStoredResultFailsTheReads_data()
    {
        QTest::addColumn<QString>("book");
        QTest::addColumn<QString>("chapters");
        const QString good = R"({"id":"x","title":"t"})";
        QTest::newRow("book not JSON") << R"({"id":"x")"
                                       << "[]";
        QTest::newRow("book not an object") << "[]"
                                            << "[]";
        QTest::newRow("book without title") << R"({"id":"x"})"
                                            << "[]";
        QTest::newRow("chapters not JSON") << good << "[{";
        QTest::newRow("chapters not a list") << good << "{}";
    }

    void damagedStoredResultFailsTheReads()
    {
        QFETCH(QString, book);
        QFETCH(QString, chapters);
        Fixture f;
        syncWait(f.records->replaceScan({{"x", book, chapters, {}, {}}}));
        const bool bookDamaged = chapters == "[]";
        const std::optional<Failure> failure = bookDamaged
                                                   ? failureOf(f.withProfile().getScannedBooks())
                                                   : failureOf(f.withProfile().getChaptersForBook("x"));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), Failure::Kind::MalformedAnswer);
    }

    void rootThatCannotBeListedIsPassedOverUnlessNoneCan()
    {
        Fixture f;
        // "Music" exists but is a file, so listing it fails.
        touch(f.profile("Music"));
        touch(f.profile("Downloads/uno/1.mp3"));
        QCOMPARE(titlesOf(syncWait(f.withProfile().scanDevice())), QStringList({"uno"}));

        // No root can be listed: the scan fails and the stored result stays.
        Fixture g;
        syncWait(g.records->replaceScan({{"previous", R"({"id":"previous","title":"p"})", "[]", {}, {}}}));
        const QString previous = g.stored();
        touch(g.profile("Music"));
        try {
            syncWait(g.withProfile().scanDevice());
            QFAIL("the scan should have failed");
        } catch (const Failure& failure) {
            QCOMPARE(failure.kind(), Failure::Kind::FileSystem);
            QVERIFY2(failure.detail().contains("Music"), qPrintable(failure.detail()));
        }
        QCOMPARE(g.stored(), previous);
    }

    void unreadableFolderIsPassedOver()
    {
#ifdef Q_OS_LINUX
        const PermissionsBind bind;
        if (!bind.holds())
            QSKIP("file permissions cannot be made to bind this process");
#else
        QSKIP("folder permissions are set differently on this platform");
#endif
        Fixture f;
        touch(f.profile("Music/abierto/1.mp3"));
        touch(f.profile("Music/cerrado/1.mp3"));
        touch(f.profile("Music/cerrado/dentro/1.mp3"));
        const auto reopen = [&](const QString& folder) {
            QFile::setPermissions(folder,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        };
        QVERIFY(QFile::setPermissions(f.profile("Music/cerrado"), QFileDevice::Permissions()));
        QCOMPARE(titlesOf(syncWait(f.withProfile().scanDevice())), QStringList({"abierto"}));

        // The only root unreadable: the scan fails.
        QVERIFY(QFile::setPermissions(f.profile("Music"), QFileDevice::Permissions()));
        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(f.withProfile().scanDevice()));
        reopen(f.profile("Music"));
        reopen(f.profile("Music/cerrado"));
        QCOMPARE(titlesOf(syncWait(f.withProfile().getScannedBooks())), QStringList({"abierto"}));
    }
};

QTEST_GUILESS_MAIN(LocalLibraryTest)
#include "test_local_library.moc"
