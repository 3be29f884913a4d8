// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Tooltips of the player's buttons, with hover feedback on as on a desktop with a mouse.
#include "generated_audio.h"
#include "qml_test_app.h"
#include "records/audiobook.h"
#include "services/sync_wait.h"
#include "test_http_server.h"

#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(QuilloraPlugin)

class TooltipTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Offscreen there is no pointer, so controls take no hover unless told; read when the first
        // control is made.
        qputenv("QT_QUICK_CONTROLS_HOVER_ENABLED", "1");
    }

    // A button's tooltip shows while the pointer rests on it, and goes once the menu the button
    // opens is up, so that it never covers the menu's first entries.
    void noTooltipOverAnOpenMenu_data()
    {
        QTest::addColumn<bool>("onPlayer");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("entry");
        QTest::newRow("player, sleep timer") << true << "sleepTimerButton"
                                             << "Temporizador de apagado"
                                             << "sleepOption0";
        QTest::newRow("book page, listening options") << false << "listeningMenuButton"
                                                      << "Más opciones de escucha"
                                                      << "markFinished";
    }

    void noTooltipOverAnOpenMenu()
    {
        QFETCH(bool, onPlayer);
        QFETCH(QString, button);
        QFETCH(QString, tip);
        QFETCH(QString, entry);
        TestHttpServer server;
        QmlTestApp app(server.baseUrl());
        QVERIFY2(app.load(QSize(1280, 800)), qPrintable(app.errorText()));
        Audiobook fields;
        fields.id = QStringLiteral("9");
        fields.title = QStringLiteral("Marianela");
        const AudiobookPtr record = makeAudiobook(fields);
        syncWait(app.app().player().playBook(record, toneChapters(app.rootDir(), {30})),
                 std::chrono::seconds(20));
        if (onPlayer)
            QMetaObject::invokeMethod(app.navigation(), "openPlayer");
        else
            app.openBook(Book(record));
        QTRY_VERIFY_WITH_TIMEOUT(!app.find("navigation")->property("busy").toBool() && app.find(button, true),
                                 30000);
        QQuickItem* target = app.find(button, true);
        // Whether the button's tooltip is up, with its text.
        const auto tipShown = [&] {
            QQmlExpression shown(qmlContext(target), target,
                                 QStringLiteral("ToolTip.visible ? ToolTip.text : \"\""));
            return shown.evaluate().toString() == tip;
        };
        app.waitForFrame();
        const QPoint centre =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseMove(app.window(), centre);
        QTRY_VERIFY_WITH_TIMEOUT(tipShown(), 30000);
        QTest::mouseClick(app.window(), Qt::LeftButton, {}, centre);
        QTRY_VERIFY_WITH_TIMEOUT(QmlTestApp::isShown(app.find(entry)), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!tipShown(), 30000);
        // Still over the button: it is the open menu that keeps the tooltip away.
        QVERIFY(target->property("hovered").toBool());
    }
};

QTEST_MAIN(TooltipTest)
#include "test_qml_tooltips.moc"
