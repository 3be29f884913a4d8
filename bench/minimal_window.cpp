// The window start-up is measured against: a minimal Qt Quick Controls window in the app's style
// (Material, dark), linked with nothing but Qt. It prints nothing.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
ApplicationWindow {
    width: 400; height: 800; visible: true
    Material.theme: Material.Dark
    header: ToolBar { Label { text: "Quillora"; anchors.centerIn: parent } }
    Label { anchors.centerIn: parent; text: "Hola" }
})");
    return engine.rootObjects().isEmpty() ? 1 : app.exec();
}
