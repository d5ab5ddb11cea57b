import QtQuick 2.15
import vod.zoqua.CModel 1.0

// The default songs of a box. The list mode shows the manager's edited list, with a delete
// button on the selected song; the search mode looks songs up in the catalogue and adds them.
// 确定 stores the list in the row and makes it the list later edits return to; every other
// way out drops the edits (the frame does that when the dialog hides).
Rectangle {
    id: root

    property bool bSearchMode: false

    signal signalSongCountChanged(int nCount)

    function listMode() {
        bSearchMode = false
        manager.isDefaultSongList = true
        searchInput.text = ""
        songList.currentIndex = -1
    }

    function searchMode() {
        bSearchMode = true
        manager.isDefaultSongList = false
        songList.currentIndex = -1
        searchInput.forceActiveFocus()
    }

    function search() {
        var strText = searchInput.text
        if (strText === "") {
            mainForm.showTooltip(qsTr("请输入歌名或歌星名！") + manager.emptyString)
            return
        }
        songList.currentIndex = -1
        manager.searchSong(strText)
        Qt.inputMethod.hide()
    }

    // The selected song: added to the list in search mode, removed from it in list mode.
    function actOn(nRow) {
        if (bSearchMode)
            manager.addDefaultSong(nRow)
        else
            manager.removeDefaultSong(nRow)
    }

    function cancel() {
        mainForm.hide()
    }

    function accept() {
        mainForm.bResetDefault = true
        mainForm.hide()
        manager.saveDefaultSong()
        signalSongCountChanged(songList.count)
    }

    width: _D(410)
    height: _D(510)
    radius: _D(8)
    color: "#F2F2F2"
    border.width: 1
    border.color: "#a0a0a0"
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
            listMode()
    }

    // Escape leaves the search first, then the dialog.
    Keys.onEscapePressed: bSearchMode ? listMode() : cancel()
    Keys.onBackPressed: bSearchMode ? listMode() : cancel()

    MouseArea {
        anchors.fill: parent
    }

    ListModelSongs {
        id: songs
        objectName: "songModel"
    }

    // A new list selects no row.
    Connections {
        target: manager
        function onUpdateSongList() { songList.currentIndex = -1 }
    }

    // Top bar: "增加" and "清空" in list mode; back and the search box in search mode.
    Item {
        id: topBar
        width: parent.width
        height: _D(70)

        Rectangle {
            id: addButton
            objectName: "addSongs"
            x: _D(20)
            anchors.verticalCenter: parent.verticalCenter
            visible: !root.bSearchMode
            width: addRow.width + _D(20)
            height: _D(40)
            radius: _D(4)
            color: addArea.pressed ? "gainsboro" : "white"
            border.width: 1
            border.color: "lightgray"

            Row {
                id: addRow
                anchors.centerIn: parent
                spacing: _D(4)

                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    width: _D(28)
                    height: _D(28)
                    sourceSize.width: width
                    sourceSize.height: height
                    source: "/images/add.png"
                }

                Text {
                    id: addText
                    anchors.verticalCenter: parent.verticalCenter
                    font.pixelSize: _D(18)
                    color: "black"
                    text: qsTr("增加") + manager.emptyString
                }
            }

            MouseArea {
                id: addArea
                anchors.fill: parent
                onClicked: root.searchMode()
            }

            Accessible.role: Accessible.Button
            Accessible.name: addText.text
            Accessible.onPressAction: root.searchMode()
        }

        TextButton {
            objectName: "clearSongs"
            anchors.right: parent.right
            anchors.rightMargin: _D(20)
            anchors.verticalCenter: parent.verticalCenter
            width: _D(90)
            textSize: _D(18)
            visible: !root.bSearchMode && songList.count > 0
            title: qsTr("清空") + manager.emptyString
            onClicked: manager.clearDefaultSong()
        }

        Image {
            id: backButton
            objectName: "backToList"
            x: _D(20)
            anchors.verticalCenter: parent.verticalCenter
            visible: root.bSearchMode
            width: _D(30)
            height: _D(19)
            sourceSize.width: width
            sourceSize.height: height
            source: "/images/back.png"

            MouseArea {
                anchors.fill: parent
                anchors.margins: -_D(10)
                onClicked: root.listMode()
            }

            Accessible.role: Accessible.Button
            Accessible.name: qsTr("返回") + manager.emptyString
            Accessible.onPressAction: root.listMode()
        }

        Rectangle {
            id: searchBox
            objectName: "searchBox"
            anchors.right: parent.right
            anchors.rightMargin: _D(20)
            anchors.verticalCenter: parent.verticalCenter
            visible: root.bSearchMode
            width: _D(310)
            height: _D(40)
            radius: _D(8)
            color: "#80ffffff"
            border.width: 1
            border.color: "#bebebe"

            onVisibleChanged: {
                if (visible)
                    searchInput.forceActiveFocus()
            }

            TextInput {
                id: searchInput
                objectName: "searchInput"
                readonly property string placeholderText: qsTr("请输入检索内容") + manager.emptyString

                anchors.left: parent.left
                anchors.leftMargin: _D(10)
                anchors.right: searchImage.left
                anchors.rightMargin: _D(6)
                anchors.verticalCenter: parent.verticalCenter
                font.pixelSize: _D(18)
                color: "black"
                clip: true
                selectByMouse: true
                onAccepted: root.search()

                Accessible.role: Accessible.EditableText
                Accessible.name: placeholderText
                Accessible.focusable: true
                Accessible.focused: activeFocus
                Accessible.onPressAction: searchInput.forceActiveFocus()
            }

            Text {
                anchors.fill: searchInput
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: _D(18)
                color: "#a0a0a0"
                elide: Text.ElideRight
                visible: searchInput.text.length === 0 && searchInput.preeditText.length === 0
                text: searchInput.placeholderText
            }

            Image {
                id: searchImage
                objectName: "searchButton"
                anchors.right: parent.right
                anchors.rightMargin: _D(8)
                anchors.verticalCenter: parent.verticalCenter
                width: _D(26)
                height: _D(26)
                sourceSize.width: width
                sourceSize.height: height
                source: "/images/searchStb.png"

                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -_D(6)
                    onClicked: root.search()
                }

                Accessible.role: Accessible.Button
                Accessible.name: qsTr("搜索") + manager.emptyString
                Accessible.onPressAction: root.search()
            }
        }
    }

    Rectangle {
        id: listArea
        y: _D(70)
        x: 1
        width: parent.width - 2
        height: parent.height - (root.bSearchMode ? _D(78) : _D(158))
        color: "white"

        ListView {
            id: songList
            objectName: "songList"
            anchors.fill: parent
            clip: true
            model: songs
            currentIndex: -1
            interactive: count > 8
            // Rows are made as they scroll into view, not ahead of it: Qt warns when the list
            // is replaced (the search clears it) while a row ahead of view is still being made.
            cacheBuffer: 0
            boundsBehavior: Flickable.StopAtBounds
            highlightFollowsCurrentItem: true
            highlightMoveDuration: 0
            highlight: Item {
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: _D(3)
                    color: "lightskyblue"
                }
            }

            onMovementStarted: slider.showNow()
            onFlickStarted: slider.showNow()
            onMovementEnded: slider.fadeLater()
            onContentYChanged: {
                if (moving)
                    slider.showNow()
            }

            delegate: Item {
                id: row
                readonly property bool bCurrent: ListView.isCurrentItem
                readonly property string strName: (root.bSearchMode ? "" : (index + 1) + ".") + songName
                // Name, version box and singer share the row up to the action button; a
                // singer of a long row gets at most _D(115), the name the rest.
                readonly property real fullWidth: _D(330) - _D(30)
                readonly property real versionWidth: versionBox.visible ? versionBox.width + _D(10) : 0
                readonly property bool bCrowded: nameText.implicitWidth + versionWidth + singerText.implicitWidth > fullWidth
                readonly property real singerWidth: Math.min(singerText.implicitWidth + _D(3),
                                                             bCrowded ? _D(115) : fullWidth)
                readonly property real nameWidth: Math.max(0, Math.min(nameText.implicitWidth + _D(3),
                                                                        fullWidth - versionWidth - singerWidth))

                function select() {
                    songList.currentIndex = index
                }

                objectName: "song_" + index
                width: songList.width
                height: _D(44)

                Rectangle {
                    width: parent.width
                    height: 1
                    color: "#e0e0e0"
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: row.select()
                }

                Text {
                    id: nameText
                    x: _D(20)
                    anchors.verticalCenter: parent.verticalCenter
                    width: row.nameWidth
                    elide: Text.ElideRight
                    font.pixelSize: row.height * 3 / 7
                    color: "black"
                    text: row.strName
                }

                Rectangle {
                    id: versionBox
                    anchors.left: nameText.right
                    anchors.leftMargin: _D(10)
                    anchors.verticalCenter: parent.verticalCenter
                    visible: songVersion !== ""
                    width: Math.min(versionText.implicitWidth + _D(8), _D(60))
                    height: _D(20)
                    radius: _D(4)
                    color: "transparent"
                    border.width: 1
                    border.color: "lightgray"

                    Text {
                        id: versionText
                        objectName: "versionText"
                        anchors.fill: parent
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        font.pixelSize: _D(13)
                        color: "#606060"
                        text: songVersion
                    }
                }

                Text {
                    id: singerText
                    anchors.right: actionButton.left
                    anchors.rightMargin: _D(6)
                    anchors.verticalCenter: parent.verticalCenter
                    width: row.singerWidth
                    horizontalAlignment: Text.AlignRight
                    elide: Text.ElideRight
                    font.pixelSize: row.height * 3 / 7 - _D(4)
                    color: "#606060"
                    text: singerName
                }

                // Add in search mode, delete in list mode; only on the selected row.
                Item {
                    id: actionButton
                    objectName: "songAction"
                    anchors.right: parent.right
                    anchors.rightMargin: _D(8)
                    anchors.verticalCenter: parent.verticalCenter
                    width: root.bSearchMode ? _D(28) : _D(50)
                    height: width
                    visible: row.bCurrent

                    Image {
                        anchors.centerIn: parent
                        width: parent.width
                        height: parent.height
                        sourceSize.width: width
                        sourceSize.height: height
                        source: root.bSearchMode ? "/images/add.png" : "/images/delete.png"
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.actOn(index)
                    }

                    Accessible.role: Accessible.Button
                    Accessible.name: (root.bSearchMode ? qsTr("添加") : qsTr("删除")) + manager.emptyString
                    Accessible.onPressAction: root.actOn(index)
                }

                Accessible.role: Accessible.ListItem
                Accessible.name: strName
                // What the row shows beside the name, in its order: the version and the singer.
                Accessible.description: [songVersion, singerName].filter(function(s) { return s !== "" }).join(" ")
                Accessible.selectable: true
                Accessible.selected: bCurrent
                Accessible.onPressAction: select()
            }
        }

        // Where the search results stand; it shows while the list moves.
        GridViewSlider {
            id: slider
            objectName: "songSlider"

            function showNow() {
                fadeTimer.stop()
                opacity = 1
            }

            function fadeLater() {
                fadeTimer.restart()
            }

            readonly property real range: Math.max(0, songList.contentHeight - songList.height)

            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: root.bSearchMode && opacity > 0
            opacity: 0
            width: _D(10)
            height: songList.height + _D(6)
            backWidth: _D(10)
            backHeight: height
            backColor: "#f2f2f2"
            handleWidth: _D(10)
            handleHeight: _D(58)
            handleColor: "#478be7"
            bkgndRadius: _D(8)
            min: 0
            max: range
            // The handle stays inside the track however far the list is pulled.
            pos: range > 0 ? Math.max(0, Math.min(songList.contentY - songList.originY,
                                                  range * (backHeight - handleHeight) / backHeight)) : 0

            Behavior on opacity {
                NumberAnimation { duration: 300 }
            }

            Timer {
                id: fadeTimer
                interval: 3000
                onTriggered: slider.opacity = 0
            }
        }
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: listArea.bottom
        anchors.topMargin: _D(20)
        spacing: _D(50)
        visible: !root.bSearchMode

        TextButton {
            objectName: "songsCancel"
            title: qsTr("取消") + manager.emptyString
            onClicked: root.cancel()
        }

        TextButton {
            objectName: "songsOk"
            defaultBtn: true
            title: qsTr("确定") + manager.emptyString
            onClicked: root.accept()
        }
    }

    Accessible.role: Accessible.Dialog
    Accessible.name: qsTr("公播歌曲") + manager.emptyString
}
