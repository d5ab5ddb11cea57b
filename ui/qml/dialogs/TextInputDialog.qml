import QtQuick 2.15
import QtQuick.Controls 2.15 as Controls

// A longer text, such as a box's scroll text, of at most 500 characters. The opener passes
// a handle whose onOk(text) or onClosed() hears the answer.
Rectangle {
    id: root

    readonly property int maxLength: 500
    property var dlgHandle: null
    property alias text: editor.text

    function setTextValue(strText) {
        editor.text = strText.length > maxLength ? strText.substring(0, maxLength) : strText
    }

    function cancel() {
        mainForm.hide()
        if (dlgHandle && typeof dlgHandle.onClosed === "function")
            dlgHandle.onClosed()
    }

    function accept() {
        var strText = editor.text
        mainForm.hide()
        if (dlgHandle && typeof dlgHandle.onOk === "function")
            dlgHandle.onOk(strText)
    }

    width: _D(405)
    height: _D(450)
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
        if (visible)
            editor.forceActiveFocus()
    }

    Keys.onEscapePressed: cancel()
    Keys.onBackPressed: cancel()

    MouseArea {
        anchors.fill: parent
    }

    Rectangle {
        id: area
        anchors.horizontalCenter: parent.horizontalCenter
        y: _D(35)
        width: parent.width - _D(70)
        height: parent.height - _D(80) - cancelButton.height
        radius: _D(8)
        color: "#e0e0e0"
        border.width: 1
        border.color: "grey"
        clip: true

        Controls.ScrollView {
            id: scroller
            anchors.fill: parent
            anchors.margins: 1

            Controls.TextArea {
                id: editor
                objectName: "textEditor"
                font.pixelSize: _D(20)
                leftPadding: _D(8)
                rightPadding: _D(1)
                topPadding: _D(8)
                bottomPadding: _D(8)
                wrapMode: TextEdit.Wrap
                selectByMouse: true
                background: null
                // The text holds at most maxLength characters: what goes beyond is taken out
                // where it was typed or pasted.
                onTextChanged: {
                    var nExcess = length - root.maxLength
                    if (nExcess <= 0)
                        return
                    var nEnd = cursorPosition
                    if (nEnd >= nExcess)
                        remove(nEnd - nExcess, nEnd)
                    else
                        remove(root.maxLength, length)
                }

                Accessible.name: qsTr("文本") + manager.emptyString
            }
        }
    }

    Text {
        objectName: "textCounter"
        anchors.right: area.right
        anchors.top: area.bottom
        anchors.topMargin: _D(4)
        font.pixelSize: _D(16)
        color: editor.length >= root.maxLength ? "red" : "black"
        text: editor.length + "/" + root.maxLength

        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    TextButton {
        id: cancelButton
        objectName: "textCancel"
        anchors.left: area.left
        anchors.leftMargin: _D(20)
        anchors.top: area.bottom
        anchors.topMargin: _D(25)
        title: qsTr("取消") + manager.emptyString
        onClicked: root.cancel()
    }

    TextButton {
        objectName: "textOk"
        anchors.right: area.right
        anchors.rightMargin: _D(20)
        anchors.top: area.bottom
        anchors.topMargin: _D(25)
        defaultBtn: true
        title: qsTr("确定") + manager.emptyString
        onClicked: root.accept()
    }

    Accessible.role: Accessible.Dialog
    Accessible.name: qsTr("滚动字幕") + manager.emptyString
}
