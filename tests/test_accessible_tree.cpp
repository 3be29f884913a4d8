// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The app as a screen reader sees it: the real program on an X server of the test's own, with the
// desktop's accessibility bus (at-spi2) on a private session bus, its accessible tree read and its
// controls pressed through AT-SPI, as Orca does, screen after screen.
#include "fixture_server.h"
#include "private_bus.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <optional>

namespace {

// Starts a display, an accessibility bus, a fixture server and the app, then judges the app only
// by what that bus tells. initTestCase() leaves the bus connection in m_a11y and the app's root
// object in m_root; tree() walks from there through collect(), read() and children() into a flat
// list of nodes. Finding, pressing and waiting work on a freshly read tree, because the app
// changes between reads. The tests share one running app, so each data row starts on the screen
// the row before it left, and the order of rows and tests matters.
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
// Bits of AT-SPI's state set.
enum State : int { Checked = 4, Focusable = 11, Selected = 23, Showing = 25 };

// What AT-SPI names an object by: its bus name and object path.
struct Reference {
    // The path means something only together with this name, since each application on the bus has
    // its own objects.
    QString service;
    QString path;
};

// Reads the two-member structure in wire order. The second member is a D-Bus object path, a type
// of its own, so it is read as QDBusObjectPath and not straight into the string.
const QDBusArgument& operator>>(const QDBusArgument& argument, Reference& reference)
{
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> reference.service >> path;
    argument.endStructure();
    reference.path = path.path();
    return argument;
}

// Counterpart of the reader above; registering the type with Qt D-Bus needs both directions.
QDBusArgument& operator<<(QDBusArgument& argument, const Reference& reference)
{
    argument.beginStructure();
    argument << reference.service << QDBusObjectPath(reference.path);
    argument.endStructure();
    return argument;
}

// One shown object of the tree, as a screen reader reads it.
struct Node {
    Reference reference;
    QString name;
    QString role;
    // Bit n stands for state n, joined by read() from the two 32-bit words of the reply.
    quint64 states = 0;
    // Filled in by collect() with the number of direct children, shown or not; read() leaves it at
    // 0.
    qsizetype childCount = 0;
    // The one is widened before the shift, so states from 32 up would work too. Showing, for
    // instance, tests bit 25, which is 0x2000000.
    bool has(State state) const { return states & (quint64(1) << state); }
};

QString describe(const Node& node)
{
    return QStringLiteral("[%1] '%2'").arg(node.role, node.name);
}

} // namespace

Q_DECLARE_METATYPE(Reference)

class AccessibleTreeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateBus> m_session;
    // Temporary folders, so the run neither reads nor changes the user's own settings and starts
    // from the app's defaults.
    QTemporaryDir m_runtime;
    QTemporaryDir m_data;
    QProcess m_display;
    QProcess m_launcher;
    QProcess m_app;
    std::unique_ptr<FixtureServer> m_server;
    // Empty until initTestCase() has learned the bus address; call() and read() must not run
    // before that.
    std::optional<QDBusConnection> m_a11y;
    // Where tree() starts reading; set once the app has shown up in the registry.
    Reference m_root;

    QDBusMessage call(const Reference& at, const QString& interface, const QString& method,
                      const QVariantList& arguments = {})
    {
        // Goes over the accessibility bus, not the private session bus that was used to find it.
        return callAndWait(*m_a11y, at.service, at.path, interface, method, arguments);
    }

    QList<Reference> children(const Reference& at)
    {
        const QDBusMessage reply = call(at, accessibleInterface, QStringLiteral("GetChildren"));
        // An object that vanished gives no children instead of an error, so a tree read during a
        // screen change is merely incomplete.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return qdbus_cast<QList<Reference>>(reply.arguments().constFirst());
    }

    std::optional<Node> read(const Reference& at)
    {
        Node node{at, {}, {}, 0, 0};
        const QDBusMessage states = call(at, accessibleInterface, QStringLiteral("GetState"));
        const QDBusMessage role = call(at, accessibleInterface, QStringLiteral("GetRoleName"));
        if (states.type() != QDBusMessage::ReplyMessage || role.type() != QDBusMessage::ReplyMessage)
            return std::nullopt; // gone while being read
        const QList<uint> words = qdbus_cast<QList<uint>>(states.arguments().constFirst());
        // The low word comes first: bit 0 of word 1 becomes bit 32. Further words are ignored,
        // since shifting a 64-bit value by 64 or more is undefined.
        for (qsizetype i = 0; i < words.size() && i < 2; ++i)
            node.states |= quint64(words.at(i)) << (32 * i);
        node.role = role.arguments().constFirst().toString();
        node.name = readProperty(*m_a11y, at.service, at.path, accessibleInterface, QStringLiteral("Name"))
                        .toString();
        return node;
    }

    // The shown part of the tree below `at`, in reading order.
    void collect(const Reference& at, QList<Node>& nodes, int depth = 0)
    {
        const std::optional<Node> node = read(at);
        // The root and its direct children are kept whatever their state. From depth 2 on, an
        // object that is not showing is left out together with everything below it.
        if (!node || (depth > 1 && !node->has(Showing)))
            return;
        const QList<Reference> below = children(at);
        // Appended before its children, which gives reading order. The count has to be set before
        // the recursion, while this node is still the last one.
        nodes.append(*node);
        nodes.last().childCount = below.size();
        for (const Reference& child : below)
            collect(child, nodes, depth + 1);
    }

    QList<Node> tree()
    {
        QList<Node> nodes;
        collect(m_root, nodes);
        return nodes;
    }

    // Matches the whole name and keeps the order, so the first entry is the first in reading
    // order; callers that need a single object take that one.
    static QList<Node> named(const QList<Node>& nodes, const QString& name)
    {
        QList<Node> found;
        for (const Node& node : nodes)
            if (node.name == name)
                found.append(node);
        return found;
    }

    // Waits until the shown tree holds the page named `page` (a page tab with content, unlike the
    // navigation's tabs), and gives that tree.
    QList<Node> treeWithPage(const QString& page)
    {
        QList<Node> nodes;
        // The page and its navigation tab can share a name and a role, as "Inicio" does, so
        // content tells them apart. When the time runs out the last tree read is returned all the
        // same, and it is up to the caller to check it.
        QTest::qWaitFor(
            [&] {
                nodes = tree();
                for (const Node& node : named(nodes, page))
                    if (node.role == QLatin1String("page tab") && node.childCount > 0)
                        return true;
                return false;
            },
            60000);
        return nodes;
    }

    // Presses the one shown object named `name` through its "Press" action, as a screen reader does.
    bool press(const QString& name)
    {
        // Searches a new tree, since a reference from an earlier one may point to an object that
        // is gone.
        const QList<Node> found = named(tree(), name);
        if (found.isEmpty())
            return false;
        const Reference at = found.constFirst().reference;
        const QDBusMessage actions =
            call(at, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("GetActions"));
        if (actions.type() != QDBusMessage::ReplyMessage)
            return false;
        // The reply is an array of structures of three strings, taken apart by hand because no
        // type is registered for them.
        const QDBusArgument list = actions.arguments().constFirst().value<QDBusArgument>();
        int index = 0;
        list.beginArray();
        while (!list.atEnd()) {
            QString action, description, keys;
            list.beginStructure();
            list >> action >> description >> keys;
            list.endStructure();
            // DoAction takes the position in this list, not the name. If "Press" came second,
            // index would be 1 here.
            if (action == QLatin1String("Press")) {
                const QDBusMessage done =
                    call(at, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"), {index});
                // Both the reply and its boolean have to be good. True means the action was
                // accepted; its effect may show later, which is why callers wait for it.
                return done.type() == QDBusMessage::ReplyMessage && done.arguments().constFirst().toBool();
            }
            ++index;
        }
        return false;
    }

    // Waits until the object named `name` has (or has not) `state`.
    bool waitForState(const QString& name, State state, bool on)
    {
        // An object that is not in the tree counts as not there yet, even when the state is
        // expected to be off, so a screen that is still being built cannot pass by absence.
        return QTest::qWaitFor(
            [&] {
                const QList<Node> found = named(tree(), name);
                return !found.isEmpty() && found.constFirst().has(state) == on;
            },
            60000);
    }

    static void stop(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        // Asks first, so the process can close in order, and kills it only after 10 seconds. The
        // last wait keeps a process from outliving the test.
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
        }
    }

private slots:
    void initTestCase()
    {
        // Qt D-Bus has to know a custom type before it can marshal it, and the list is a type
        // apart from its element.
        qDBusRegisterMetaType<Reference>();
        qDBusRegisterMetaType<QList<Reference>>();
        const QString launcher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        // A missing tool says nothing about the app, so the tests are skipped rather than failed.
        if (!QFileInfo(launcher).isExecutable() || xvfb.isEmpty())
            QSKIP("The accessibility bus cannot start here: at-spi2-core (at-spi-bus-launcher) or Xvfb is "
                  "not installed (scripts/setup.sh installs both).");

        m_session = std::make_unique<PrivateBus>();
        QVERIFY2(!m_session->address().isEmpty(), "no private session bus");
        // One environment that grows along the way: each process gets it as it stands when that
        // process starts. A variable therefore has to be inserted before setProcessEnvironment()
        // of the process that needs it.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_LOGGING_RULES"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_session->address());
        // The accessibility bus's socket goes under the runtime folder: one of the test's own.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());

        // An X server of the test's own: Qt's bridge to AT-SPI comes with its X11 platform.
        m_display.setProcessEnvironment(environment);
        // With -displayfd the server picks a free display number itself and writes it to
        // descriptor 1, its standard output, once it is ready. Test runs side by side do not fight
        // over a fixed number.
        m_display.start(xvfb, {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        QString display;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         // Output may come in pieces, so it is gathered until the newline shows
                         // that the number is complete: "99" and a newline become ":99" below.
                         display += QString::fromLatin1(m_display.readAllStandardOutput());
                         return display.contains(QLatin1Char('\n'));
                     },
                     60000),
                 "Xvfb did not start");
        environment.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + display.trimmed());

        m_launcher.setProcessEnvironment(environment);
        m_launcher.start(launcher, {"--launch-immediately"});
        QDBusConnection session = m_session->connect(QStringLiteral("a11y-session"));
        // The process being started is not enough: GetAddress can be answered only once the name
        // is on the bus.
        const bool launched = QTest::qWaitFor(
            [&] { return session.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")).value(); },
            60000);
        if (!launched)
            QSKIP("The accessibility bus cannot start: at-spi-bus-launcher did not register org.a11y.Bus.");
        // The accessibility bus is separate from the session bus, which only tells its address.
        const QDBusMessage address =
            callAndWait(session, QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        if (address.type() != QDBusMessage::ReplyMessage || address.arguments().isEmpty())
            QSKIP("The accessibility bus cannot start: org.a11y.Bus gave no address.");
        m_a11y = QDBusConnection::connectToBus(address.arguments().constFirst().toString(),
                                               QStringLiteral("a11y"));
        QVERIFY2(m_a11y->isConnected(), "cannot connect to the accessibility bus");

        // Has to run before the app starts, because its address is handed over in the environment
        // below, for both catalogue services.
        m_server = std::make_unique<FixtureServer>();
        QVERIFY(m_server->start());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Draws without a GPU, which the virtual display may not offer.
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        // Qt otherwise turns its bridge on only when an assistive technology announces itself, and
        // here none does.
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QUILLORA_AUDIO_OUTPUT"), QStringLiteral("null"));
        environment.insert(QStringLiteral("QUILLORA_DATA_DIR"), m_data.path());
        environment.insert(QStringLiteral("QUILLORA_LIBRIVOX_URL"), m_server->baseUrl().toString());
        environment.insert(QStringLiteral("QUILLORA_ARCHIVE_URL"), m_server->baseUrl().toString());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_data.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_data.filePath(QStringLiteral("cache")));
        m_app.setProcessEnvironment(environment);
        m_app.start(QStringLiteral(QUILLORA_APP), QStringList{});

        // The app, among the registry's applications, once its window is in the tree.
        const Reference registry{QStringLiteral("org.a11y.atspi.Registry"),
                                 QStringLiteral("/org/a11y/atspi/accessible/root")};
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         // The registry may list other applications, so the name decides. The app
                         // can be listed before it has a window, hence the demand for a child.
                         for (const Reference& application : children(registry)) {
                             // Set before the check, so when the wait succeeds it holds the
                             // application that matched.
                             m_root = application;
                             const std::optional<Node> node = read(application);
                             if (node && node->name == QLatin1String("Quillora") &&
                                 !children(application).isEmpty())
                                 return true;
                         }
                         return false;
                     },
                     60000),
                 "the app did not appear on the accessibility bus");
    }

    void cleanupTestCase()
    {
        // The reverse of the starting order: the app can still reach its display and its buses
        // while it quits, and the fixture server goes last, so it is there for late requests.
        stop(m_app);
        stop(m_launcher);
        stop(m_display);
        m_server.reset();
    }

    // Each screen, reached by pressing what a screen reader user presses, read for the names, roles
    // and states of its controls; on every one, nothing focusable is unnamed and nothing is read
    // twice where the screen shows a list twice.
    void everyScreenReadsItsRolesAndStates_data()
    {
        // Empty for the screen the app starts on. A name with a comma is a book, which the test
        // looks for on home.
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<QString>("page");
        // Each expectation: "name|role" and optionally "|checked", "|unchecked", "|selected",
        // "|unselected".
        QTest::addColumn<QStringList>("expected");
        // Names that must not be read at all, such as a row's label next to the control that
        // already carries it.
        QTest::addColumn<QStringList>("absent");

        // Has to be the first row, since it presses nothing and expects the app as it started.
        QTest::newRow("home") << QString() << "Inicio"
                              << QStringList{"Secciones|page tab list",
                                             "Inicio|page tab|selected",
                                             "Explorar|page tab|unselected",
                                             "Descargas|page tab|unselected",
                                             "Ajustes|page tab|unselected",
                                             "Populares en español|heading",
                                             "Marianela, Benito Pérez Galdós|push button"}
                              << QStringList{};
        QTest::newRow("explore") << "Explorar"
                                 << "Explorar"
                                 << QStringList{"Explorar|page tab|selected",
                                                "Inicio|page tab|unselected",
                                                "Buscar audiolibros|text",
                                                "Solo español|check box|checked",
                                                "Categorías|list",
                                                "Todos|check box|checked",
                                                "Ficción|check box|unchecked",
                                                "Infantil|check box|unchecked"}
                                 << QStringList{};
        QTest::newRow("downloads") << "Descargas"
                                   << "Descargas"
                                   << QStringList{"Descargas|page tab|selected",
                                                  "Buscar en el dispositivo|push button"}
                                   << QStringList{};
        // One stop per settings row: the control, named by its row.
        QTest::newRow("settings") << "Ajustes"
                                  << "Ajustes"
                                  << QStringList{"Ajustes|page tab|selected",
                                                 "Volumen de reproducción|slider",
                                                 "Amplificar audio|check box|unchecked",
                                                 "Retroceder al reanudar|check box|checked",
                                                 "Saltar silencios|check box|unchecked",
                                                 "Saltar hacia atrás: 15 segundos|combo box",
                                                 "Seguir escuchando al cerrar la ventana|check box|checked"}
                                  << QStringList{"Saltar hacia atrás"};
        // The button's name holds title and author, while the page it opens is named by the title
        // alone.
        QTest::newRow("book") << "Marianela, Benito Pérez Galdós"
                              << "Marianela"
                              << QStringList{"Volver|push button", "Añadir a favoritos|push button",
                                             "Reproducir Marianela|push button", "Capítulos|heading"}
                              << QStringList{};
        // Presses a button of the book page, so it relies on the row before having left that page
        // open.
        QTest::newRow("player") << "Reproducir Marianela"
                                << "Reproductor"
                                << QStringList{"Volver|push button", "Temporizador de apagado|push button",
                                               "Posición en el capítulo|slider",
                                               "Retroceder 15 segundos|push button",
                                               "Avanzar 15 segundos|push button"}
                                << QStringList{};
    }

    void everyScreenReadsItsRolesAndStates()
    {
        QFETCH(QString, pressed);
        QFETCH(QString, page);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        if (!pressed.isEmpty()) {
            // A book is opened from home.
            if (!pressed.contains(QLatin1Char(','))) {
                QVERIFY2(press(pressed), qPrintable(pressed));
            } else {
                // The rows before this one end on another tab, so home comes first. Its books may
                // take a while to appear, and press() does not wait by itself.
                QVERIFY(press(QStringLiteral("Inicio")));
                QVERIFY(QTest::qWaitFor([&] { return !named(tree(), pressed).isEmpty(); }, 60000));
                QVERIFY2(press(pressed), qPrintable(pressed));
            }
        }
        // Read again until every expected control is there: a loaded machine builds a screen's rows later.
        QList<Node> nodes;
        // The page can be there before its rows are, so the whole tree is read again until every
        // name is found. The last tree stays in nodes, and the checks below work on that single
        // snapshot.
        const auto allRead = [&] {
            nodes = treeWithPage(page);
            return std::all_of(expected.cbegin(), expected.cend(), [&](const QString& expectation) {
                return !named(nodes, expectation.section(QLatin1Char('|'), 0, 0)).isEmpty();
            });
        };
        // Not a failure yet: the checks below then name the missing control and print everything
        // that was read.
        if (!QTest::qWaitFor(allRead, 60000))
            qWarning("not every expected control was read within 60 s");
        QStringList read;
        for (const Node& node : nodes)
            read << describe(node);
        const QString shown = read.join(QLatin1Char('\n'));

        for (const QString& expectation : expected) {
            const QStringList parts = expectation.split(QLatin1Char('|'));
            const QList<Node> found = named(nodes, parts.at(0));
            QVERIFY2(!found.isEmpty(), qPrintable(expectation + QStringLiteral(" not read in\n") + shown));
            // Where a name occurs more than once, the first in reading order is judged, which
            // matters for a navigation tab and its page.
            const Node& node = found.constFirst();
            QVERIFY2(node.role == parts.at(1),
                     qPrintable(expectation + QStringLiteral(" read as ") + describe(node)));
            // Empty for an expectation without a third part, such as "Categorías|list", and then
            // neither state is checked.
            const QString state = parts.value(2);
            // Both sides are booleans: for "unchecked" the right one is false, so the node passes
            // only when the state bit is clear.
            if (state == QLatin1String("checked") || state == QLatin1String("unchecked"))
                QVERIFY2(node.has(Checked) == (state == QLatin1String("checked")), qPrintable(expectation));
            if (state == QLatin1String("selected") || state == QLatin1String("unselected"))
                QVERIFY2(node.has(Selected) == (state == QLatin1String("selected")), qPrintable(expectation));
        }
        // The whole name is compared, so "Saltar hacia atrás: 15 segundos" does not count as
        // "Saltar hacia atrás".
        for (const QString& name : absent)
            QVERIFY2(named(nodes, name).isEmpty(),
                     qPrintable(name + QStringLiteral(" read apart from its control")));

        // Nothing focusable without a name, and no name read twice for one list item or control (the
        // tablet book page draws its chapters twice; the rows on home may hold one book twice).
        QStringList controls;
        for (const Node& node : nodes) {
            // A control that can take the focus but has no name would be announced by its role
            // alone. A name of nothing but spaces counts as none.
            if (node.has(Focusable))
                QVERIFY2(!node.name.trimmed().isEmpty(),
                         qPrintable(QStringLiteral("unnamed focusable ") + describe(node) +
                                    QStringLiteral(" in\n") + shown));
            // Only these roles have to be unique. Buttons and headings are left out, so one of
            // them may be read twice.
            if (node.role == QLatin1String("list item") || node.role == QLatin1String("check box") ||
                node.role == QLatin1String("slider"))
                controls << describe(node);
        }
        // The role is part of the text compared, so a slider and a check box with the same name do
        // not clash.
        for (const QString& control : controls)
            QVERIFY2(controls.count(control) == 1,
                     qPrintable(control + QStringLiteral(" read more than once")));
    }

    // A chip and a switch pressed through the screen reader change, and say that they changed.
    void pressedControlsTellTheirNewState()
    {
        // Back from the pages opened above the shell.
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The comma expression presses the button, drops the result and yields false, so
                // the tree is read again before the next press. Since the player lies above the
                // book, this may take several rounds. The section list is looked for first, so
                // nothing is pressed once the shell shows.
                return !named(tree(), QStringLiteral("Secciones")).isEmpty() ||
                       (press(QStringLiteral("Volver")), false);
            },
            60000));
        QVERIFY(press(QStringLiteral("Explorar")));
        // Called only for its wait; the tree it returns is not needed.
        treeWithPage(QStringLiteral("Explorar"));
        QVERIFY(press(QStringLiteral("Ficción")));
        QVERIFY(waitForState(QStringLiteral("Ficción"), Checked, true));
        // Choosing one category also has to clear the chip that was checked before, and the bus
        // has to tell both changes.
        QVERIFY(waitForState(QStringLiteral("Todos"), Checked, false));

        QVERIFY(press(QStringLiteral("Ajustes")));
        treeWithPage(QStringLiteral("Ajustes"));
        QVERIFY(press(QStringLiteral("Amplificar audio")));
        // The switch starts unchecked, as the settings row expects, so one press has to turn it
        // on. The wait allows for the change reaching the bus after the press has been answered.
        QVERIFY(waitForState(QStringLiteral("Amplificar audio"), Checked, true));
    }
};

QTEST_MAIN(AccessibleTreeTest)
#include "test_accessible_tree.moc"
