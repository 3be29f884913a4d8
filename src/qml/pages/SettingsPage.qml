// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quillora

// The fourth destination: the playback volume and the volume boost, each stored through the
// settings and handed on to the playback service at once, the listening settings, what closing the
// window does and the interface's language, then a short about section. Until the stored settings
// are read it shows the defaults.
Page {
    id: page
    objectName: "settingsPage"
    // The page's name for screen readers.
    title: qsTr("Ajustes")

    background: Rectangle {
        color: AppTheme.pageBackground
    }

    header: AppToolBar {
        title: qsTr("Ajustes")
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

    FocusInView {
        flickable: scroller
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
        ScrollBar.vertical: ScrollBar {
            Accessible.name: qsTr("Ajustes")
        }

        Column {
            id: content
            x: AppTheme.margin
            y: AppTheme.margin
            width: scroller.width - 2 * AppTheme.margin

            Text {
                objectName: "audioHeading"
                bottomPadding: AppTheme.gap
                text: qsTr("Audio")
                color: AppTheme.mainText
                font.pixelSize: AppTheme.titleSize
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            ListTile {
                objectName: "volumeRow"
                width: parent.width
                title: qsTr("Volumen de reproducción")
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
                        Accessible.name: qsTr("Volumen de reproducción")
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
                title: qsTr("Amplificar audio")
                subtitle: qsTr("Aumenta el volumen máximo de la app (ideal si se escucha bajo)")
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
                titleLines: 2
                title: qsTr("Seguir escuchando al cerrar la ventana")
                subtitle: qsTr("Quillora sigue en la bandeja del sistema mientras suena un libro")
                iconName: "headphones"
                switchName: "keepPlayingSwitch"
                checked: Settings.keepPlayingOnClose
                onSwitched: on => Settings.keepPlayingOnClose = on
            }

            // Each language named in itself, so that a reader of either finds their own.
            ListTile {
                objectName: "languageRow"
                width: parent.width
                title: qsTr("Idioma de la interfaz")
                subtitle: qsTr("Se aplica al volver a abrir Quillora")
                titleLines: 2
                leading: AppIcon {
                    icon: "language"
                    color: AppTheme.accent
                }
                trailing: AppComboBox {
                    objectName: "languageChoice"
                    readonly property var codes: ["es", "en"]
                    model: ["Español", "English"]
                    currentIndex: Math.max(0, codes.indexOf(Settings.interfaceLanguage))
                    Accessible.name: qsTr("Idioma de la interfaz")
                    onActivated: index => Settings.interfaceLanguage = codes[index]
                }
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
                text: qsTr("Acerca de")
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
                subtitle: qsTr("v%1 — Audiolibros gratuitos de dominio público").arg(Qt.application.version)
                leading: AppIcon {
                    icon: "info_outline"
                    color: AppTheme.mutedText
                }
            }
        }
    }
}
