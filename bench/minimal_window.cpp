// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window start-up is measured against: a minimal Qt Quick Controls window in the app's style
// (Material, dark), linked with nothing but Qt. It prints nothing.
//   minimal_window [WIDTH HEIGHT]    the window's size, 400 x 800 unless given
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const QStringList arguments = app.arguments();
    QQmlApplicationEngine engine;
    engine.setInitialProperties(
        {{QStringLiteral("width"), arguments.value(1, QStringLiteral("400")).toInt()},
         {QStringLiteral("height"), arguments.value(2, QStringLiteral("800")).toInt()}});
    engine.loadData(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
ApplicationWindow {
    visible: true
    Material.theme: Material.Dark
    header: ToolBar { Label { text: "Quillora"; anchors.centerIn: parent } }
    Label { anchors.centerIn: parent; text: "Hola" }
})");
    return engine.rootObjects().isEmpty() ? 1 : app.exec();
}
