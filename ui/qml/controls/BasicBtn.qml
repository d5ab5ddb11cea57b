import QtQuick 2.15

// Rectangular push button with a centred caption; the dialogs' plain button.
Rectangle {
    id: root

    property string btnText: ""

    signal clicked()

    width: _D(110)
    height: _D(40)
    radius: _D(8)
    color: mouseArea.pressed ? "#cccccc" : "white"
    border.width: 2
    border.color: "grey"

    Text {
        anchors.fill: parent
        anchors.leftMargin: _D(6)
        anchors.rightMargin: _D(6)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        // A longer translation shrinks a little before it would be cut.
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: _D(12)
        font.pixelSize: _D(18)
        elide: Text.ElideRight
        color: mouseArea.pressed ? "black" : "#353535"
        text: root.btnText
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        onClicked: root.clicked()
    }

    Accessible.role: Accessible.Button
    Accessible.name: btnText
    Accessible.onPressAction: root.clicked()
}
