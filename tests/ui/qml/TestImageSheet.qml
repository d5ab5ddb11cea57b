import QtQuick 2.15
import QtQuick.Window 2.15

// The 28 images at their design size and at twice it, to be looked at side by side.
Window {
    property real uiScale: 1
    function _D(size) {
        return Math.floor(size * uiScale)
    }

    width: 1280
    height: 1000
    visible: true
    color: "white"

    Grid {
        x: 20
        y: 20
        columns: 6
        spacing: 16

        Repeater {
            model: ["StbIcon", "ControllerIcon", "lightIcon", "TouchIcon", "EffecterIcon", "SerialIcon",
                    "StbIcon_8T", "StbIcon_6T", "stbSignal", "lock", "add", "addSong",
                    "back", "close", "clear", "delete", "copyItem", "checkIcon",
                    "search", "searchStb", "language", "drop", "ellipsis", "more",
                    "collapse", "Replay", "musicMute", "SwitchSong"]

            Column {
                id: cell
                readonly property string name: modelData
                width: 190
                spacing: 6

                // The PNG is rendered at 4480/1080 of the design size.
                Image {
                    id: probe
                    visible: false
                    source: "/images/" + cell.name + ".png"
                }

                Row {
                    spacing: 14
                    height: 120
                    Repeater {
                        model: [1, 2]
                        Rectangle {
                            readonly property real factor: modelData
                            anchors.verticalCenter: parent.verticalCenter
                            width: image.width + 8
                            height: image.height + 8
                            color: index === 0 ? "white" : "#f3f5f8"
                            border.color: "#e6e9ee"
                            Image {
                                id: image
                                anchors.centerIn: parent
                                width: Math.round(probe.implicitWidth * 1080 / 4480) * parent.factor
                                height: Math.round(probe.implicitHeight * 1080 / 4480) * parent.factor
                                sourceSize.width: width
                                sourceSize.height: height
                                source: "/images/" + cell.name + ".png"
                            }
                        }
                    }
                }
                Text {
                    font.pixelSize: 13
                    color: "#555555"
                    text: cell.name
                }
            }
        }
    }
}
