// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/format.h"
#include "app/interface_language.h"
#include "qml_test_app.h"
#include "records/audiobook.h"
#include "services/preferences.h"
#include "test_http_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <memory>

// Checks the words the app puts on its screens in Spanish and in English. The longest test runs
// the app twice on one folder: it picks English in the first run, reads the stored choice back
// from disk, then walks through the screens of the second run. The screen checks gather texts from
// the window's item tree and poll until the expected ones are there, since screens fill in over
// time. The other tests open no window: they build a language object and ask for translations
// directly. Server and catalogue are new for each test, while the folder lives as long as the test
// object.
Q_IMPORT_QML_PLUGIN(QuilloraPlugin)

namespace {

// Every text shown in the window now, in tree order.
void collectTexts(QQuickItem* item, QStringList& texts)
{
    // Leaving here drops the whole subtree. An item's own opacity does not reflect its parent's,
    // so a child of a transparent item would otherwise be counted as shown.
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    const QVariant text = item->property("text");
    // The type check keeps out items with no such property and those whose "text" is not a string,
    // which toString() might still convert.
    if (text.metaType() == QMetaType::fromType<QString>() && !text.toString().isEmpty())
        texts << text.toString();
    for (QQuickItem* child : item->childItems())
        collectTexts(child, texts);
}

// A snapshot: code that waits for a text has to call this again on each try.
QStringList shownTexts(QmlTestApp& app)
{
    QStringList texts;
    collectTexts(app.window()->contentItem(), texts);
    return texts;
}

// Of this book's fields only the language contains the word "Spanish", so the book page check can
// look for that word.
AudiobookPtr marianela()
{
    Audiobook fields;
    fields.id = QStringLiteral("4401");
    fields.title = QStringLiteral("Marianela");
    fields.author = QStringLiteral("Benito Pérez Galdós");
    fields.language = QStringLiteral("Spanish");
    fields.totalTimeFormatted = QStringLiteral("7:12:05");
    fields.description = QStringLiteral("Una joven ciega guía a un muchacho ciego.");
    return makeAudiobook(fields);
}

} // namespace

class LanguageTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestHttpServer> m_server;
    // Built on a reference to the server. Declared after it, so it is also destroyed before it.
    std::unique_ptr<FakeCatalogue> m_catalogue;
    // The app's folders, kept from one start of the app to the next.
    QTemporaryDir m_folders;

    // The app on these folders, loaded in a window tall enough for the whole settings screen.
    std::unique_ptr<QmlTestApp> start()
    {
        const QString root = m_folders.path();
        auto app = std::make_unique<QmlTestApp>(m_server->baseUrl(), [&](Config& config) {
            // This assigns the whole config, so the audio output has to be set afterwards or it
            // would be overwritten.
            config = Config::underRoot(root, m_server->baseUrl(), m_server->baseUrl());
            config.audioOutput = QStringLiteral("null");
        });
        // QVERIFY2 leaves a function with a plain return, which does not compile in one that
        // returns a value. A failed load is therefore only logged, and the caller's checks fail
        // later.
        if (!app->load(QSize(500, 1600)))
            qWarning("%s", qPrintable(app->errorText()));
        return app;
    }

    // Each expected text must equal a whole shown text; a part of one is not enough. With "Play"
    // and "Description" expected and only "Play" shown, `missing` becomes "Description; shown:
    // Play".
    static bool showsAll(QmlTestApp& app, const QStringList& expected, QString& missing)
    {
        const QStringList texts = shownTexts(app);
        // The same string comes back on each poll, so what an earlier try left in it must go.
        missing.clear();
        for (const QString& text : expected) {
            if (!texts.contains(text))
                missing += text + QLatin1String("; ");
        }
        // Added only on a failure: the result below is whether `missing` is empty, so adding the
        // list every time would turn a match into a miss.
        if (!missing.isEmpty())
            missing += QLatin1String("shown: ") + texts.join(QLatin1String(" | "));
        return missing.isEmpty();
    }

    // Opens destination `index` with a tap on its item of the navigation bar; checks what it shows.
    static void openDestination(QmlTestApp& app, int index, const QStringList& expected)
    {
        app.click(app.find(QStringLiteral("navigationItem%1").arg(index), true));
        expectShown(app, expected);
    }

    // Polls for up to 30 seconds. A failure here returns only from this helper, so the calling
    // test is marked as failed but runs on.
    static void expectShown(QmlTestApp& app, const QStringList& expected)
    {
        QString missing;
        QVERIFY2(QmlTestApp::waitFor([&] { return showsAll(app, expected, missing); }, 30000),
                 qPrintable(missing));
    }

private slots:
    // Qt Test calls this before each test function, and before each data row of a test that has
    // rows.
    void init()
    {
        QVERIFY(m_folders.isValid());
        m_server = std::make_unique<TestHttpServer>();
        m_catalogue = std::make_unique<FakeCatalogue>(*m_server);
        // The "1 book" expected on the second screen rests on this size.
        m_catalogue->pageSizes = {1};
    }

    void cleanup()
    {
        // The catalogue goes first because it refers to the server.
        m_catalogue.reset();
        m_server.reset();
    }

    // The user picks English in Ajustes; the choice is kept, and the next start speaks English on
    // every screen, counts included, down to the texts the C++ side writes.
    void englishChosenInSettingsSpeaksOnTheNextStart()
    {
        {
            // The inner block ends this app before the preferences are read and the second app
            // starts on the same folder.
            auto app = start();
            openDestination(*app, 3,
                            {QStringLiteral("Idioma de la interfaz"), QStringLiteral("Español"),
                             QStringLiteral("Se aplica al volver a abrir Quillora")});
            QQuickItem* choice = app->find("languageChoice", true);
            QVERIFY(choice);
            app->click(choice);
            QObject* popup = choice->property("popup").value<QObject*>();
            // A popup reports "opened" only once its opening transition is over, so the tap on an
            // entry waits for that.
            QTRY_VERIFY_WITH_TIMEOUT(popup->property("opened").toBool(), 30000);
            // The choice as the open list shows it.
            QQuickItem* english = nullptr;
            // Entries are looked up afresh on each try, as the list may create them late. A label
            // inside an entry can carry the same text; asking for "highlighted" as well picks the
            // entry itself.
            QVERIFY(QmlTestApp::waitFor(
                [&] {
                    for (QQuickItem* entry : QmlTestApp::findAllIn(
                             popup->property("contentItem").value<QQuickItem*>(), QString(), true)) {
                        if (entry->property("text").toString() == QLatin1String("English") &&
                            entry->property("highlighted").isValid())
                            english = entry;
                    }
                    return english != nullptr;
                },
                30000));
            app->click(english);
            QTRY_COMPARE_WITH_TIMEOUT(choice->property("displayText").toString(), QStringLiteral("English"),
                                      30000);
            // Until the next start, the screens keep speaking Spanish.
            QVERIFY(shownTexts(*app).contains(QStringLiteral("Volumen de reproducción")));
        }
        // Read through a separate object once the app is gone, so this checks what reached the
        // disk and not what the app held in memory.
        QCOMPARE(Preferences(QDir(m_folders.path()).filePath(QStringLiteral("preferences.ini")))
                     .getString(QString::fromLatin1(InterfaceLanguage::key)),
                 QStringLiteral("en"));

        auto app = start();
        QCOMPARE(app->evaluate(QStringLiteral("Settings.interfaceLanguage")).toString(),
                 QStringLiteral("en"));
        openDestination(*app, 0,
                        {QStringLiteral("Home"), QStringLiteral("Explore"), QStringLiteral("Downloads"),
                         QStringLiteral("Settings"), QStringLiteral("Popular in Spanish")});
        // Checked after the English texts have appeared; on a window still empty it would pass
        // without proving anything.
        QVERIFY(!shownTexts(*app).contains(QStringLiteral("Inicio")));
        openDestination(*app, 1,
                        {QStringLiteral("Spanish only"), QStringLiteral("All"), QStringLiteral("1 book"),
                         QStringLiteral("Fiction")});
        QQuickItem* search = app->find("searchField", true);
        QVERIFY(search);
        // A placeholder is not in the "text" property, so the collected texts do not include it.
        QCOMPARE(search->property("placeholderText").toString(), QStringLiteral("Search audiobooks..."));
        openDestination(*app, 2, {QStringLiteral("No downloads"), QStringLiteral("Search this device")});
        // The bookmarks page, from its button in the downloads' top bar, and back with Escape.
        QQuickItem* bookmarks = app->findNamed(QStringLiteral("Bookmarks"));
        QVERIFY(bookmarks);
        app->click(bookmarks);
        expectShown(*app, {QStringLiteral("No bookmarks")});
        QVERIFY(app->findNamed(QStringLiteral("Back")));
        QTest::keyClick(app->window(), Qt::Key_Escape);
        // The next tap waits until this page has gone, so that it lands on the screen below.
        QTRY_VERIFY_WITH_TIMEOUT(!shownTexts(*app).contains(QStringLiteral("No bookmarks")), 30000);
        openDestination(*app, 3,
                        {QStringLiteral("Playback volume"), QStringLiteral("Boost audio"),
                         QStringLiteral("Interface language"), QStringLiteral("English"),
                         QStringLiteral("About"), QStringLiteral("Listening")});

        app->openBook(Book(marianela()));
        expectShown(*app,
                    {QStringLiteral("Play"), QStringLiteral("Description"), QStringLiteral("Not started")});
        // The book's language, named by the C++ side.
        QVERIFY2(shownTexts(*app).join(QLatin1Char('\n')).contains(QStringLiteral("Spanish")),
                 qPrintable(shownTexts(*app).join(QLatin1String(" | "))));
        app->evaluate(QStringLiteral("Navigation.openPlayer()"));
        expectShown(*app, {QStringLiteral("Nothing is playing")});
        // The second app is still running, so its language applies here too: 61 minutes give 1 h 1
        // min.
        QCOMPARE(formatTimeLeft(61 * 60'000), QStringLiteral("1 h 1 min left"));
        QCOMPARE(formatTimeLeft(60'000), QStringLiteral("1 min left"));
    }

    // The Spanish interface takes the singular where a count is one, the plural for every other count.
    void spanishPluralForms_data()
    {
        QTest::addColumn<QByteArray>("context");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        // The source texts are themselves Spanish plurals. When no translation is found, Qt
        // returns the source with the number filled in, so rows like this one pass either way; the
        // rows for one carry the proof, as a missing entry would give "1 libros".
        QTest::newRow("no book") << QByteArray("ExplorePage") << QByteArray("%n libros") << 0 << "0 libros";
        QTest::newRow("one book") << QByteArray("ExplorePage") << QByteArray("%n libros") << 1 << "1 libro";
        // Guards against a rule that looks only at the last digit, as some languages have.
        QTest::newRow("21 books") << QByteArray("ExplorePage") << QByteArray("%n libros") << 21
                                  << "21 libros";
        // The verb changes along with the noun, so the whole sentence needs its own singular form.
        QTest::newRow("one found") << QByteArray("DownloadsPage")
                                   << QByteArray("Se encontraron %n audiolibros") << 1
                                   << "Se encontró 1 audiolibro";
        QTest::newRow("two found") << QByteArray("DownloadsPage")
                                   << QByteArray("Se encontraron %n audiolibros") << 2
                                   << "Se encontraron 2 audiolibros";
        QTest::newRow("one downloaded")
            << QByteArray("DownloadsPage") << QByteArray("%n descargados") << 1 << "1 descargado";
        QTest::newRow("one chapter") << QByteArray("BookLookups") << QByteArray("%n capítulos") << 1
                                     << "1 capítulo";
        QTest::newRow("one file") << QByteArray("LocalLibraryService") << QByteArray("%n archivos") << 1
                                  << "1 archivo";
        QTest::newRow("one second back")
            << QByteArray("FullPlayerControls") << QByteArray("Retroceder %n segundos") << 1
            << "Retroceder 1 segundo";
        QTest::newRow("one minute timer")
            << QByteArray("SleepTimerMenu") << QByteArray("Temporizador de %n minutos") << 1
            << "Temporizador de 1 minuto";
        QTest::newRow("one minute left")
            << QByteArray("Format") << QByteArray("Quedan %n min") << 1 << "Queda 1 min";
        QTest::newRow("45 minutes left")
            << QByteArray("Format") << QByteArray("Quedan %n min") << 45 << "Quedan 45 min";
    }

    void spanishPluralForms()
    {
        QFETCH(QByteArray, context);
        QFETCH(QByteArray, source);
        QFETCH(int, count);
        QFETCH(QString, expected);
        // Not used by name below, but it must be a named variable: a temporary would be destroyed
        // at the end of this statement, before the translation is asked for.
        const InterfaceLanguage spanish(QString::fromLatin1(InterfaceLanguage::spanish));
        QCOMPARE(QCoreApplication::translate(context.constData(), source.constData(), nullptr, count),
                 expected);
    }

    // What the screens write with the C++ helpers, in Spanish, for one and for more.
    void spanishCountsOfTheHelpers()
    {
        const InterfaceLanguage spanish(QString::fromLatin1(InterfaceLanguage::spanish));
        QCOMPARE(formatTimeLeft(60'000), QStringLiteral("Queda 1 min"));
        // The verb follows the first number shown: "Queda" for 1 h 1 min, "Quedan" for 2 h. Zero
        // minutes are left out.
        QCOMPARE(formatTimeLeft(61 * 60'000), QStringLiteral("Queda 1 h 1 min"));
        QCOMPARE(formatTimeLeft(2 * 3'600'000), QStringLiteral("Quedan 2 h"));
        QCOMPARE(formatSpeed(1.25), QStringLiteral("1,25×"));
        // Created while the Spanish object still exists; the newer one decides, and the decimal
        // comma becomes a point.
        const InterfaceLanguage english(QStringLiteral("en"));
        QCOMPARE(formatSpeed(1.25), QStringLiteral("1.25×"));
    }
};

QTEST_MAIN(LanguageTest)
#include "test_qml_language.moc"
