import QtQuick 2.15

// A question with the answers "取消", "否" and "是". Escape or Back cancels.
Rectangle {
    id: root

    property string strText: ""

    signal yes()
    signal no()
    signal cancel()

    // The texts of the "否", "是" and "取消" buttons for the next question only.
    function setBtnText(strCloseTxt, strTureTxt, strCancelTxt) {
        buttons.btnClose = strCloseTxt
        buttons.btnSure = strTureTxt
        buttons.btnCancel = strCancelTxt
    }

    function resetBtnText() {
        buttons.btnClose = Qt.binding(function() { return qsTr("否") + manager.emptyString })
        buttons.btnSure = Qt.binding(function() { return qsTr("是") + manager.emptyString })
        buttons.btnCancel = Qt.binding(function() { return qsTr("取消") + manager.emptyString })
    }

    width: _D(490)
    height: _D(200)
    radius: _D(8)
    color: "white"
    opacity: 0
    scale: 0.5
    visible: opacity > 0

    Behavior on opacity {
        NumberAnimation { duration: 200; easing.type: Easing.InQuad }
    }
    Behavior on scale {
        NumberAnimation { duration: 200; easing.type: Easing.InQuad }
    }

    onVisibleChanged: {
        if (!visible)
            resetBtnText()
    }

    Keys.onEscapePressed: root.cancel()
    Keys.onBackPressed: root.cancel()

    // The box takes the clicks that miss its buttons.
    MouseArea {
        anchors.fill: parent
    }

    Text {
        id: question
        objectName: "questionText"
        x: _D(20)
        y: _D(40)
        width: parent.width - 2 * x
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        fontSizeMode: Text.VerticalFit
        minimumPixelSize: _D(16)
        height: buttons.y - y - _D(10)
        font.pixelSize: _D(25)
        color: "black"
        text: root.strText

        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    DialogButton {
        id: buttons
        objectName: "questionButtons"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: _D(30)
        ifVisual: true
        btnCancel: qsTr("取消") + manager.emptyString
        btnClose: qsTr("否") + manager.emptyString
        btnSure: qsTr("是") + manager.emptyString
        onCancel: root.cancel()
        onClose: root.no()
        onSure: root.yes()
    }

    Accessible.role: Accessible.Dialog
    Accessible.name: strText
}
