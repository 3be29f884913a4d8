import QtQuick
import QtQuick.Controls
import Quillora

// One skip amount of the settings, chosen among the amounts offered.
ListTile {
    id: root

    required property string icon
    required property int seconds

    signal chosen(int seconds)

    leading: Component {
        AppIcon {
            icon: root.icon
            color: AppTheme.accent
        }
    }
    trailing: Component {
        ComboBox {
            objectName: root.objectName + "Choice"
            model: Settings.skipChoices
            currentIndex: Settings.skipChoices.indexOf(root.seconds)
            displayText: root.seconds + " s"
            Accessible.name: root.title + ": " + root.seconds + " segundos"
            delegate: ItemDelegate {
                required property int modelData
                width: ListView.view.width
                text: modelData + " s"
            }
            onActivated: index => root.chosen(Settings.skipChoices[index])
        }
    }
}
