import QtQuick 2.15

// The button row of a dialog: from left to right cancel (only with ifVisual), close and sure.
Item {
    id: root

    property bool ifVisual: false
    property string btnCancel: ""
    property string btnClose: ""
    property string btnSure: ""

    signal cancel()
    signal close()
    signal sure()

    readonly property int buttonCount: ifVisual ? 3 : 2

    width: buttonCount * _D(110) + _D(100)
    height: _D(40)

    Row {
        anchors.centerIn: parent
        spacing: root.ifVisual ? _D(25) : _D(100)

        BasicBtn {
            objectName: "cancelButton"
            visible: root.ifVisual
            btnText: root.btnCancel
            onClicked: root.cancel()
        }
        BasicBtn {
            objectName: "closeButton"
            btnText: root.btnClose
            onClicked: root.close()
        }
        BasicBtn {
            objectName: "sureButton"
            btnText: root.btnSure
            onClicked: root.sure()
        }
    }
}
