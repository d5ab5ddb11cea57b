import QtQuick 2.15

// Transient message: fades in on show(), stays two seconds (a new show() starts the two
// seconds again), fades out on hide(), at the end of the time or when clicked.
Rectangle {
    id: root

    property string text: ""
    property int fadeInDelay: 100
    property int fadeOutDelay: 400

    function show() {
        state = "show"
        timer.restart()
    }

    function hide() {
        timer.stop()
        state = "hide"
    }

    width: label.implicitWidth + label.implicitHeight + _D(10)
    height: 2 * label.implicitHeight
    radius: height / 8
    color: "#505050"
    state: "hide"
    opacity: 0
    visible: false

    Text {
        id: label
        anchors.centerIn: parent
        font.pixelSize: _D(20)
        color: "white"
        text: root.text
    }

    Timer {
        id: timer
        interval: 2000
        onTriggered: root.hide()
    }

    MouseArea {
        anchors.fill: parent
        onClicked: root.hide()
    }

    states: [
        State { name: "show"; PropertyChanges { target: root; opacity: 1; visible: true } },
        State { name: "hide"; PropertyChanges { target: root; opacity: 0; visible: false } }
    ]
    transitions: [
        Transition {
            to: "show"
            SequentialAnimation {
                PropertyAction { property: "visible" }
                NumberAnimation { property: "opacity"; duration: root.fadeInDelay }
            }
        },
        Transition {
            to: "hide"
            SequentialAnimation {
                NumberAnimation { property: "opacity"; duration: root.fadeOutDelay }
                PropertyAction { property: "visible" }
            }
        }
    ]

    Accessible.role: Accessible.ToolTip
    Accessible.name: text
    Accessible.onPressAction: root.hide()
}
