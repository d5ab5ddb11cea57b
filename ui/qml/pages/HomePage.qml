import QtQuick 2.15
import vod.zoqua.CModel 1.0

// The home page: title, language selector, login name and the tiles that open a device
// module.
Rectangle {
    id: root

    readonly property bool landscape: width > height

    // The tiles take the keyboard; Escape goes on to the frame.
    function takeFocus() {
        tiles.forceActiveFocus()
    }

    color: "white"

    // Quit button, only when the program runs on a set-top box.
    Rectangle {
        id: quitButton
        objectName: "quitButton"
        anchors.top: parent.top
        anchors.right: parent.right
        width: _D(60)
        height: _D(60)
        color: quitArea.pressed ? "lightgrey" : "white"
        border.width: 1
        border.color: "#A8A8A8"
        visible: manager.isStbApp

        Text {
            anchors.centerIn: parent
            font.pixelSize: _D(25)
            font.bold: true
            color: "deepskyblue"
            text: "╳"
        }

        MouseArea {
            id: quitArea
            anchors.fill: parent
            onClicked: Qt.quit()
        }

        Accessible.role: Accessible.Button
        Accessible.name: qsTr("退出") + manager.emptyString
        Accessible.onPressAction: Qt.quit()
    }

    Text {
        id: title
        objectName: "homeTitle"
        anchors.horizontalCenter: parent.horizontalCenter
        y: _D(40)
        font.pixelSize: manager.language === "EN" ? _D(30) : _D(38)
        color: "#222222"
        text: qsTr("朗梧管理系统") + manager.emptyString

        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    // Language selector: opens the language drop-down over a white mask.
    Rectangle {
        id: languageSelector
        objectName: "languageSelector"

        readonly property string caption: manager.language === "EN" ? qsTr("English") : qsTr("中文")

        function open() {
            rectDlgMask.color = "white"
            mainForm.show(comboLanguge)
        }

        x: root.landscape ? _D(30) : _D(10)
        anchors.bottom: title.bottom
        width: languageRow.width + _D(12)
        height: languageRow.height + _D(8)
        radius: _D(4)
        color: "transparent"
        border.width: languageArea.pressed ? 1 : 0
        border.color: "#bebebe"
        visible: !manager.isStbApp

        Row {
            id: languageRow
            anchors.centerIn: parent
            spacing: _D(4)

            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: _D(22)
                height: _D(22)
                sourceSize.width: width
                sourceSize.height: height
                source: "/images/language.png"
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                font.pixelSize: _D(16)
                color: "#333333"
                text: languageSelector.caption
            }

            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: _D(16)
                height: _D(16)
                sourceSize.width: width
                sourceSize.height: height
                source: "/images/drop.png"
                rotation: -90 * comboLanguge.opacity
            }
        }

        MouseArea {
            id: languageArea
            anchors.fill: parent
            onClicked: languageSelector.open()
        }

        Accessible.role: Accessible.Button
        Accessible.name: caption
        Accessible.onPressAction: open()
    }

    // The login name; a click opens the user menu.
    Text {
        id: loginName
        objectName: "loginName"
        anchors.right: parent.right
        anchors.rightMargin: root.landscape ? _D(30) : _D(10)
        anchors.baseline: title.baseline
        font.pixelSize: _D(25)
        font.italic: true
        font.underline: true
        color: "blue"
        text: manager.userRealName !== "" ? manager.userRealName : qsTr("未登录") + manager.emptyString
        visible: !manager.isStbApp

        MouseArea {
            anchors.fill: parent
            anchors.margins: -_D(10)
            onClicked: mainForm.openUserMenu()
        }

        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: mainForm.openUserMenu()
    }

    Text {
        objectName: "clubName"
        anchors.right: parent.right
        anchors.rightMargin: _D(20)
        anchors.top: loginName.bottom
        anchors.topMargin: _D(10)
        font.pixelSize: _D(20)
        font.italic: true
        color: "blue"
        text: manager.strClubName
        visible: text !== ""

        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    ListModelDeviceConfig {
        id: devices
    }

    GridView {
        id: tiles
        objectName: "tiles"

        readonly property int columns: root.width > 0
                                       ? Math.max(2, Math.floor((root.width - _D(130)) / _D(200)))
                                       : Math.max(2, Math.floor(_D(100) / _D(200)))

        function openTile(item) {
            if (!item)
                return
            if (Qt.platform.os === "windows" || Qt.platform.os === "linux" || manager.isStbApp
                    || manager.userRealName !== "")
                mainForm.openConfigure(item.moduleId, item.caption, item.image)
            else
                mainForm.show(inputDialog)
        }

        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: title.bottom
        anchors.topMargin: _D(30)
        anchors.bottom: footer.top
        anchors.bottomMargin: _D(10)
        width: columns * _D(200)
        cellWidth: _D(200)
        cellHeight: _D(200)
        clip: true
        focus: true
        keyNavigationWraps: true
        currentIndex: -1
        boundsBehavior: Flickable.StopAtBounds
        model: devices

        // A wrapping grid takes every key; Escape and Back go to the frame first.
        Keys.forwardTo: [mainForm]
        Keys.onReturnPressed: openTile(currentItem)
        Keys.onEnterPressed: openTile(currentItem)
        Keys.onSpacePressed: openTile(currentItem)

        delegate: Item {
            id: tile
            objectName: "tile_" + moduleId
            readonly property string caption: deviceName
            readonly property string image: imgUrl
            readonly property string moduleId: model.moduleId

            width: tiles.cellWidth
            height: tiles.cellHeight

            Rectangle {
                anchors.fill: parent
                anchors.margins: _D(6)
                radius: _D(10)
                color: "transparent"
                border.width: 2
                border.color: tileArea.pressed || (tiles.activeFocus && tile.GridView.isCurrentItem)
                              ? "#bebebe" : "white"
            }

            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                y: _D(30)
                spacing: _D(20)

                Image {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: _D(58)
                    height: _D(54)
                    sourceSize.width: width
                    sourceSize.height: height
                    source: tile.image
                }

                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: tile.width - _D(16)
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    font.pixelSize: _D(25)
                    color: "#333333"
                    text: tile.caption
                }
            }

            MouseArea {
                id: tileArea
                anchors.fill: parent
                onClicked: {
                    tiles.currentIndex = index
                    tiles.openTile(tile)
                }
            }

            Accessible.role: Accessible.Button
            Accessible.name: caption
            Accessible.onPressAction: tiles.openTile(tile)
        }
    }

    Text {
        id: footer
        objectName: "softVersion"
        anchors.right: parent.right
        anchors.rightMargin: _D(10)
        anchors.bottom: parent.bottom
        anchors.bottomMargin: _D(15)
        font.pixelSize: _D(16)
        color: "grey"
        text: wndMain.softVersion

        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
