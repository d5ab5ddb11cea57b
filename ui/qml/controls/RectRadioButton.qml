import QtQuick 2.15

// Check box: a small square with a tick and a bold label to its right; a click toggles it.
Item {
    id: root

    property bool bChecked: false
    property string btnName: ""

    width: _D(23) + label.implicitWidth
    height: _D(20)

    function toggle() {
        bChecked = !bChecked
    }

    Rectangle {
        id: box
        anchors.verticalCenter: parent.verticalCenter
        width: _D(13)
        height: _D(13)
        color: "white"
        border.width: 1
        border.color: "black"
    }

    Text {
        anchors.centerIn: box
        anchors.verticalCenterOffset: -_D(2)
        visible: root.bChecked
        font.pixelSize: _D(20)
        font.bold: true
        text: qsTr("√")
    }

    Text {
        id: label
        anchors.left: box.right
        anchors.leftMargin: _D(10)
        anchors.verticalCenter: parent.verticalCenter
        font.pixelSize: _D(14)
        font.bold: true
        text: root.btnName
    }

    // Shows where the keyboard is.
    Rectangle {
        objectName: "focusFrame"
        anchors.fill: parent
        anchors.margins: -_D(3)
        radius: _D(3)
        color: "transparent"
        border.width: 1
        border.color: "#478be7"
        visible: root.activeFocus
    }

    MouseArea {
        anchors.fill: parent
        onClicked: root.toggle()
    }

    Keys.onSpacePressed: root.toggle()

    Accessible.role: Accessible.CheckBox
    Accessible.name: btnName
    Accessible.checkable: true
    Accessible.checked: bChecked
    Accessible.focusable: true
    Accessible.focused: activeFocus
    Accessible.onPressAction: root.toggle()
    Accessible.onToggleAction: root.toggle()
}
