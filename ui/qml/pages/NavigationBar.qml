import QtQuick 2.15

// The configuration area's top bar: the way back home, with the save question while the
// templates are modified, and the venue's name.
Rectangle {
    id: root

    // The open module's caption.
    property string tempName: ""

    function goBack() {
        if (mainForm.saving)
            mainForm.tellSaving()
        else if (manager.isTemplateModified)
            mainForm.askSave(qsTr("是否保存当前修改?") + manager.emptyString, backButton)
        else
            mainForm.closeConfigure()
    }

    color: "#fafafa"

    // A press anywhere on the bar moves the focus to the back button and goes on.
    MouseArea {
        objectName: "barFocusArea"
        anchors.fill: parent
        // Above the back button, which takes its own presses.
        z: 1
        propagateComposedEvents: true
        onPressed: function(mouse) {
            backButton.forceActiveFocus()
            mouse.accepted = false
        }
    }

    Rectangle {
        id: backButton
        objectName: "backButton"

        readonly property string caption: root.tempName + (manager.isTemplateModified ? "*" : "")

        // The question's answers: "是" leaves once the cloud has taken the changes, and asks
        // again when edits were made while they went up.
        function onYes() {
            mainForm.saveThen(mainForm.closeConfigure, null, function() { mainForm.askWhenFree(root.goBack) })
        }
        function onNo() {
            manager.close()
            mainForm.closeConfigure()
        }
        function onCancel() {}
        // Asked again after a wait: the way back as it stands then.
        function askAgain() {
            root.goBack()
        }

        x: _D(20)
        anchors.verticalCenter: parent.verticalCenter
        width: backRow.width + _D(20)
        height: _D(50)
        radius: _D(4)
        color: "transparent"
        border.width: backArea.pressed ? 2 : 0
        border.color: "#bebebe"

        Keys.onReturnPressed: root.goBack()
        Keys.onSpacePressed: root.goBack()

        Row {
            id: backRow
            anchors.verticalCenter: parent.verticalCenter
            x: _D(10)
            spacing: _D(10)

            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: _D(25)
                height: _D(16)
                sourceSize.width: width
                sourceSize.height: height
                source: "/images/back.png"
            }

            Text {
                objectName: "moduleTitle"
                anchors.verticalCenter: parent.verticalCenter
                font.pixelSize: _D(25)
                color: "#222222"
                text: backButton.caption
            }
        }

        MouseArea {
            id: backArea
            anchors.fill: parent
            onClicked: root.goBack()
        }

        Accessible.role: Accessible.Button
        Accessible.name: qsTr("返回") + " " + caption + manager.emptyString
        Accessible.onPressAction: root.goBack()
    }

    Text {
        objectName: "clubName"
        anchors.left: backButton.right
        anchors.leftMargin: _D(20)
        anchors.right: parent.right
        anchors.rightMargin: _D(20)
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideRight
        font.pixelSize: _D(25)
        font.italic: true
        color: "blue"
        text: manager.strClubName

        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: "#ededed"
    }
}
