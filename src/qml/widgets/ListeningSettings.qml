import QtQuick
import QtQuick.Controls
import Quillora

// The listening settings: the speed new books start at, going back a little when playing again after
// a pause, and how far the skip buttons, keys and media controls jump.
Column {
    id: root
    objectName: "listeningSettings"

    Text {
        objectName: "listeningHeading"
        text: "Escucha"
        color: AppTheme.mainText
        font.pixelSize: 18
        font.weight: Font.DemiBold
        bottomPadding: 8
    }

    ListTile {
        objectName: "defaultSpeedRow"
        width: parent.width
        title: "Velocidad inicial: " + Player.speedLabel(Settings.defaultSpeed)
        leading: Component {
            AppIcon {
                icon: "speed"
                color: AppTheme.accent
            }
        }
        below: Component {
            Slider {
                objectName: "defaultSpeedSlider"
                from: 0.5
                to: 3.0
                stepSize: 0.05
                snapMode: Slider.SnapAlways
                leftPadding: 0
                rightPadding: 0
                value: Settings.defaultSpeed
                Accessible.name: "Velocidad inicial: " + Player.speedLabel(Settings.defaultSpeed)
                onMoved: Settings.defaultSpeed = value
            }
        }
    }

    ListTile {
        objectName: "rewindRow"
        width: parent.width
        title: "Retroceder al reanudar"
        subtitle: "Al seguir tras una pausa, vuelve unos segundos atrás; más cuanto más larga fue"
        interactive: true
        onTapped: Settings.rewindOnResume = !Settings.rewindOnResume
        leading: Component {
            AppIcon {
                icon: "replay"
                color: AppTheme.accent
            }
        }
        trailing: Component {
            Switch {
                objectName: "rewindSwitch"
                checked: Settings.rewindOnResume
                Accessible.name: "Retroceder al reanudar"
                onToggled: Settings.rewindOnResume = checked
            }
        }
    }

    SkipAmountRow {
        objectName: "skipBackRow"
        width: parent.width
        title: "Saltar hacia atrás"
        icon: "replay"
        seconds: Settings.skipBackSeconds
        onChosen: seconds => Settings.skipBackSeconds = seconds
    }

    SkipAmountRow {
        objectName: "skipForwardRow"
        width: parent.width
        title: "Saltar hacia adelante"
        icon: "forward"
        seconds: Settings.skipForwardSeconds
        onChosen: seconds => Settings.skipForwardSeconds = seconds
    }
}
