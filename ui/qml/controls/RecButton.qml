import QtQuick 2.15

// Button with a rounded background and a centred text. It shrinks a little while pressed;
// after a press further presses are ignored until clickInterval ms have passed, so a quick
// second tap does not send a command twice.
Item {
    id: root

    property alias color: background.color
    property alias radius: background.radius
    property alias border: background.border
    property string text: ""
    property int textSize: _D(20)
    property real textWidth: width
    property real textHeight: height
    property bool textBold: false
    property string textFamily: ""
    property real textX: (width - textWidth) / 2
    property real textY: (height - textHeight) / 2
    property color textColor: "black"
    property bool clickEnabled: true
    property int clickInterval: 0

    signal clicked()
    signal pressed()
    signal released()

    // True from an accepted press until clickInterval ms later.
    property bool blocked: false

    width: _D(80)
    height: _D(40)
    clip: true
    scale: mouseArea.pressed ? 0.95 : 1.0

    Behavior on scale {
        NumberAnimation { duration: 150; easing.type: Easing.InOutQuad }
    }

    Rectangle {
        id: background
        anchors.fill: parent
        radius: Math.min(root.width, root.height) / 2
        color: "white"
        border.width: 1
        border.color: "#bebebe"
    }

    Text {
        x: root.textX
        y: root.textY
        width: root.textWidth
        height: root.textHeight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Math.min(root.textSize, _D(12))
        font.pixelSize: root.textSize
        font.bold: root.textBold
        font.family: root.textFamily !== "" ? root.textFamily : Qt.application.font.family
        elide: Text.ElideRight
        color: root.textColor
        text: root.text
    }

    Timer {
        id: blockTimer
        interval: root.clickInterval
        onTriggered: root.blocked = false
    }

    function accept() {
        if (!clickEnabled || blocked)
            return false
        blocked = true
        blockTimer.restart()
        return true
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        property bool pressAccepted: false
        onPressed: {
            pressAccepted = root.accept()
            if (!pressAccepted) {
                mouse.accepted = false
                return
            }
            root.pressed()
        }
        onReleased: {
            if (pressAccepted)
                root.released()
        }
        onClicked: {
            if (pressAccepted)
                root.clicked()
            pressAccepted = false
        }
        onCanceled: pressAccepted = false
    }

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: {
        if (!root.accept())
            return
        root.pressed()
        root.released()
        root.clicked()
    }
}
