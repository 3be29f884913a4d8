// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quillora

// The fourth destination: the playback volume and the volume boost, each stored through the
// settings and handed on to the playback service at once, the listening settings and what closing
// the window does, then a short about section. Until the stored settings are read it shows the
// defaults.
Page {
    id: page
    objectName: "settingsPage"

    background: Rectangle {
        color: AppTheme.pageBackground
    }

    header: AppToolBar {
        title: "Ajustes"
    }

    // The percent text of a volume, as the slider's value indicator shows it.
    function percentText(volume: real): string {
        return Math.round(volume * 100) + "%";
    }

    // Gives the playback service the volume that results from the settings now stored.
    function applyToPlayback() {
        Player.setVolume(Settings.state.effectiveVolume);
    }

    function changeVolume(volume: real) {
        // The slider's steps are 0.05; keep the stored value free of binary noise (0.75, not 0.7500001).
        const stepped = Math.round(volume * 20) / 20;
        Settings.setVolume(stepped);
        page.applyToPlayback();
    }

    function changeBoost(on: bool) {
        Settings.setVolumeBoost(on);
        page.applyToPlayback();
    }

    Flickable {
        id: scroller
        objectName: "settingsList"
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight + 2 * AppTheme.margin
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: content
            x: AppTheme.margin
            y: AppTheme.margin
            width: scroller.width - 2 * AppTheme.margin

            Text {
                objectName: "audioHeading"
                bottomPadding: AppTheme.gap
                text: "Audio"
                color: AppTheme.mainText
                font.pixelSize: AppTheme.titleSize
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            ListTile {
                objectName: "volumeRow"
                width: parent.width
                title: "Volumen de reproducción"
                leading: AppIcon {
                    icon: "volume_up"
                    color: AppTheme.accent
                }
                below: Item {
                    width: parent.width
                    implicitHeight: volumeSlider.implicitHeight

                    AppSlider {
                        id: volumeSlider
                        objectName: "volumeSlider"
                        width: parent.width
                        from: 0.5
                        to: 1.0
                        stepSize: 0.05
                        snapMode: Slider.SnapAlways
                        value: Settings.state.volume
                        Accessible.name: "Volumen de reproducción"
                        onMoved: page.changeVolume(value)
                    }

                    // The value beside the thumb while it is held, on the side with more room, so
                    // that it covers only the track.
                    Rectangle {
                        objectName: "volumeIndicator"
                        readonly property Item thumb: volumeSlider.handle

                        visible: volumeSlider.pressed
                        x: volumeSlider.visualPosition > 0.5 ? thumb.x - width - AppTheme.gap : thumb.x + thumb.width + AppTheme.gap
                        y: thumb.y + (thumb.height - height) / 2
                        z: 1
                        width: Math.max(40, volumeLabel.implicitWidth + AppTheme.margin)
                        height: 28
                        radius: height / 2
                        color: AppTheme.accent

                        Text {
                            id: volumeLabel
                            objectName: "volumeLabel"
                            anchors.centerIn: parent
                            text: page.percentText(volumeSlider.value)
                            color: AppTheme.textOnAccent
                            font.pixelSize: AppTheme.bodyTextSize
                        }
                    }
                }
            }

            SwitchRow {
                objectName: "boostRow"
                width: parent.width
                title: "Amplificar audio"
                subtitle: "Aumenta el volumen máximo de la app (ideal si se escucha bajo)"
                iconName: "hearing"
                switchName: "boostSwitch"
                checked: Settings.state.volumeBoost
                onSwitched: on => page.changeBoost(on)
            }

            Item {
                width: parent.width
                height: AppTheme.sectionGap

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: 1
                    color: AppTheme.divider
                }
            }

            ListeningSettings {
                width: parent.width
            }

            SwitchRow {
                objectName: "keepPlayingRow"
                width: parent.width
                title: "Seguir escuchando al cerrar la ventana"
                subtitle: "Quillora sigue en la bandeja del sistema mientras suena un libro"
                iconName: "headphones"
                switchName: "keepPlayingSwitch"
                checked: Settings.keepPlayingOnClose
                onSwitched: on => Settings.keepPlayingOnClose = on
            }

            Item {
                width: parent.width
                height: AppTheme.sectionGap

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: 1
                    color: AppTheme.divider
                }
            }

            Text {
                objectName: "aboutHeading"
                bottomPadding: AppTheme.gap
                text: "Acerca de"
                color: AppTheme.mainText
                font.pixelSize: AppTheme.titleSize
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            ListTile {
                objectName: "aboutRow"
                width: parent.width
                title: "Quillora"
                subtitle: "v" + Qt.application.version + " — Audiolibros gratuitos de dominio público"
                leading: AppIcon {
                    icon: "info_outline"
                    color: AppTheme.mutedText
                }
            }
        }
    }
}
