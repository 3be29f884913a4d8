// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fixture_server.h"

#include "services/archive_api.h"
#include "services/http_client.h"
#include "services/librivox_api.h"
#include "services/sync_wait.h"

#include <QCoroNetworkReply>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QTest>
#include <QtEndian>
#include <memory>

namespace {

using json = nlohmann::json;

const QByteArray kSpanishQuery = "collection%3Alibrivoxaudio+AND+language%3Aspa";
const QByteArray kSearchTail =
    "&fl%5B%5D=identifier&fl%5B%5D=title&fl%5B%5D=creator&fl%5B%5D=language&rows=50&output=json"
    "&sort%5B%5D=downloads+desc";
const QByteArray kBookTail = "?format=json&extended=1&coverart=1&limit=50&offset=";

json parse(const HttpResponse& response)
{
    return json::parse(response.body.toStdString());
}

QString text(const json& value)
{
    return QString::fromStdString(value.get<std::string>());
}

QStringList idsOf(const json& answer, const char* key = "id")
{
    QStringList ids;
    for (const json& book : answer.value("books", json::array()))
        ids << text(book.at(key));
    return ids;
}

struct Wav {
    quint16 format = 0, channels = 0, bits = 0;
    quint32 sampleRate = 0, dataBytes = 0;
    QByteArray data;
};

// Reads a canonical RIFF/WAVE file; fails the test when it is not one.
Wav parseWav(const QByteArray& bytes)
{
    Wav wav;
    if (bytes.size() < 44 || !bytes.startsWith("RIFF") || bytes.mid(8, 8) != "WAVEfmt ")
        return wav;
    const uchar* p = reinterpret_cast<const uchar*>(bytes.constData());
    if (qFromLittleEndian<quint32>(p + 4) != quint32(bytes.size() - 8) || bytes.mid(36, 4) != "data")
        return wav;
    wav.format = qFromLittleEndian<quint16>(p + 20);
    wav.channels = qFromLittleEndian<quint16>(p + 22);
    wav.sampleRate = qFromLittleEndian<quint32>(p + 24);
    wav.bits = qFromLittleEndian<quint16>(p + 34);
    wav.dataBytes = qFromLittleEndian<quint32>(p + 40);
    wav.data = bytes.mid(44);
    return wav;
}

// Upward zero crossings in the first second: the tone's pitch in Hz, give or take one.
int pitchOf(const Wav& wav)
{
    int crossings = 0;
    qint16 previous = 0;
    for (quint32 i = 0; i < wav.sampleRate && (i + 1) * 2 <= quint32(wav.data.size()); ++i) {
        const qint16 sample = qFromLittleEndian<qint16>(wav.data.constData() + 2 * i);
        if (previous < 0 && sample >= 0)
            ++crossings;
        previous = sample;
    }
    return crossings;
}

} // namespace

class FixtureServerTest : public QObject {
    Q_OBJECT

    static constexpr int kExtraBooks = 80;

    std::unique_ptr<FixtureServer> m_plain; // the samples only
    std::unique_ptr<FixtureServer> m_many;  // the samples and generated books
    QNetworkAccessManager m_network;
    std::unique_ptr<HttpClient> m_http;

    HttpResponse get(const FixtureServer& server, const QByteArray& target)
    {
        return syncWait(m_http->get(http::encodedUrl(server.baseUrl().toEncoded() + target)));
    }
    HttpResponse get(const QByteArray& target) { return get(*m_plain, target); }
    HttpResponse getUrl(const QString& url) { return syncWait(m_http->get(QUrl(url))); }

    struct RawReply {
        int status = 0;
        QByteArray body;
        QHash<QByteArray, QByteArray> headers;
    };

    // A request with extra headers through the network manager, with the answer's headers kept.
    QCoro::Task<RawReply> rawGet(QUrl url, QList<QPair<QByteArray, QByteArray>> headers,
                                 QByteArray verb = "GET")
    {
        QNetworkRequest request(url);
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        std::unique_ptr<QNetworkReply> reply(verb == "HEAD" ? m_network.head(request)
                                                            : m_network.sendCustomRequest(request, verb));
        co_await reply.get();
        RawReply result;
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.body = reply->readAll();
        for (const auto& [name, value] : reply->rawHeaderPairs())
            result.headers.insert(name.toLower(), value);
        co_return result;
    }

private slots:
    void initTestCase()
    {
        m_plain = std::make_unique<FixtureServer>();
        m_many = std::make_unique<FixtureServer>(FixtureServer::Options{kExtraBooks});
        QVERIFY2(m_plain->start(), qPrintable(m_plain->errorString()));
        QVERIFY2(m_many->start(), qPrintable(m_many->errorString()));
        QVERIFY(m_plain->baseUrl() != m_many->baseUrl());
        m_http = std::make_unique<HttpClient>(m_network);
    }

    void titleListingPagesByLimitAndOffset()
    {
        const int total = m_many->sampleCount() + kExtraBooks;
        QStringList seen;
        for (int offset = 0; offset < total; offset += 50) {
            const HttpResponse response =
                get(*m_many, "/api/feed/audiobooks/title/%5Eall" + kBookTail + QByteArray::number(offset));
            QCOMPARE(response.status, 200);
            QCOMPARE(response.contentType, QByteArray("application/json"));
            const json answer = parse(response);
            QVERIFY(answer.at("books").is_array());
            QCOMPARE(int(answer.at("books").size()), std::min(50, total - offset));
            for (const json& book : answer.at("books")) {
                QVERIFY(book.at("id").is_string());
                QVERIFY(book.at("title").is_string());
                QVERIFY(book.at("sections").is_array());
                QVERIFY(book.contains("coverart_thumbnail"));
            }
            seen << idsOf(answer);
        }
        QCOMPARE(seen.size(), total);
        QCOMPARE(QSet<QString>(seen.begin(), seen.end()).size(), total);

        // Past the end LibriVox answers its "could not be found" body, which holds no books.
        const json past =
            parse(get(*m_many, "/api/feed/audiobooks/title/%5Eall" + kBookTail + QByteArray::number(total)));
        QVERIFY(!past.contains("books"));
        QCOMPARE(QString::fromStdString(past.value("error", "")), "Audiobooks could not be found");
        // Without "limit" a page holds 50.
        QCOMPARE(idsOf(parse(get(*m_many, "/api/feed/audiobooks/title/%5Eall?format=json"))).size(), 50);
    }

    void titleAndGenreListings_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QStringList>("ids");
        const QByteArray title = "/api/feed/audiobooks/title/";
        const QByteArray genre = "/api/feed/audiobooks/genre/";
        QTest::newRow("accented prefix") << title + "%5Ecapit%C3%A1n" << QStringList{"3924"};
        QTest::newRow("prefix without accent, other case") << title + "%5ECAPITAN" << QStringList{"3924"};
        QTest::newRow("two words") << title + "%5EViaje%20al" << QStringList{"8817"};
        QTest::newRow("anchored at the start") << title + "%5EVeneno" << QStringList{};
        QTest::newRow("no match") << title + "%5Ezzz" << QStringList{};
        QTest::newRow("genre with encoded ampersand")
            << genre + "Action%20%26%20Adventure" << QStringList{"8817"};
        QTest::newRow("genre with apostrophe")
            << genre + "Children's%20Fiction" << QStringList{"6693", "6210"};
        QTest::newRow("poetry") << genre + "Poetry" << QStringList{"2527", "6210"};
        QTest::newRow("parent genre of Ancient") << genre + "Philosophy" << QStringList{"10515", "8603"};
        QTest::newRow("religion") << genre + "Religion" << QStringList{"9455"};
    }

    void titleAndGenreListings()
    {
        QFETCH(QByteArray, path);
        QFETCH(QStringList, ids);
        const HttpResponse response = get(path + kBookTail + "0");
        QCOMPARE(response.status, 200);
        QCOMPARE(idsOf(parse(response)), ids);
    }

    void parentGenreFindsSubGenres()
    {
        const QStringList fiction = idsOf(parse(get("/api/feed/audiobooks/genre/Fiction" + kBookTail + "0")));
        // "General Fiction", "Literary Fiction", "Action & Adventure" and "Children's Fiction" books.
        for (const char* id : {"3579", "3924", "4401", "8817", "6693"})
            QVERIFY2(fiction.contains(id), id);
        QVERIFY(!fiction.contains("10515"));
    }

    void recentBooksHonourSinceAndLimit()
    {
        const qint64 ninetyDaysAgo = QDateTime::currentSecsSinceEpoch() - 7776000;
        const json recent = parse(get("/api/feed/audiobooks?since=" + QByteArray::number(ninetyDaysAgo) +
                                      "&format=json&extended=1&coverart=1&limit=10"));
        QCOMPARE(idsOf(recent), (QStringList{"9702", "8817", "4401", "5120", "9120", "6693"}));
        const json limited = parse(
            get("/api/feed/audiobooks?since=" + QByteArray::number(ninetyDaysAgo) + "&format=json&limit=2"));
        QCOMPARE(idsOf(limited), (QStringList{"9702", "8817"}));
        const json none = parse(
            get("/api/feed/audiobooks?since=" + QByteArray::number(QDateTime::currentSecsSinceEpoch() + 60) +
                "&format=json"));
        QVERIFY(!none.contains("books"));
    }

    void coverAddressesPointHereAndAnswer()
    {
        const json books = parse(get("/api/feed/audiobooks/title/%5Eall" + kBookTail + "0")).at("books");
        QHash<QString, QString> thumbnails;
        for (const json& book : books) {
            const QString thumbnail = text(book.at("coverart_thumbnail"));
            QVERIFY2(thumbnail.isEmpty() ||
                         thumbnail.startsWith(m_plain->baseUrl().toString() + "/download/"),
                     qPrintable(thumbnail));
            thumbnails.insert(text(book.at("id")), thumbnail);
        }
        // Some books have covers, some have none, and one cover address is broken.
        const HttpResponse lazarillo = getUrl(thumbnails.value("3579"));
        QCOMPARE(lazarillo.status, 200);
        QCOMPARE(lazarillo.contentType, QByteArray("image/jpeg"));
        QVERIFY(!QImage::fromData(lazarillo.body, "JPEG").isNull());
        QCOMPARE(thumbnails.value("8603"), QString());
        QCOMPARE(getUrl(thumbnails.value("10515")).status, 404);

        // Without coverart=1 the records carry no cover addresses.
        const json plain = parse(get("/api/feed/audiobooks/title/%5ELysis?format=json"));
        QVERIFY(!plain.at("books").at(0).contains("coverart_thumbnail"));
    }

    void chapterListsAndTheirAudio()
    {
        // A recorded book whose sections name LibriVox's own upload host, and a written one on the Archive.
        for (const QByteArray id : {"10515", "9702"}) {
            const json answer = parse(get("/api/feed/audiotracks?project_id=" + id + "&format=json"));
            const json& sections = answer.at("sections");
            QVERIFY(!sections.empty());
            for (const json& section : sections) {
                const QString url = text(section.at("listen_url"));
                QVERIFY2(url.startsWith(m_plain->baseUrl().toString() + "/"), qPrintable(url));
                const HttpResponse audio = getUrl(url);
                QCOMPARE(audio.status, 200);
                QCOMPARE(parseWav(audio.body).format, quint16(1));
            }
        }
        QVERIFY(!parse(get("/api/feed/audiotracks?project_id=1&format=json")).contains("sections"));
    }

    void spanishArchiveSearch()
    {
        const HttpResponse response = get("/advancedsearch.php?q=" + kSpanishQuery + kSearchTail + "&page=1");
        QCOMPARE(response.status, 200);
        QCOMPARE(response.contentType, QByteArray("application/json"));
        const json answer = parse(response);
        const json& docs = answer.at("response").at("docs");
        QCOMPARE(int(docs.size()), 12);
        QCOMPARE(answer.at("response").at("numFound").get<int>(), 12);
        for (const json& doc : docs) {
            QCOMPARE(int(doc.size()), 4); // only the fields asked for, each a string
            for (const char* field : {"identifier", "title", "creator", "language"})
                QVERIFY2(doc.at(field).is_string(), field);
            QCOMPARE(text(doc.at("language")), "spa");
        }
        QCOMPARE(text(docs.at(0).at("identifier")), "lazarillo_0912_librivox"); // the most downloaded
    }

    void archiveSearchNarrowing_data()
    {
        QTest::addColumn<QByteArray>("clauses");
        QTest::addColumn<QStringList>("identifiers");
        QTest::newRow("subject poetry")
            << QByteArray("+AND+subject%3A%22poetry%22")
            << QStringList{"fabulas_samaniego_1309_librivox", "simplemente_dario_0810_librivox"};
        QTest::newRow("two-word subject")
            << QByteArray("+AND+subject%3A%22classic+literature%22")
            << QStringList{"marianela_1104_librivox", "leyendas_becquer_1204_librivox"};
        QTest::newRow("free text without its accent")
            << QByteArray("+AND+%28capitan%29") << QStringList{"capitan_veneno_1002_librivox"};
        QTest::newRow("subject and text") << QByteArray("+AND+subject%3A%22children%22+AND+%28andersen%29")
                                          << QStringList{"cuentosescogidos_1510_librivox"};
        QTest::newRow("phrase or word")
            << QByteArray("+AND+%28%22conquista+de+m%C3%A9xico%22+OR+verne%29")
            << QStringList{"viaje_centro_tierra_1501_librivox", "conquista_mexico_1406_librivox"};
        QTest::newRow("English items are left out") << QByteArray("+AND+%28lysis%29") << QStringList{};
    }

    void archiveSearchNarrowing()
    {
        QFETCH(QByteArray, clauses);
        QFETCH(QStringList, identifiers);
        const json answer =
            parse(get("/advancedsearch.php?q=" + kSpanishQuery + clauses + kSearchTail + "&page=1"));
        QStringList found;
        for (const json& doc : answer.at("response").at("docs"))
            found << text(doc.at("identifier"));
        QCOMPARE(found, identifiers);
    }

    void archiveSearchPagesThroughGeneratedBooks()
    {
        QStringList seen;
        int numFound = 0;
        for (int page = 1; page <= 3; ++page) {
            const json answer = parse(get(*m_many, "/advancedsearch.php?q=" + kSpanishQuery + kSearchTail +
                                                       "&page=" + QByteArray::number(page)));
            numFound = answer.at("response").at("numFound").get<int>();
            for (const json& doc : answer.at("response").at("docs"))
                seen << text(doc.at("identifier"));
        }
        QCOMPARE(numFound, 12 + kExtraBooks);
        QCOMPARE(seen.size(), 12 + kExtraBooks);
        QCOMPARE(QSet<QString>(seen.begin(), seen.end()).size(), seen.size());
        // A generated book is a whole item: its metadata lists audio that plays.
        const QString generated = seen.last();
        const json metadata = parse(get(*m_many, "/metadata/" + generated.toUtf8()));
        QCOMPARE(text(metadata.at("metadata").at("identifier")), generated);
        int played = 0;
        for (const json& file : metadata.at("files")) {
            if (file.at("format") == "64Kbps MP3") {
                const HttpResponse audio =
                    get(*m_many, "/download/" + generated.toUtf8() + "/" + text(file.at("name")).toUtf8());
                QCOMPARE(audio.status, 200);
                ++played;
            }
        }
        QVERIFY(played > 0);
    }

    void generatedItemFilesHaveTheArchiveShape()
    {
        const HttpResponse response = get("/metadata/marianela_1104_librivox");
        QCOMPARE(response.status, 200);
        const json files = parse(response).at("files");
        QHash<QString, QStringList> namesByFormat;
        std::string previous;
        for (const json& file : files) {
            for (const auto& [key, value] : file.items())
                QVERIFY2(value.is_string(), key.c_str()); // the Archive sends every file value as text
            const std::string name = file.at("name").get<std::string>();
            QVERIFY2(previous < name, name.c_str()); // sorted by name
            previous = name;
            namesByFormat[text(file.at("format"))] << QString::fromStdString(name);
        }
        for (const char* format : {"VBR MP3", "128Kbps MP3", "64Kbps MP3", "Ogg Vorbis", "PNG", "Spectrogram",
                                   "JPEG", "JPEG Thumb", "Item Tile", "64Kbps M3U", "VBR M3U",
                                   "64Kbps MP3 ZIP", "LibriVox Apple Audiobook", "Metadata"})
            QVERIFY2(namesByFormat.contains(format), format);
        QCOMPARE(namesByFormat.value("VBR MP3").size(), 4);
        QCOMPARE(namesByFormat.value("64Kbps MP3").size(), 4);
        QCOMPARE(namesByFormat.value("Item Tile"), QStringList{"__ia_thumb.jpg"});
        for (const json& file : files) {
            const QString length = QString::fromStdString(file.value("length", ""));
            if (file.at("format") == "64Kbps MP3")
                QVERIFY2(QRegularExpression("^\\d{2,}:\\d\\d$").match(length).hasMatch(), qPrintable(length));
            if (file.at("format") == "VBR MP3")
                QVERIFY2(QRegularExpression("^\\d+\\.\\d{1,2}$").match(length).hasMatch(),
                         qPrintable(length));
        }
        // The listed size is the size of what is served.
        for (const json& file : files) {
            if (file.at("format") == "Item Tile") {
                const HttpResponse tile = get("/download/marianela_1104_librivox/__ia_thumb.jpg");
                QCOMPARE(QString::number(tile.body.size()), text(file.at("size")));
            }
        }
    }

    void recordedItemIsServedAsRecorded()
    {
        QFile recorded(":/fixture-server/data/recorded/metadata-form-lazarillo_0912_librivox.json");
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        QVERIFY(parse(get("/metadata/lazarillo_0912_librivox")) ==
                json::parse(recorded.readAll().toStdString()));
        // Its chapters play and its cover shows.
        QCOMPARE(get("/download/lazarillo_0912_librivox/Lazarillo_de_Tormes_3_anonimo_64kb.mp3").status, 200);
        QCOMPARE(get("/download/lazarillo_0912_librivox/Lazarillo_de_Tormes_1003.jpg").contentType,
                 QByteArray("image/jpeg"));
        // An identifier the Archive does not know gives an empty object.
        const HttpResponse unknown = get("/metadata/no_such_item");
        QCOMPARE(unknown.status, 200);
        QVERIFY(parse(unknown) == json::object());
    }

    void audioIsWavWithOnePitchPerChapter()
    {
        const QByteArray folder = "/download/leyendas_becquer_1204_librivox/";
        QSet<int> pitches;
        for (const QByteArray name : {"leyendas_01_becquer_64kb.mp3", "leyendas_02_becquer_64kb.mp3",
                                      "leyendas_03_becquer.mp3", "leyendas_04_becquer.ogg"}) {
            const HttpResponse response = get(folder + name);
            QCOMPARE(response.status, 200);
            QCOMPARE(response.contentType, QByteArray("audio/wav"));
            const Wav wav = parseWav(response.body);
            QCOMPARE(wav.format, quint16(1));
            QCOMPARE(wav.channels, quint16(1));
            QCOMPARE(wav.bits, quint16(16));
            QVERIFY(wav.sampleRate >= 8000 && wav.sampleRate <= 16000);
            QCOMPARE(wav.dataBytes, quint32(wav.data.size()));
            const double seconds = double(wav.dataBytes) / (wav.sampleRate * 2);
            QVERIFY2(seconds >= 20 && seconds <= 40, qPrintable(QString::number(seconds)));
            pitches.insert(pitchOf(wav) / 5); // tones lie at least a semitone (> 10 Hz) apart
        }
        QCOMPARE(pitches.size(), 4);
        // Both renditions of one chapter are the same recording.
        QCOMPARE(get(folder + "leyendas_01_becquer.mp3").body,
                 get(folder + "leyendas_01_becquer_64kb.mp3").body);
    }

    void byteRangesAndHead()
    {
        const QUrl url =
            m_plain->baseUrl().resolved(QUrl("/download/criton_1601_librivox/criton_01_platon_64kb.mp3"));
        const QByteArray whole = syncWait(m_http->get(url)).body;
        QVERIFY(whole.size() > 1000);

        RawReply reply = syncWait(rawGet(url, {{"Range", "bytes=100-199"}}));
        QCOMPARE(reply.status, 206);
        QCOMPARE(reply.headers.value("content-range"), "bytes 100-199/" + QByteArray::number(whole.size()));
        QCOMPARE(reply.body, whole.mid(100, 100));

        reply = syncWait(rawGet(url, {{"Range", "bytes=-10"}}));
        QCOMPARE(reply.status, 206);
        QCOMPARE(reply.body, whole.right(10));

        reply = syncWait(rawGet(url, {{"Range", "bytes=" + QByteArray::number(whole.size() - 5) + "-"}}));
        QCOMPARE(reply.status, 206);
        QCOMPARE(reply.body, whole.right(5));

        reply = syncWait(rawGet(url, {{"Range", "bytes=" + QByteArray::number(whole.size()) + "-"}}));
        QCOMPARE(reply.status, 416);

        reply = syncWait(rawGet(url, {}, "HEAD"));
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.headers.value("content-length"), QByteArray::number(whole.size()));
        QCOMPARE(reply.headers.value("accept-ranges"), QByteArray("bytes"));
        QVERIFY(reply.body.isEmpty());
    }

    void coversAndItemImages()
    {
        // An item with a JPEG cover, one with only its tile, and one whose listed cover is missing.
        const HttpResponse cover =
            get("/download/viaje_centro_tierra_1501_librivox/Viaje_Centro_Tierra_1501.jpg");
        QCOMPARE(cover.status, 200);
        QCOMPARE(cover.contentType, QByteArray("image/jpeg"));
        const QImage image = QImage::fromData(cover.body, "JPEG");
        QVERIFY(!image.isNull());
        QCOMPARE(image.width(), image.height());

        const HttpResponse tile = get("/services/img/cuentosescogidos_1510_librivox");
        QCOMPARE(tile.status, 200);
        QVERIFY(!QImage::fromData(tile.body, "JPEG").isNull());
        QVERIFY(!QImage::fromData(get("/download/criton_1601_librivox/criton_01_platon.png").body, "PNG")
                     .isNull());

        QCOMPARE(get("/download/fabulas_samaniego_1309_librivox/Fabulas_1309.jpg").status, 404);
        QCOMPARE(get("/services/img/no_such_item").status, 404);
    }

    void unknownAddressesAnswer404_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("unknown path") << QByteArray("/nothing/here");
        QTest::newRow("root") << QByteArray("/");
        QTest::newRow("file not in the item") << QByteArray("/download/lysis_1402_librivox/other.mp3");
        QTest::newRow("whole-book zip")
            << QByteArray("/download/lysis_1402_librivox/lysis_1402_librivox_64kb_mp3.zip");
        QTest::newRow("unknown item") << QByteArray("/download/no_such_item/a.mp3");
        QTest::newRow("metadata sub-path") << QByteArray("/metadata/lysis_1402_librivox/files");
        QTest::newRow("generated copy on the samples-only server")
            << QByteArray("/download/lazarillo_0912_librivox_n1/Lazarillo_de_Tormes_1_anonimo_64kb.mp3");
    }

    void unknownAddressesAnswer404()
    {
        QFETCH(QByteArray, target);
        QCOMPARE(get(target).status, 404);
    }

    void librivoxClientReadsTheCatalogue()
    {
        LibrivoxApi many(*m_http, m_many->baseUrl());
        const QList<AudiobookPtr> first = syncWait(many.searchAudiobooks(0));
        const QList<AudiobookPtr> second = syncWait(many.searchAudiobooks(50));
        QCOMPARE(first.size(), 50);
        QCOMPARE(second.size(), m_many->sampleCount() + kExtraBooks - 50);
        QVERIFY(first.last()->id != second.first()->id);

        LibrivoxApi api(*m_http, m_plain->baseUrl());
        const QString base = m_plain->baseUrl().toString();
        const QList<AudiobookPtr> found = syncWait(api.searchAudiobooks(0, QStringLiteral("capitán")));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0]->title, "Capitán Veneno");
        QCOMPARE(found[0]->author, "Pedro Antonio de Alarcón y Ariza");
        QCOMPARE(found[0]->totalTimeSecs, 8038);
        QCOMPARE(found[0]->archiveIdentifier, "capitan_veneno_1002_librivox");
        QVERIFY(found[0]->coverUrl->startsWith(base + "/download/capitan_veneno_1002_librivox/"));
        QVERIFY(syncWait(api.searchAudiobooks(0, QStringLiteral("zzz"))).isEmpty());
        QCOMPARE(syncWait(api.searchByGenre(QStringLiteral("Action & Adventure"), 0)).size(), 1);
        QCOMPARE(syncWait(api.getRecent()).size(), 6);

        const ChapterList chapters = syncWait(api.getChapters(QStringLiteral("9702")));
        QCOMPARE(chapters.size(), 4);
        QCOMPARE(chapters[0].durationSecs, 2473);
        QCOMPARE(getUrl(chapters[3].audioUrl).status, 200);
        // The recorded Lazarillo sections have no audio address of their own.
        QVERIFY(syncWait(api.getChapters(QStringLiteral("3579"))).isEmpty());
    }

    void archiveClientReadsTheCatalogue()
    {
        ArchiveApi api(*m_http, m_plain->baseUrl());
        const QString base = m_plain->baseUrl().toString();
        const QList<AudiobookPtr> spanish = syncWait(api.searchSpanish(1));
        QCOMPARE(spanish.size(), 12);
        for (const AudiobookPtr& book : spanish)
            QCOMPARE(book->language, "spa");
        QCOMPARE(syncWait(api.searchSpanish(1, std::nullopt, QStringLiteral("poetry"))).size(), 2);
        const QList<AudiobookPtr> veneno = syncWait(api.searchSpanish(1, QStringLiteral("capitán veneno")));
        QCOMPARE(veneno.size(), 1);

        // One chapter per section, each with its length, each playing.
        const ChapterList chapters =
            syncWait(api.getAudioFiles(QStringLiteral("leyendas_becquer_1204_librivox")));
        QCOMPARE(chapters.size(), 6);
        QCOMPARE(chapters[0].durationSecs, 1211);
        QCOMPARE(chapters[0].title, "01 - El monte de las ánimas"); // the track's own title
        for (const Chapter& chapter : chapters) {
            QVERIFY(chapter.audioUrl.startsWith(base + "/download/leyendas_becquer_1204_librivox/"));
            QCOMPARE(getUrl(chapter.audioUrl).status, 200);
        }

        QCOMPARE(syncWait(api.getCoverUrl(QStringLiteral("cuentosescogidos_1510_librivox"))),
                 base + "/download/cuentosescogidos_1510_librivox/__ia_thumb.jpg");
        const AudiobookPtr enriched = syncWait(api.enrichAudiobook(veneno[0]));
        QCOMPARE(enriched->coverUrl, base + "/download/capitan_veneno_1002_librivox/Capitan_Veneno_1209.jpg");
        QCOMPARE(getUrl(*enriched->coverUrl).contentType, QByteArray("image/jpeg"));
        QCOMPARE(enriched->totalTimeSecs, 8038); // the recorded item's "mm:ss" lengths added up
    }

    void connectionsAreReusedAndClosedOnRequest()
    {
        QNetworkAccessManager network;
        HttpClient http(network);
        const int before = m_plain->connectionCount();
        for (const char* target :
             {"/metadata/lysis_1402_librivox", "/nothing", "/services/img/lysis_1402_librivox",
              "/api/feed/audiobooks/title/%5Eall?limit=1"})
            QVERIFY(syncWait(http.get(http::encodedUrl(m_plain->baseUrl().toEncoded() + target))).status > 0);
        QCOMPARE(m_plain->connectionCount() - before, 1);

        // Pipelined requests are answered in order; "Connection: close" ends the connection after its answer.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(m_plain->baseUrl().port()));
        QVERIFY(socket.waitForConnected(5000));
        socket.write("GET /metadata/none HTTP/1.1\r\nHost: x\r\n\r\n"
                     "GET /nothing HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"
                     "GET /metadata/none HTTP/1.1\r\nHost: x\r\n\r\n");
        QByteArray received;
        connect(&socket, &QTcpSocket::readyRead, this, [&] { received += socket.readAll(); });
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 5000);
        QCOMPARE(received.count("HTTP/1.1 "), 2);
        QVERIFY(received.startsWith("HTTP/1.1 200 OK\r\n"));
        QVERIFY(received.contains("\r\n\r\n{}HTTP/1.1 404 Not Found\r\n"));
    }
};

QTEST_MAIN(FixtureServerTest)
#include "test_fixture_server.moc"
