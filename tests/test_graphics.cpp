// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The choice of renderer made before the first window: Qt Quick's software renderer where OpenGL
// could only be drawn by the processor, and the user's own choice left alone.
#include "platform/graphics.h"

#include <QQuickWindow>
#include <QTest>

class GraphicsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        qunsetenv("LIBGL_ALWAYS_SOFTWARE");
        qunsetenv("QT_QUICK_BACKEND");
        qunsetenv("QSG_RHI_BACKEND");
    }

    void chooseRenderer_data()
    {
        QTest::addColumn<QByteArrayList>("environment");
        QTest::addColumn<bool>("software");
        QTest::newRow("software OpenGL asked for") << QByteArrayList{"LIBGL_ALWAYS_SOFTWARE=1"} << true;
        QTest::newRow("the user's Qt Quick backend")
            << QByteArrayList{"LIBGL_ALWAYS_SOFTWARE=1", "QT_QUICK_BACKEND=rhi"} << false;
        QTest::newRow("the user's graphics API")
            << QByteArrayList{"LIBGL_ALWAYS_SOFTWARE=1", "QSG_RHI_BACKEND=opengl"} << false;
    }

    void chooseRenderer()
    {
        QFETCH(QByteArrayList, environment);
        QFETCH(bool, software);
        for (const QByteArray& variable : std::as_const(environment)) {
            const QByteArrayList parts = variable.split('=');
            qputenv(parts.at(0).constData(), parts.at(1));
        }
        QQuickWindow::setSceneGraphBackend(QString());
        QVERIFY(platform::openGLIsSoftware());
        platform::chooseRenderer();
        QCOMPARE(QQuickWindow::sceneGraphBackend() == QLatin1String("software"), software);
    }
};

QTEST_MAIN(GraphicsTest)
#include "test_graphics.moc"
