import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quillora

// The fourth destination: the playback volume and the volume boost, each stored through the
// settings and handed on to the playback service at once, the listening settings, then a short
// about section. Until the
// stored settings are read it shows the defaults.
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
    function percentText(volume) {
        return Math.round(volume * 100) + "%"
    }

    // Gives the playback service the volume that results from the settings now stored.
    function _applyToPlayback() {
        Player.setVolume(Settings.state.effectiveVolume)
    }

    function _changeVolume(volume) {
        // The slider's steps are 0.05; keep the stored value free of binary noise (0.75, not 0.7500001).
        const stepped = Math.round(volume * 20) / 20
        Settings.setVolume(stepped)
        page._applyToPlayback()
    }

    function _changeBoost(on) {
        Settings.setVolumeBoost(on)
        page._applyToPlayback()
    }

    Flickable {
        id: scroller
        objectName: "settingsList"
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight + 32
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: content
            x: 16
            y: 16
            width: scroller.width - 32

            Text {
                objectName: "audioHeading"
                text: "Audio"
                color: AppTheme.mainText
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }

            Item {
                width: 1
                height: 8
            }

            ListTile {
                objectName: "volumeRow"
                width: parent.width
                title: "Volumen de reproducción"
                leading: Component {
                    AppIcon {
                        icon: "volume_up"
                        color: AppTheme.accent
                    }
                }
                below: Component {
                    Item {
                        implicitHeight: volumeSlider.implicitHeight

                        Slider {
                            id: volumeSlider
                            objectName: "volumeSlider"
                            width: parent.width
                            from: 0.5
                            to: 1.0
                            stepSize: 0.05
                            snapMode: Slider.SnapAlways
                            leftPadding: 0
                            rightPadding: 0
                            value: Settings.state.volume
                            onMoved: page._changeVolume(value)

                            // The style's thumb, taken once the slider is complete: reading `handle`
                            // from a binding before then builds it mid-binding.
                            property Item thumb: null
                            Component.onCompleted: thumb = handle

                            background: Rectangle {
                                x: volumeSlider.leftPadding
                                y: volumeSlider.topPadding + (volumeSlider.availableHeight - height) / 2
                                implicitWidth: 200
                                implicitHeight: 4
                                width: volumeSlider.availableWidth
                                height: 4
                                radius: 2
                                color: AppTheme.raisedSurface

                                Rectangle {
                                    width: volumeSlider.visualPosition * parent.width
                                    height: parent.height
                                    radius: 2
                                    color: AppTheme.accent
                                }
                            }
                        }

                        // The value indicator above the thumb while it is held.
                        Rectangle {
                            objectName: "volumeIndicator"
                            visible: volumeSlider.pressed && volumeSlider.thumb !== null
                            x: volumeSlider.thumb ? volumeSlider.thumb.x + (volumeSlider.thumb.width - width) / 2 : 0
                            y: volumeSlider.thumb ? volumeSlider.thumb.y - height - 4 : 0
                            z: 1
                            width: Math.max(40, volumeLabel.implicitWidth + 16)
                            height: 28
                            radius: 14
                            color: AppTheme.accent

                            Text {
                                id: volumeLabel
                                objectName: "volumeLabel"
                                anchors.centerIn: parent
                                text: page.percentText(volumeSlider.value)
                                color: AppTheme.textOnAccent
                                font.pixelSize: 14
                            }
                        }
                    }
                }
            }

            ListTile {
                objectName: "boostRow"
                width: parent.width
                title: "Amplificar audio"
                subtitle: "Aumenta el volumen máximo de la app (ideal si se escucha bajo)"
                interactive: true
                onTapped: page._changeBoost(!Settings.state.volumeBoost)
                leading: Component {
                    AppIcon {
                        icon: "hearing"
                        color: AppTheme.accent
                    }
                }
                trailing: Component {
                    Switch {
                        id: boostSwitch
                        objectName: "boostSwitch"
                        checked: Settings.state.volumeBoost
                        onToggled: page._changeBoost(checked)

                        // A track with a thumb that grows when on, drawn without shadows.
                        indicator: Rectangle {
                            implicitWidth: 52
                            implicitHeight: 32
                            x: boostSwitch.leftPadding
                            y: (boostSwitch.height - height) / 2
                            radius: 16
                            color: boostSwitch.checked ? AppTheme.accent : AppTheme.raisedSurface
                            border.width: boostSwitch.checked ? 0 : 2
                            border.color: AppTheme.mutedText

                            Rectangle {
                                readonly property real size: boostSwitch.checked ? 24 : 16
                                width: size
                                height: size
                                radius: size / 2
                                x: boostSwitch.checked ? parent.width - width - 4 : 8
                                anchors.verticalCenter: parent.verticalCenter
                                color: boostSwitch.checked ? AppTheme.textOnAccent : AppTheme.mutedText

                                Behavior on x {
                                    NumberAnimation {
                                        duration: 120
                                    }
                                }
                            }
                        }
                    }
                }
            }

            Item {
                width: parent.width
                height: 32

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

            Item {
                width: parent.width
                height: 32

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: 1
                    color: AppTheme.divider
                }
            }

            Text {
                objectName: "aboutHeading"
                text: "Acerca de"
                color: AppTheme.mainText
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }

            Item {
                width: 1
                height: 8
            }

            ListTile {
                objectName: "aboutRow"
                width: parent.width
                title: "Quillora"
                subtitle: "v" + Qt.application.version + " — Audiolibros gratuitos de dominio público"
                leading: Component {
                    AppIcon {
                        icon: "info_outline"
                        color: AppTheme.mutedText
                    }
                }
            }
        }
    }
}
