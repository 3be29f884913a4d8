// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/book.h"
#include "records/audiobook.h"
#include "records/book_category.h"
#include "records/chapter.h"
#include "records/chapter_mark.h"
#include "records/failure.h"
#include "records/json_fields.h"

#include <QTest>

using Json = nlohmann::json;

// The class comes first and the test bodies below it: moc misreads some raw strings.
class RecordsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order given here, and calls a slot ending in _data first to
    // fill the rows for the slot of the same name. A test body added below runs only if it is also
    // declared here.
    void fullBookRoundTripIsByteIdentical();
    void emptyBookWritesEveryKey();
    void readingBooks_data();
    void readingBooks();
    void chapterRoundTrip();
    void readingChapters_data();
    void readingChapters();
    void chapterLists();
    void storedChapterMarks_data();
    void storedChapterMarks();
    void chapterListTextIsTheCompactJson_data();
    void chapterListTextIsTheCompactJson();
    void copyWith_data();
    void copyWith();
    void recordsHaveIdentity();
    void languageNamesInSpanish_data();
    void languageNamesInSpanish();
    void durationText_data();
    void durationText();
    void categoryTable();
    void categoryById_data();
    void categoryById();
    void failureKinds_data();
    void failureKinds();
    void otherThrownThingsAsFailures();
};

namespace {

// Every field set, with text that needs escaping and letters outside ASCII.
AudiobookPtr fullBook()
{
    // The values here and the text in fullBookText mirror each other: a change to one needs the
    // same change in the other, or fullBookRoundTripIsByteIdentical fails.
    Audiobook book;
    book.id = QStringLiteral("10515");
    // A quote, a backslash and a line break have to be escaped in JSON; the slash and the accented
    // letters are expected to come out as they are.
    book.title = QStringLiteral("Critón \"o\" el deber\\ / línea\nnueva");
    book.author = QStringLiteral("Platón, Ana");
    book.description = QStringLiteral("Diálogo\tentre Sócrates y Critón 😀");
    book.language = QStringLiteral("Spanish");
    book.coverUrl = QStringLiteral("https://archive.org/download/criton_1601_librivox/cover.jpg");
    // This is 2^53 + 1: a pass through a double would give 9007199254740992, and the comparison
    // with fullBookText would fail.
    book.totalTimeSecs = 9007199254740993; // beyond a double's exact integers
    book.totalTimeFormatted = QStringLiteral("00:33:18");
    book.source = AudiobookSource::downloaded;
    book.archiveIdentifier = QStringLiteral("criton_1601_librivox");
    book.librivoxUrl = QStringLiteral("http://librivox.org/criton-o-el-deber-by-plato/");
    // The doubled slash is expected back unchanged, so addresses are stored as text and not
    // tidied.
    book.zipUrl = QStringLiteral("http://www.archive.org/download//criton_1601_librivox/x.zip");
    book.rssUrl = QStringLiteral("http://librivox.org/rss/10515");
    book.genres = QStringList{QStringLiteral("Ancient"), QStringLiteral("Filosofía")};
    return makeAudiobook(std::move(book));
}

// The order of the keys is part of what is tested, as the comparison is on the whole text. The
// pieces are raw strings, so \n and \t here are two characters each, the JSON escapes of the real
// line break and tab in fullBook.
const QString fullBookText = QString::fromUtf8(
    R"({"id":"10515","title":"Critón \"o\" el deber\\ / línea\nnueva","author":"Platón, Ana",)"
    R"("description":"Diálogo\tentre Sócrates y Critón 😀","language":"Spanish",)"
    R"("coverUrl":"https://archive.org/download/criton_1601_librivox/cover.jpg","totalTimeSecs":9007199254740993,)"
    R"("totalTimeFormatted":"00:33:18","source":"downloaded","archiveIdentifier":"criton_1601_librivox",)"
    R"("librivoxUrl":"http://librivox.org/criton-o-el-deber-by-plato/",)"
    R"("zipUrl":"http://www.archive.org/download//criton_1601_librivox/x.zip",)"
    R"("rssUrl":"http://librivox.org/rss/10515","genres":["Ancient","Filosofía"]})");

// A stored book with the given members after "id" and "title".
QByteArray bookWith(const QByteArray& members)
{
    // The comma is added only when there are members, since a trailing one would not be JSON. With
    // "source":1 the result is {"id":"7","title":"T","source":1}.
    return R"({"id":"7","title":"T")" + (members.isEmpty() ? QByteArray() : "," + members) + "}";
}

// The storage text of a book with only id "7" and title "T", with some members replaced.
QByteArray storedAs(const QByteArray& totalTimeSecs = "null", const QByteArray& source = R"("librivox")",
                    const QByteArray& genres = "[]", const QByteArray& author = "null")
{
    // The arguments are put in as raw JSON, so a text value must bring its own quotes. The
    // defaults describe a book with nothing else set: absent fields are written as null, the
    // genres as an empty list and the source as "librivox".
    return R"({"id":"7","title":"T","author":)" + author +
           R"(,"description":null,"language":null,"coverUrl":null,"totalTimeSecs":)" + totalTimeSecs +
           R"(,"totalTimeFormatted":null,"source":)" + source +
           R"(,"archiveIdentifier":null,"librivoxUrl":null,"zipUrl":null,"rssUrl":null,"genres":)" + genres +
           "}";
}

} // namespace

// Writing and reading are each checked against the fixed text, so that a mistake made alike in
// both directions cannot cancel itself out.
void RecordsTest::fullBookRoundTripIsByteIdentical()
{
    const AudiobookPtr book = fullBook();
    QCOMPARE(book->toJsonText(), fullBookText);
    const AudiobookPtr read = Audiobook::fromJsonText(fullBookText);
    QCOMPARE(read->toJsonText(), fullBookText);
    QCOMPARE(read->title, book->title);
    // Dereferencing is fine here: had the seconds been lost in reading, the text comparison above
    // would already have ended the test.
    QCOMPARE(*read->totalTimeSecs, *book->totalTimeSecs);
    QCOMPARE(read->source, AudiobookSource::downloaded);
    QCOMPARE(read->genres, book->genres);
}

// Only the id and the title are assigned, so this also fixes the defaults of Audiobook: the source
// is written as "librivox" without being set.
void RecordsTest::emptyBookWritesEveryKey()
{
    Audiobook book;
    book.id = QStringLiteral("7");
    book.title = QStringLiteral("T");
    const QString text = makeAudiobook(book)->toJsonText();
    QCOMPARE(text.toUtf8(), storedAs());
    const AudiobookPtr read = Audiobook::fromJsonText(text);
    // A null in the text has to come back as an absent value, not as an empty text or a zero.
    QVERIFY(!read->author && !read->description && !read->language && !read->coverUrl &&
            !read->totalTimeSecs && !read->totalTimeFormatted && !read->archiveIdentifier &&
            !read->librivoxUrl && !read->zipUrl && !read->rssUrl);
    QVERIFY(read->genres.isEmpty());
    QCOMPARE(read->toJsonText(), text);
}

// Each row gives a stored text and the text expected after reading it and writing it again. An
// empty expected text can stand for failure because a book that was read never writes an empty
// text.
void RecordsTest::readingBooks_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("expected"); // the storage text it reads back as; empty: the read fails

    QTest::newRow("only id and title") << bookWith("") << storedAs();
    // For the genres null means an empty list, so they are written back as [] and not as null.
    QTest::newRow("nulls read as absent")
        << bookWith(R"("author":null,"coverUrl":null,"totalTimeSecs":null,"genres":null)") << storedAs();
    // Keys are matched by exact case: if "Author" were taken for "author", its number would make
    // the read fail, as in the row "author a number fails".
    QTest::newRow("unknown keys ignored") << bookWith(R"("extra":{"a":[1]},"Author":5)") << storedAs();
    QTest::newRow("whole seconds") << bookWith(R"("totalTimeSecs":725)") << storedAs("725");
    // The result has to be the whole number 0; kept as a floating-point value it would not be
    // written as plain 0.
    QTest::newRow("negative zero") << bookWith(R"("totalTimeSecs":-0)") << storedAs("0");
    // This is 2^63 - 1, the last value a qint64 holds.
    QTest::newRow("largest 64-bit") << bookWith(R"("totalTimeSecs":9223372036854775807)")
                                    << storedAs("9223372036854775807");
    // The form of the number counts, not only its value: 725.0 and 7.25e2 are both the whole
    // number 725 and are refused all the same.
    QTest::newRow("zero fraction fails") << bookWith(R"("totalTimeSecs":725.0)") << QByteArray();
    QTest::newRow("exponent fails") << bookWith(R"("totalTimeSecs":7.25e2)") << QByteArray();
    QTest::newRow("seconds as text fail") << bookWith(R"("totalTimeSecs":"725")") << QByteArray();
    // This is 2^64 - 1, which the JSON library can hold as an unsigned number. Cast to a qint64
    // without a range check it would turn into -1 instead of failing.
    QTest::newRow("seconds beyond 64 bits fail")
        << bookWith(R"("totalTimeSecs":18446744073709551615)") << QByteArray();
    QTest::newRow("source downloaded")
        << bookWith(R"("source":"downloaded")") << storedAs("null", R"("downloaded")");
    // The source is read more leniently than the other fields: in this row and the next three a
    // value that is not recognised falls back to "librivox", where a wrong type in the author or
    // the seconds fails the whole read.
    QTest::newRow("source capitalised") << bookWith(R"("source":"Downloaded")") << storedAs();
    QTest::newRow("source empty") << bookWith(R"("source":"")") << storedAs();
    QTest::newRow("source a number") << bookWith(R"("source":1)") << storedAs();
    QTest::newRow("source null") << bookWith(R"("source":null)") << storedAs();
    // Numbers inside the list are turned into text, 5 into "5" and -2 into "-2". The leniency ends
    // at the list itself: an object or a plain text in its place fails.
    QTest::newRow("genres in text form") << bookWith(R"("genres":[5,"Poesía",-2])")
                                         << storedAs("null", R"("librivox")", R"(["5","Poesía","-2"])");
    QTest::newRow("genres an object fail") << bookWith(R"("genres":{"a":"b"})") << QByteArray();
    QTest::newRow("genres a string fail") << bookWith(R"("genres":"Poesía")") << QByteArray();
    // Who reads each section: kept after the fixed keys, left out when nobody is named.
    QTest::newRow("section readers kept")
        << bookWith(R"("sectionReaders":[["Tux"],[],["Victor Villarraza","arturo"]])")
        << storedAs().chopped(1) + R"(,"sectionReaders":[["Tux"],[],["Victor Villarraza","arturo"]]})";
    // Lists that are all empty count as no readers, and the key disappears. In the row above the
    // empty list in the middle stays, so that the lists after it keep their positions.
    QTest::newRow("section readers naming nobody") << bookWith(R"("sectionReaders":[[],[]])") << storedAs();
    QTest::newRow("section readers null") << bookWith(R"("sectionReaders":null)") << storedAs();
    // The value must be a list of lists of texts; a flat list of names is not taken as one reader
    // for each section.
    QTest::newRow("section readers flat fail") << bookWith(R"("sectionReaders":["Tux"])") << QByteArray();
    QTest::newRow("section reader a number fails")
        << bookWith(R"("sectionReaders":[[3946]])") << QByteArray();
    QTest::newRow("author missing") << bookWith(R"("language":null)") << storedAs();
    QTest::newRow("author a number fails") << bookWith(R"("author":5)") << QByteArray();
    QTest::newRow("author a list fails") << bookWith(R"("author":["A"])") << QByteArray();
    QTest::newRow("rssUrl false fails") << bookWith(R"("rssUrl":false)") << QByteArray();
    // The id and the title are required texts. A missing or null title fails, while a missing or
    // null author is simply absent.
    QTest::newRow("title missing fails") << QByteArray(R"({"id":"7"})") << QByteArray();
    QTest::newRow("title null fails") << QByteArray(R"({"id":"7","title":null})") << QByteArray();
    QTest::newRow("id a number fails") << QByteArray(R"({"id":7,"title":"T"})") << QByteArray();
    QTest::newRow("a list fails") << QByteArray(R"([{"id":"7","title":"T"}])") << QByteArray();
    // The closing brace is left out on purpose. Here and in the empty text below, the parser's own
    // error has to arrive as a Failure.
    QTest::newRow("not JSON fails") << QByteArray(R"({"id":"7","title":"T")") << QByteArray();
    QTest::newRow("empty text fails") << QByteArray() << QByteArray();
}

// A row passes either by reading into the expected text or by failing with MalformedAnswer. Only
// Failure is caught, so an exception of the JSON library that got through fromJsonText would fail
// the test.
void RecordsTest::readingBooks()
{
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, expected);
    AudiobookPtr read;
    try {
        read = Audiobook::fromJsonText(QString::fromUtf8(stored));
    } catch (const Failure& failure) {
        // A failure is right only for rows that expect one; otherwise its detail is printed to
        // tell why the read was refused.
        QVERIFY2(expected.isEmpty(), qPrintable(failure.detail()));
        QCOMPARE(failure.kind(), Failure::Kind::MalformedAnswer);
        return;
    }
    // The opposite case: a row that expects a failure was read, and the message shows what came
    // out of it.
    QVERIFY2(!expected.isEmpty(), qPrintable("read as " + read->toJsonText()));
    QCOMPARE(read->toJsonText().toUtf8(), expected);
}

// No size and no readers are set, and the expected text has no key for either. The other optional
// fields are written even when absent, as the bare chapter further down shows.
void RecordsTest::chapterRoundTrip()
{
    Chapter chapter;
    chapter.id = QStringLiteral("lazarillo_0912_librivox-0");
    chapter.title = QStringLiteral("Prólogo \"uno\"");
    chapter.audioUrl = QStringLiteral("https://archive.org/download/x/a%20b.mp3");
    chapter.durationSecs = 1774;
    chapter.sectionNumber = 1;
    // The path holds single backslashes, doubled here for C++. In the raw string below the doubled
    // ones are JSON's escapes, so both stand for the same path.
    chapter.localPath = QStringLiteral("C:\\Users\\ana\\Documents\\downloads\\x\\0.mp3");
    const QByteArray text =
        R"({"id":"lazarillo_0912_librivox-0","title":"Prólogo \"uno\"","audioUrl":"https://archive.org/download/x/a%20b.mp3",)"
        R"("durationSecs":1774,"sectionNumber":1,"localPath":"C:\\Users\\ana\\Documents\\downloads\\x\\0.mp3"})";
    QCOMPARE(json_fields::compactText(chapter.toJson()).toUtf8(), text);
    const Chapter read = Chapter::fromJson(json_fields::parseObject(QString::fromUtf8(text)));
    QCOMPARE(json_fields::compactText(read.toJson()).toUtf8(), text);

    // The members are given by position: id, title and audio address, then the five optional ones
    // left empty. The audio address is not optional, so a null QString is written as "" and not as
    // null.
    const Chapter bare{QStringLiteral("1"), QStringLiteral("t"), QString(), {}, {}, {}, {}, {}};
    QCOMPARE(
        json_fields::compactText(bare.toJson()),
        QStringLiteral(
            R"({"id":"1","title":"t","audioUrl":"","durationSecs":null,"sectionNumber":null,"localPath":null})"));
}

void RecordsTest::readingChapters_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("expected"); // empty: the read fails
    // The base has no closing brace, so that each row can append its own keys and then close the
    // object. The lambda below builds the expected text with the six fixed keys in their order.
    const QByteArray base = R"({"id":"1","title":"t","audioUrl":"u")";
    const auto stored = [](const QByteArray& duration, const QByteArray& section, const QByteArray& path) {
        return R"({"id":"1","title":"t","audioUrl":"u","durationSecs":)" + duration + R"(,"sectionNumber":)" +
               section + R"(,"localPath":)" + path + "}";
    };
    QTest::newRow("required keys only") << base + "}" << stored("null", "null", "null");
    // Section 0 is a value of its own and must not be mistaken for an absent one.
    QTest::newRow("all set") << base + R"(,"durationSecs":5,"sectionNumber":0,"localPath":"/a"})"
                             << stored("5", "0", R"("/a")");
    QTest::newRow("nulls") << base + R"(,"durationSecs":null,"sectionNumber":null,"localPath":null})"
                           << stored("null", "null", "null");
    // chopped(1) takes off the closing brace, so that the extra key can follow the fixed ones. The
    // size is written only when known.
    QTest::newRow("size known") << base + R"(,"sizeBytes":28401513})"
                                << stored("null", "null", "null").chopped(1) + R"(,"sizeBytes":28401513})";
    // An absent size leaves no key at all, unlike an absent duration, which is written as null.
    QTest::newRow("size null") << base + R"(,"sizeBytes":null})" << stored("null", "null", "null");
    QTest::newRow("size as text") << base + R"(,"sizeBytes":"5"})" << QByteArray();
    // Who reads the chapter: kept after the size, and left out when nobody is named, so older
    // versions read the record as before.
    QTest::newRow("readers kept")
        << base + R"(,"readers":["Victor Villarraza","Ana \"Tux\" Pérez"],"sizeBytes":7})"
        << stored("null", "null", "null").chopped(1) +
               R"(,"sizeBytes":7,"readers":["Victor Villarraza","Ana \"Tux\" Pérez"]})";
    // An empty list and a null both mean that no reader is named, and the key is dropped when the
    // chapter is written.
    QTest::newRow("readers none") << base + R"(,"readers":[]})" << stored("null", "null", "null");
    QTest::newRow("readers null") << base + R"(,"readers":null})" << stored("null", "null", "null");
    QTest::newRow("readers a text") << base + R"(,"readers":"Tux"})" << QByteArray();
    QTest::newRow("reader a number") << base + R"(,"readers":[3946]})" << QByteArray();
    // As with a book's total seconds, a number written with a fraction is refused even when the
    // fraction is zero.
    QTest::newRow("duration with zero fraction") << base + R"(,"durationSecs":5.0})" << QByteArray();
    QTest::newRow("section as text") << base + R"(,"sectionNumber":"1"})" << QByteArray();
    QTest::newRow("local path a number") << base + R"(,"localPath":3})" << QByteArray();
    // The audio address has to be there and be a text: missing and null both fail, while the local
    // path may be either.
    QTest::newRow("audioUrl missing") << QByteArray(R"({"id":"1","title":"t"})") << QByteArray();
    QTest::newRow("audioUrl null") << QByteArray(R"({"id":"1","title":"t","audioUrl":null})") << QByteArray();
    QTest::newRow("title missing") << QByteArray(R"({"id":"1","audioUrl":"u"})") << QByteArray();
    QTest::newRow("id a number") << QByteArray(R"({"id":1,"title":"t","audioUrl":"u"})") << QByteArray();
}

// The JSON is parsed here and not by Chapter, so each stored row must be valid JSON. A parse error
// would be the library's own exception, which the handler for Failure does not catch.
void RecordsTest::readingChapters()
{
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, expected);
    try {
        const Chapter read = Chapter::fromJson(Json::parse(stored.toStdString()));
        QVERIFY2(!expected.isEmpty(), "read");
        QCOMPARE(json_fields::compactText(read.toJson()).toUtf8(), expected);
    } catch (const Failure& failure) {
        QVERIFY2(expected.isEmpty(), qPrintable(failure.detail()));
        QCOMPARE(failure.kind(), Failure::Kind::MalformedAnswer);
    }
}

// Checks the list as a whole: the order is kept, absent fields are written as null, and one bad
// element makes the entire list fail.
void RecordsTest::chapterLists()
{
    const Json good =
        Json::parse(R"([{"id":"1","title":"a","audioUrl":"u1"},{"id":"2","title":"b","audioUrl":"u2"}])");
    const ChapterList chapters = chaptersFromJson(good);
    QCOMPARE(chapters.size(), 2);
    QCOMPARE(chapters[1].id, QStringLiteral("2"));
    // The expected text goes through ordered_json, which drops the spaces and line breaks but
    // keeps the order of the keys. The plain Json type would sort the keys, and the two dumps
    // would differ.
    QCOMPARE(chaptersToJson(chapters).dump(), nlohmann::ordered_json::parse(R"([
        {"id":"1","title":"a","audioUrl":"u1","durationSecs":null,"sectionNumber":null,"localPath":null},
        {"id":"2","title":"b","audioUrl":"u2","durationSecs":null,"sectionNumber":null,"localPath":null}])")
                                                  .dump());

    // The bad inputs are a single chapter outside a list, a list whose second chapter lacks its
    // title and audio address, and a list with a null in it. In the last two the first chapter is
    // good and still must not be returned alone.
    for (const char* bad : {R"({"id":"1","title":"a","audioUrl":"u1"})",
                            R"([{"id":"1","title":"a","audioUrl":"u1"},{"id":"2"}])",
                            R"([{"id":"1","title":"a","audioUrl":"u1"},null])"}) {
        // The flag tells a refused list from one that was read without complaint; without it, a
        // missing exception would go unnoticed.
        bool failed = false;
        try {
            chaptersFromJson(Json::parse(bad));
        } catch (const Failure&) {
            failed = true;
        }
        QVERIFY2(failed, bad);
    }
}

// The marks kept for a book's files: written in a stable order and read back as they were; text that
// is not such an object fails as a whole.
void RecordsTest::storedChapterMarks_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("rewritten"); // empty: the read fails
    // The files stand in the order in which they are written, "a-0" before "b", so this text must
    // come back unchanged.
    const QString both = QStringLiteral(
        R"({"a-0":[{"title":"Prólogo","startUs":0},{"title":"","startUs":61500000}],"b":[{"title":"x","startUs":7}]})");
    QTest::newRow("two files") << both << both;
    // The files come in as b, c, a-0 and go out as a-0, b. The file with an empty list is dropped,
    // and a mark without a title gets an empty one. The copy of the text is needed because replace
    // changes the string it is called on.
    QTest::newRow("another order, a file without marks, a title left out")
        << QStringLiteral(
               R"({"b":[{"title":"x","startUs":7}],"c":[],"a-0":[{"startUs":0},{"title":"","startUs":61500000}]})")
        << QString(both).replace("Prólogo", "");
    // No marks at all is a valid state and is written as {}. That text is not empty, so the row
    // does not count as an expected failure.
    QTest::newRow("none") << QStringLiteral("{}") << QStringLiteral("{}");
    QTest::newRow("not an object") << QStringLiteral(R"([{"title":"x","startUs":7}])") << QString();
    QTest::newRow("marks not a list") << QStringLiteral(R"({"a":{"startUs":7}})") << QString();
    QTest::newRow("a mark not an object") << QStringLiteral(R"({"a":[7]})") << QString();
    // The start is required, though the title may be left out. It must also be a whole number and
    // not negative, as the next two rows show.
    QTest::newRow("no start") << QStringLiteral(R"({"a":[{"title":"x"}]})") << QString();
    QTest::newRow("start before the file") << QStringLiteral(R"({"a":[{"startUs":-1}]})") << QString();
    QTest::newRow("start with a fraction") << QStringLiteral(R"({"a":[{"startUs":1.5}]})") << QString();
    QTest::newRow("title a number") << QStringLiteral(R"({"a":[{"title":1,"startUs":0}]})") << QString();
    QTest::newRow("not JSON") << QStringLiteral("{") << QString();
}

// Besides the expected text, this checks that writing settles: reading the rewritten text and
// writing it again must change nothing.
void RecordsTest::storedChapterMarks()
{
    QFETCH(QString, stored);
    QFETCH(QString, rewritten);
    try {
        const MarksByFile read = marksFromJsonText(stored);
        QVERIFY2(!rewritten.isEmpty(), "read");
        QCOMPARE(marksToJsonText(read), rewritten);
        QCOMPARE(marksToJsonText(marksFromJsonText(rewritten)), rewritten);
    } catch (const Failure& failure) {
        QVERIFY2(rewritten.isEmpty(), qPrintable(failure.detail()));
        QCOMPARE(failure.kind(), Failure::Kind::MalformedAnswer);
    }
}

// The chapter list's text is written directly; it must stay the text the JSON library writes, for
// every character a title or a path may hold.
void RecordsTest::chapterListTextIsTheCompactJson_data()
{
    QTest::addColumn<ChapterList>("chapters");
    QString controls;
    // Collects the 32 characters from U+0000 to U+001F, which JSON does not allow unescaped in a
    // string. The first is a NUL, so code that stops at a terminator would cut the text short.
    for (char16_t c = 0; c < 0x20; ++c)
        controls.append(QChar(c));
    // The same text goes into the id, the title and the audio address, and the same number into
    // the duration and the section, so one row tries a value in all the fields of its kind.
    const auto chapter = [](const QString& text, std::optional<qint64> number, std::optional<QString> path) {
        return Chapter{text, text, text, number, number, std::move(path), {}, {}};
    };
    QTest::newRow("none") << ChapterList();
    QTest::newRow("plain, then nulls")
        << ChapterList{chapter("local_1-0", 1, "/m/a.mp3"), chapter("", std::nullopt, std::nullopt)};
    // Only the middle chapter has a size: the extra key must appear there with its comma and leave
    // the chapters on both sides as they were.
    Chapter sized = chapter("x-0", 2, std::nullopt);
    sized.sizeBytes = 28401513;
    QTest::newRow("size between sizeless")
        << ChapterList{chapter("x-1", 1, std::nullopt), sized, chapter("x-2", 3, "/a")};
    // This copy has both a size and readers, while readUnsized has readers only. The readers' key
    // must therefore follow either the size or, when there is none, the local path.
    Chapter read = sized;
    read.readers = QStringList{QStringLiteral("Tux"), QString::fromUtf8("Ana \"Pé\\rez\" 第一")};
    Chapter readUnsized = chapter("x-3", 4, std::nullopt);
    readUnsized.readers = QStringList{QStringLiteral("Phil Chenevert")};
    QTest::newRow("readers, with and without a size")
        << ChapterList{read, chapter("x-1", 1, std::nullopt), readUnsized};
    // In a raw string these backslashes are real characters. The part that looks like a Unicode
    // escape is plain text too: its backslashes must be escaped, and it must not turn into a
    // letter.
    QTest::newRow("quotes and backslashes") << ChapterList{chapter(R"(C:\a\"b" \\u0041 \")", -7, R"(\")")};
    // DEL comes right after the printable ASCII characters and lies outside the range JSON
    // requires to be escaped, so it shows whether the direct writer draws the line where the
    // library does.
    QTest::newRow("control characters and DEL") << ChapterList{chapter(controls + QChar(0x7F), 0, controls)};
    QTest::newRow("accents, other scripts, emoji")
        << ChapterList{chapter(QString::fromUtf8("Capítulo ñ — 第一章 \xF0\x9F\x98\x80 \xEF\xBF\xBF"),
                               std::numeric_limits<qint64>::max(), QString::fromUtf8("/música/é.mp3"))};
    // A QString can hold half a surrogate pair, but UTF-8 has no form for it. The text has a high
    // half before a letter, then a low and a high half in the wrong order; the path is a lone low
    // half. The smallest qint64 is here because its sign cannot be flipped without overflow.
    QTest::newRow("surrogates without their pair")
        << ChapterList{chapter(QString(QChar(0xD800)) + "a" + QChar(0xDC00) + QChar(0xDBFF),
                               std::numeric_limits<qint64>::min(), QString(QChar(0xDFFF)))};
}

// The text made through the JSON library is the reference, so this shows only that the two ways
// agree. A change to the format made in both would pass here; the fixed texts in chapterLists and
// readingChapters would catch it.
void RecordsTest::chapterListTextIsTheCompactJson()
{
    QFETCH(ChapterList, chapters);
    QCOMPARE(chaptersToJsonText(chapters), json_fields::compactText(chaptersToJson(chapters)));
}

// The first two columns say what the book has before the copy, the next two what is given to
// copyWith, and the last two what the copy must hold.
void RecordsTest::copyWith_data()
{
    QTest::addColumn<bool>("hasCover");
    QTest::addColumn<bool>("hasTime");
    QTest::addColumn<QString>("newCover"); // null: none given
    QTest::addColumn<qint64>("newTime");   // -1: none given
    QTest::addColumn<QString>("cover");    // expected; null: absent
    QTest::addColumn<qint64>("time");      // expected; -1: absent

    // The casts are needed: a value streamed into a row must have exactly the type of its column,
    // and a bare -1 would be an int.
    QTest::newRow("new cover, no new time")
        << true << true << "new.jpg" << qint64(-1) << "new.jpg" << qint64(725);
    QTest::newRow("new time, no new cover")
        << true << true << QString() << qint64(900) << "old.jpg" << qint64(900);
    QTest::newRow("both new") << false << false << "new.jpg" << qint64(900) << "new.jpg" << qint64(900);
    QTest::newRow("nothing given keeps absence")
        << false << false << QString() << qint64(-1) << QString() << qint64(-1);
    QTest::newRow("nothing given keeps values")
        << true << true << QString() << qint64(-1) << "old.jpg" << qint64(725);
    // Empty and null texts differ here: "" replaces the old cover with an empty one, while a null
    // QString means that none is given. In the same way a time of 0 is a value, as only negative
    // numbers stand for none.
    QTest::newRow("empty cover is a value") << true << false << "" << qint64(0) << "" << qint64(0);
}

void RecordsTest::copyWith()
{
    QFETCH(bool, hasCover);
    QFETCH(bool, hasTime);
    QFETCH(QString, newCover);
    QFETCH(qint64, newTime);
    QFETCH(QString, cover);
    QFETCH(qint64, time);

    // Starts from a book with many fields set, so that one lost in copying would show in the
    // comparison at the end.
    Audiobook record = *fullBook();
    record.coverUrl = hasCover ? std::optional<QString>(QStringLiteral("old.jpg")) : std::nullopt;
    record.totalTimeSecs = hasTime ? std::optional<qint64>(725) : std::nullopt;
    const AudiobookPtr book = makeAudiobook(record);

    const AudiobookPtr copy =
        book->copyWith(newCover.isNull() ? std::nullopt : std::optional<QString>(newCover),
                       newTime < 0 ? std::nullopt : std::optional<qint64>(newTime));
    // The result is a new record even when nothing was given to change.
    QVERIFY(copy.get() != book.get());
    QCOMPARE(copy->coverUrl.has_value(), !cover.isNull());
    // The cover is dereferenced only when there is one; the line above has already checked that
    // its presence is the expected one.
    if (copy->coverUrl)
        QCOMPARE(*copy->coverUrl, cover);
    QCOMPARE(copy->totalTimeSecs.value_or(-1), time);
    // The copy must share the storage of the genre list, not merely have equal genres: a list
    // rebuilt entry by entry would fail here.
    QVERIFY(copy->genres.isSharedWith(book->genres));
    // Every other field is carried over.
    auto others = [](const AudiobookPtr& b) {
        // Removes the two fields that may change and compares the rest as text, so that a field
        // added later to the JSON is covered without touching this test.
        nlohmann::ordered_json json = b->toJson();
        json.erase("coverUrl");
        json.erase("totalTimeSecs");
        return json.dump();
    };
    QCOMPARE(others(copy), others(book));
}

// Comparing two AudiobookPtr tells whether they are the same record, not whether the contents
// agree: two reads of one text are unequal although both write the same text.
void RecordsTest::recordsHaveIdentity()
{
    const AudiobookPtr first = Audiobook::fromJsonText(fullBookText);
    const AudiobookPtr second = Audiobook::fromJsonText(fullBookText);
    QVERIFY(first != second);
    QCOMPARE(first->toJsonText(), second->toJsonText());
}

void RecordsTest::languageNamesInSpanish_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("shown");
    // LibriVox's English names, the Archive's codes (both ISO 639-2 forms), any letter case.
    QTest::newRow("LibriVox Spanish") << "Spanish"
                                      << "Español";
    QTest::newRow("LibriVox English") << "English"
                                      << "Inglés";
    QTest::newRow("LibriVox Multilingual") << "Multilingual"
                                           << "Multilingüe";
    QTest::newRow("LibriVox two words") << "Ancient Greek"
                                        << "Griego antiguo";
    QTest::newRow("Archive spa") << "spa"
                                 << "Español";
    QTest::newRow("Archive eng") << "eng"
                                 << "Inglés";
    QTest::newRow("Archive fre") << "fre"
                                 << "Francés";
    QTest::newRow("Archive deu") << "deu"
                                 << "Alemán";
    QTest::newRow("Archive lat") << "lat"
                                 << "Latín";
    // The spaces around the name are ignored for the lookup, as is the letter case.
    QTest::newRow("upper case and spaces") << " SPANISH "
                                           << "Español";
    // A name that is not in the table is shown as it came, so an unexpected language is not hidden
    // from the user.
    QTest::newRow("unknown as it came") << "Klingon"
                                        << "Klingon";
    QTest::newRow("empty") << ""
                           << "";
}

void RecordsTest::languageNamesInSpanish()
{
    QFETCH(QString, language);
    QFETCH(QString, shown);
    Audiobook fields;
    fields.id = QStringLiteral("1");
    fields.language = language;
    QCOMPARE(Book(makeAudiobook(fields)).languageName(), shown);
}

// The text and the seconds are optional columns, since an absent text and an empty one are
// separate cases. The id is a column because a device book, with an id such as "local_3", follows
// another rule.
void RecordsTest::durationText_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<std::optional<QString>>("formatted");
    QTest::addColumn<std::optional<qint64>>("seconds");
    QTest::addColumn<QString>("shown");
    using Text = std::optional<QString>;
    using Seconds = std::optional<qint64>;
    // The two values disagree on purpose: 5 seconds would be shown as 0:00:05, so the result
    // proves that a valid text comes first.
    QTest::newRow("catalogue text wins") << "1" << Text(QStringLiteral("7:12:05")) << Seconds(5) << "7:12:05";
    // A valid text is shown as it came, with its leading zero, whereas hours worked out from
    // seconds are not padded.
    QTest::newRow("two-digit hours") << "1" << Text(QStringLiteral("00:33:18")) << Seconds() << "00:33:18";
    // 5944 seconds are 1 hour (3600), 39 minutes (2340) and 4 seconds, shown as 1:39:04.
    QTest::newRow("seconds only") << "1" << Text() << Seconds(5944) << "1:39:04";
    QTest::newRow("under an hour") << "1" << Text() << Seconds(1346) << "0:22:26";
    // Hours are not folded into days: 90061 is 25 × 3600 + 61, which gives 25:01:01.
    QTest::newRow("over a day") << "1" << Text() << Seconds(90061) << "25:01:01";
    // Zero seconds mean that the length is not known, so nothing is shown rather than 0:00:00.
    QTest::newRow("zero seconds") << "1" << Text() << Seconds(0) << "";
    QTest::newRow("neither") << "1" << Text() << Seconds() << "";
    // LibriVox texts that are no length give way to the seconds, the catalogue's or the enrichment's.
    QTest::newRow("empty text") << "1" << Text(QString()) << Seconds(6151) << "1:42:31";
    // A text of zero length is passed over in favour of the seconds: 1346 is 22 × 60 + 26, shown
    // as 0:22:26.
    QTest::newRow("zero text") << "1" << Text(QStringLiteral("00:00:00")) << Seconds(1346) << "0:22:26";
    QTest::newRow("zero text, one-digit hours") << "1" << Text(QStringLiteral("0:00:00")) << Seconds() << "";
    QTest::newRow("decimal text") << "1" << Text(QStringLiteral("25.35")) << Seconds(25) << "0:00:25";
    // A text needs hours, minutes and seconds to count as a length. With two parts it is passed
    // over, and the result, with its leading 0:, comes from the seconds.
    QTest::newRow("minutes and seconds only")
        << "1" << Text(QStringLiteral("22:26")) << Seconds(1346) << "0:22:26";
    // Minutes above 59 make the text invalid. It is not carried over into 2:15:00, and without
    // seconds nothing is shown.
    QTest::newRow("minutes past 59") << "1" << Text(QStringLiteral("1:75:00")) << Seconds() << "";
    QTest::newRow("spaces around") << "1" << Text(QStringLiteral(" 1:02:03")) << Seconds(3723) << "1:02:03";
    QTest::newRow("text that is no length, no seconds")
        << "1" << Text(QStringLiteral("25.35")) << Seconds() << "";
    // A device book's text is its file count.
    QTest::newRow("device book") << "local_3" << Text(QStringLiteral("8 archivos")) << Seconds(60)
                                 << "8 archivos";
}

void RecordsTest::durationText()
{
    QFETCH(QString, id);
    QFETCH(std::optional<QString>, formatted);
    QFETCH(std::optional<qint64>, seconds);
    QFETCH(QString, shown);
    Audiobook fields;
    fields.id = id;
    fields.totalTimeFormatted = formatted;
    fields.totalTimeSecs = seconds;
    const Book book(makeAudiobook(fields));
    QCOMPARE(book.durationText(), shown);
    // hasDuration must agree with the text, so that a caller who asks it first never gets an empty
    // duration to show.
    QCOMPARE(book.hasDuration(), !shown.isEmpty());
}

// Compares the table entry by entry, order included, so adding, moving or renaming a category
// needs the same change in the expected rows.
void RecordsTest::categoryTable()
{
    struct Row {
        const char* id;
        const char* label;
        const char* genre;
        const char* subject;
    };
    // A null pointer stands for an absent value, which only "all" has. The genre and the subject
    // are separate names and cannot be worked out from each other: "classics" has "Literary
    // Fiction" for one and "classic literature" for the other.
    const Row expected[] = {
        {"all", "Todos", nullptr, nullptr},
        {"fiction", "Ficción", "Fiction", "fiction"},
        {"classics", "Clásicos", "Literary Fiction", "classic literature"},
        {"adventure", "Aventura", "Action & Adventure", "adventure"},
        {"history", "Historia", "History", "history"},
        {"science", "Ciencia", "Science", "science"},
        {"philosophy", "Filosofía", "Philosophy", "philosophy"},
        {"poetry", "Poesía", "Poetry", "poetry"},
        {"biography", "Biografía", "Biography & Autobiography", "biography"},
        {"religion", "Religión", "Religion", "religion"},
        {"children", "Infantil", "Children's Fiction", "children"},
    };
    const QList<BookCategory>& table = BookCategory::all();
    // The sizes are compared first because the loop runs over the table and uses the same index in
    // the expected rows; a longer table would read past their end.
    QCOMPARE(table.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < table.size(); ++i) {
        const Row& row = expected[i];
        QCOMPARE(table[i].id, QString::fromUtf8(row.id));
        QCOMPARE(table[i].label, QString::fromUtf8(row.label));
        QCOMPARE(table[i].librivoxGenre,
                 row.genre ? std::optional(QString::fromUtf8(row.genre)) : std::nullopt);
        QCOMPARE(table[i].archiveSubject,
                 row.subject ? std::optional(QString::fromUtf8(row.subject)) : std::nullopt);
    }
}

void RecordsTest::categoryById_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("label");
    QTest::newRow("poetry") << "poetry"
                            << "Poesía";
    QTest::newRow("children") << "children"
                              << "Infantil";
    QTest::newRow("all") << "all"
                         << "Todos";
    // Ids are matched by exact case, and whatever is not found gives the category "all" instead of
    // an error.
    QTest::newRow("case differs") << "Poetry"
                                  << "Todos";
    QTest::newRow("empty") << ""
                           << "Todos";
    QTest::newRow("unknown") << "mystery"
                             << "Todos";
    QTest::newRow("label is not an id") << "Poesía"
                                        << "Todos";
}

// byId returns a reference, so there is no null to check for: an unknown id is recognised by
// getting the entry "all".
void RecordsTest::categoryById()
{
    QFETCH(QString, id);
    QFETCH(QString, label);
    const BookCategory& category = BookCategory::byId(id);
    QCOMPARE(category.label, label);
    // The fallback must be the real entry "all", without a genre or a subject to narrow a search
    // by.
    if (label == QLatin1String("Todos")) {
        QCOMPARE(category.id, QStringLiteral("all"));
        QVERIFY(!category.librivoxGenre && !category.archiveSubject);
    }
}

namespace {
// Both the rows of failureKinds and its comparison of messages come from this list. A kind left
// out of it is not tested, and a message it shares with another kind goes unnoticed.
const QList<QPair<const char*, Failure::Kind>> failureKindList{
    {"no connection", Failure::Kind::NoConnection}, {"timeout", Failure::Kind::Timeout},
    {"server status", Failure::Kind::ServerStatus}, {"malformed answer", Failure::Kind::MalformedAnswer},
    {"file system", Failure::Kind::FileSystem},     {"not found", Failure::Kind::NotFound},
    {"database", Failure::Kind::Database},          {"playback", Failure::Kind::Playback},
    {"cancelled", Failure::Kind::Cancelled},        {"other", Failure::Kind::Other},
    {"untrusted", Failure::Kind::Untrusted}};
}

void RecordsTest::failureKinds_data()
{
    QTest::addColumn<Failure::Kind>("kind");
    for (const auto& [name, kind] : failureKindList)
        QTest::newRow(name) << kind;
}

// What the user reads: a Spanish sentence of its own for each kind, none of the words of the
// exception names it replaced; thrown and caught, a failure keeps all it carries.
void RecordsTest::failureKinds()
{
    // The detail given here contains "http" and "refused", two of the words looked for below. If
    // the detail leaked into the message, the check would catch it for whichever kind is being
    // tested.
    QFETCH(Failure::Kind, kind);
    const Failure failure = Failure::of(kind, QStringLiteral("GET http://127.0.0.1/x: Connection refused"));
    const QString message = failure.message();
    QVERIFY(message.endsWith(u'.'));
    // Letter case is ignored in the search. "Error:" keeps its colon, so a Spanish sentence may
    // still use the word "error".
    for (const char* word : {"Exception", "Error:", "Timeout", "HTTP", "failed", "refused"})
        QVERIFY2(!message.contains(QLatin1String(word), Qt::CaseInsensitive), qPrintable(message));
    // Compares this kind's message with the usual one of the other kinds in the list, so that no
    // two of them read the same.
    for (const auto& [name, other] : failureKindList)
        if (other != kind)
            QVERIFY2(Failure::usualMessage(other) != message, qPrintable(message));

    // make_exception_ptr stores a copy of the failure, and from has to take it out again with its
    // kind, message and detail, not wrap it as Other.
    const Failure caught = Failure::from(std::make_exception_ptr(failure));
    QCOMPARE(caught.kind(), kind);
    QCOMPARE(caught.message(), message);
    QCOMPARE(caught.detail(), failure.detail());
}

// An exception that is not a Failure becomes one of kind Other with a general message. The text of
// a standard exception goes into the detail only, so the user does not get to read it.
void RecordsTest::otherThrownThingsAsFailures()
{
    const Failure fromStd = Failure::from(std::make_exception_ptr(std::runtime_error("bad_alloc somewhere")));
    QCOMPARE(fromStd.kind(), Failure::Kind::Other);
    QCOMPARE(fromStd.message(), QStringLiteral("Algo salió mal."));
    QCOMPARE(fromStd.detail(), QStringLiteral("bad_alloc somewhere"));
    // An int carries no text to take over, so only the kind and the message are checked. It shows
    // that from also copes with thrown values outside std::exception.
    const Failure fromAnything = Failure::from(std::make_exception_ptr(42));
    QCOMPARE(fromAnything.kind(), Failure::Kind::Other);
    QCOMPARE(fromAnything.message(), QStringLiteral("Algo salió mal."));
}

// The guiless main makes only a QCoreApplication, so these tests need no display. The moc file is
// included after it because the class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(RecordsTest)
#include "test_records.moc"
