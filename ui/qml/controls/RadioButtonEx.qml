import QtQuick 2.15

// Round option button. It only reports clicks; the owner decides which option is marked.
Item {
    id: root

    property string strText: ""
    property color textColor: "black"
    property bool bChecked: false
    property bool mouseEnabled: false

    signal clicked()

    width: _D(32) + label.implicitWidth
    height: _D(24)

    Rectangle {
        id: circle
        anchors.verticalCenter: parent.verticalCenter
        width: _D(24)
        height: _D(24)
        radius: width / 2
        color: "white"
        border.width: _D(1)
        border.color: root.textColor

        Rectangle {
            anchors.fill: parent
            anchors.margins: _D(6)
            radius: width / 2
            color: "black"
            visible: root.mouseEnabled && root.bChecked
        }
    }

    Text {
        id: label
        anchors.left: circle.right
        anchors.leftMargin: _D(8)
        anchors.verticalCenter: parent.verticalCenter
        font.pixelSize: _D(16)
        color: root.textColor
        text: root.strText
    }

    MouseArea {
        anchors.fill: parent
        enabled: root.mouseEnabled
        onClicked: root.clicked()
    }

    Accessible.role: Accessible.RadioButton
    Accessible.name: strText
    Accessible.checkable: true
    Accessible.checked: bChecked
    Accessible.onPressAction: {
        if (root.mouseEnabled)
            root.clicked()
    }
    Accessible.onToggleAction: {
        if (root.mouseEnabled)
            root.clicked()
    }
}
