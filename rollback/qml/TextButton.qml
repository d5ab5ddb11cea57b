import QtQuick 2.15

// A rounded button with a caption; knows nothing of the program, only takes properties and
// reports clicks.
Rectangle {
    id: button

    property bool defaultBtn: false
    property alias title: caption.text
    property alias textSize: caption.font.pixelSize
    property bool mouseBtnEnabled: true
    property alias textWidth: caption.width

    signal clicked()

    readonly property bool active: enabled && mouseBtnEnabled

    width: 110
    height: 40
    radius: 4
    border.width: 1
    border.color: defaultBtn ? "deepskyblue" : "lightgray"
    color: !active ? "transparent"
                   : mouseArea.pressed ? (defaultBtn ? "deepskyblue" : "gainsboro")
                                       : (defaultBtn ? "skyblue" : "white")

    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.onPressAction: if (active) button.clicked()

    Text {
        id: caption
        anchors.centerIn: parent
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 22
        color: button.active ? "black" : "lightgray"
        Accessible.ignored: true
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        enabled: button.active
        onClicked: button.clicked()
    }
}
