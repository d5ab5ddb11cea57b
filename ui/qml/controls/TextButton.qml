import QtQuick 2.15

// Push button with a flat look; the default button of a dialog is blue.
Rectangle {
    id: root

    property bool defaultBtn: false
    property string title: ""
    property int textSize: _D(22)
    property bool mouseBtnEnabled: true
    property real textWidth: width - _D(8)

    signal clicked()

    width: _D(110)
    height: _D(40)
    radius: _D(4)
    color: !mouseBtnEnabled ? "transparent"
                            : mouseArea.pressed ? (defaultBtn ? "deepskyblue" : "gainsboro")
                                                : (defaultBtn ? "skyblue" : "white")
    border.width: 1
    border.color: defaultBtn ? "deepskyblue" : "lightgray"

    Text {
        anchors.centerIn: parent
        width: root.textWidth
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Math.min(root.textSize, _D(12))
        font.pixelSize: root.textSize
        elide: Text.ElideRight
        color: root.mouseBtnEnabled ? "black" : "lightgray"
        text: root.title
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        enabled: root.mouseBtnEnabled
        onClicked: root.clicked()
    }

    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.onPressAction: {
        if (root.mouseBtnEnabled)
            root.clicked()
    }
}
