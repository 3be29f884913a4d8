import QtQuick
import QtQuick.Controls
import Quillora

// A sleep timer of a length of one's own, in minutes.
ConfirmDialog {
    id: root
    objectName: "sleepLengthDialog"

    title: "Temporizador de sueño"
    confirmText: "Iniciar"

    onOpened: {
        if (Player.sleepTimerChoice > 0)
            minutes.value = Player.sleepTimerChoice
        minutes.forceActiveFocus()
    }
    onAccepted: Player.setSleepTimer(minutes.value)

    contentItem: Column {
        spacing: 8

        Label {
            text: "Minutos hasta la pausa"
            color: AppTheme.mutedText
        }

        SpinBox {
            id: minutes
            objectName: "sleepLengthMinutes"
            from: 1
            to: 300
            value: 20
            editable: true
            Accessible.name: "Minutos hasta la pausa"
        }
    }
}
