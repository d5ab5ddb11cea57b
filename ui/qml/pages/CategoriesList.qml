import QtQuick 2.15
import vod.zoqua.CModel 1.0

// The template list of the open module (the venue's boxes in the set-top box module): the
// operator selects the current template, adds or deletes one, searches the boxes, hides the
// offline ones, and swipes a row to the right for its buttons (apply all, device
// information, factory reset). In portrait the list shrinks to a strip of icons.
Rectangle {
    id: root

    // The row-hide animation of the row pressed last.
    property var animId: null
    // In portrait the list is wider than its strip.
    property bool ifStretch: width > _D(72)
    // The lock image of the row created last.
    property Item ifLock: null
    property alias listName: list
    // A row is being dragged sideways; the list does not scroll meanwhile.
    property bool dragState: false
    property bool isHideOffline: false
    // The address of the row whose device information was opened last.
    property string textIp: ""
    property alias itemFilterStb: filter

    readonly property bool portrait: mainForm.uiOrentation === 1
    readonly property int fullWidth: _D(330)
    readonly property int stripWidth: _D(72)

    // These read the frame's orientation itself: the frame calls them from its own change
    // handler, which may run before this page's bindings have seen the change.
    function collapse() {
        if (mainForm.uiOrentation === 1) {
            state = "collapse"
            widthAnimation.to = stripWidth
            widthAnimation.restart()
        }
        mainForm.animHide()
    }

    function expand() {
        if (mainForm.uiOrentation === 1) {
            state = "expanded"
            widthAnimation.to = fullWidth
            widthAnimation.restart()
        }
    }

    function hideFilterStb() {
        filter.state = "hide"
    }

    // The frame's animHide: the row pressed last closes its buttons and the filter goes.
    function animHide() {
        if (animId)
            animId.start()
        hideFilterStb()
    }

    function shorten() {
        collapse()
    }

    // Whether the current template is locked against edits. The current row decides, not
    // the row that was created last, which may be any row the list scrolled past.
    function isCurrentLocked() {
        return list.currentItem ? list.currentItem.readOnly : false
    }

    function search() {
        manager.searchStb(searchInput.text)
        Qt.inputMethod.hide()
    }

    function showSearch() {
        if (manager.isStbModule && !(portrait && state === "collapse"))
            filter.state = "showSearch"
    }

    color: "white"
    state: "expanded"

    states: [
        State { name: "collapse" },
        State { name: "expanded" }
    ]

    // Leaving the module shows every box again, unfiltered.
    onVisibleChanged: {
        if (!visible) {
            isHideOffline = false
            searchInput.text = ""
            filter.state = "hide"
        }
    }
    onIsHideOfflineChanged: manager.hideOfflineStb(isHideOffline)

    NumberAnimation {
        id: widthAnimation
        target: root
        property: "width"
        duration: 200
        easing.type: Easing.InOutQuad
    }

    ListModelCategory {
        id: templates
    }

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: "#ededed"
    }

    // A press anywhere on the list gives it the focus and goes on.
    MouseArea {
        objectName: "listFocusArea"
        anchors.fill: listArea
        z: 10
        propagateComposedEvents: true
        onPressed: function(mouse) {
            if (!list.activeFocus)
                list.forceActiveFocus()
            mouse.accepted = false
        }
    }

    Item {
        id: listArea
        y: _D(21)
        width: parent.width
        height: parent.height - y - 4

        Image {
            id: addButton
            objectName: "addButton"

            function activate() {
                mainForm.animHide()
                mainForm.show(rectAddTemp)
            }

            x: _D(21)
            width: _D(28)
            height: _D(28)
            sourceSize.width: width
            sourceSize.height: height
            source: "/images/add.png"
            visible: !manager.isStbModule
            scale: addArea.pressed ? 0.9 : 1

            MouseArea {
                id: addArea
                anchors.fill: parent
                anchors.margins: -_D(8)
                onClicked: addButton.activate()
            }

            Accessible.role: Accessible.Button
            Accessible.name: qsTr("添加") + manager.emptyString
            Accessible.onPressAction: activate()
        }

        // The box filter: a search row pulled down from above the list, and a tip row with
        // the number of hidden boxes.
        Item {
            id: filter
            objectName: "itemFilterStb"

            readonly property real shownHeight: Math.max(0, searchRow.y + searchRow.height)
                                                + tipRow.height * tipRow.opacity

            x: _D(34)
            width: searchRow.width
            height: shownHeight
            clip: true
            visible: manager.isStbModule && (searchRow.opacity > 0 || tipRow.opacity > 0)
            state: "hide"

            states: [
                State {
                    name: "hide"
                    PropertyChanges { target: searchRow; y: -searchRow.height; opacity: 0 }
                    PropertyChanges { target: tipRow; opacity: 0 }
                },
                State {
                    name: "showSearch"
                    PropertyChanges { target: searchRow; y: 0; opacity: 1 }
                    PropertyChanges { target: tipRow; opacity: 0 }
                },
                State {
                    name: "showTip"
                    PropertyChanges { target: searchRow; y: -searchRow.height; opacity: 0 }
                    PropertyChanges { target: tipRow; opacity: 1 }
                }
            ]
            transitions: Transition {
                NumberAnimation { properties: "y,opacity"; duration: 300; easing.type: Easing.InOutQuad }
            }

            Item {
                id: searchRow
                objectName: "searchRow"
                width: listArea.width - _D(67)
                height: searchBox.height + checkRow.height + _D(20)
                y: -height
                opacity: 0
                visible: opacity > 0

                Rectangle {
                    id: searchBox
                    width: parent.width
                    height: _D(30)
                    radius: _D(3)
                    border.width: 2
                    border.color: "#478be7"

                    TextInput {
                        id: searchInput
                        objectName: "searchInput"
                        anchors.left: parent.left
                        anchors.leftMargin: _D(8)
                        anchors.right: searchButton.left
                        anchors.rightMargin: _D(4)
                        anchors.verticalCenter: parent.verticalCenter
                        clip: true
                        font.pixelSize: _D(16)
                        color: "#222222"
                        selectByMouse: true
                        inputMethodHints: Qt.ImhPreferNumbers
                        onAccepted: root.search()

                        Text {
                            anchors.fill: parent
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                            font.pixelSize: _D(16)
                            color: "#a0a0a0"
                            text: qsTr("查找云账号/IP/MAC") + manager.emptyString
                            visible: searchInput.text === ""
                        }

                        Accessible.role: Accessible.EditableText
                        Accessible.name: qsTr("查找云账号/IP/MAC") + manager.emptyString
                    }

                    // The right-hand square of the box searches.
                    Item {
                        id: searchButton
                        objectName: "searchButton"
                        anchors.right: parent.right
                        width: parent.height
                        height: parent.height

                        Image {
                            anchors.centerIn: parent
                            width: _D(20)
                            height: _D(20)
                            sourceSize.width: width
                            sourceSize.height: height
                            source: "/images/searchStb.png"
                            scale: searchArea.pressed ? 0.9 : 1
                        }

                        MouseArea {
                            id: searchArea
                            anchors.fill: parent
                            onClicked: root.search()
                        }

                        Accessible.role: Accessible.Button
                        Accessible.name: qsTr("搜索") + manager.emptyString
                        Accessible.onPressAction: root.search()
                    }
                }

                Item {
                    id: checkRow
                    anchors.top: searchBox.bottom
                    anchors.topMargin: _D(10)
                    width: parent.width
                    height: _D(21)

                    Item {
                        id: hideOfflineBox
                        objectName: "hideOfflineBox"
                        readonly property string caption: qsTr("隐藏离线") + manager.emptyString

                        function toggle() {
                            root.isHideOffline = !root.isHideOffline
                        }

                        width: checkSquare.width + _D(6) + checkText.implicitWidth
                        height: parent.height

                        Rectangle {
                            id: checkSquare
                            anchors.verticalCenter: parent.verticalCenter
                            width: _D(18)
                            height: _D(18)
                            border.width: 1
                            border.color: "black"

                            Text {
                                anchors.centerIn: parent
                                font.pixelSize: _D(16)
                                font.bold: true
                                color: "#222222"
                                text: "✓"
                                visible: root.isHideOffline
                            }
                        }

                        Text {
                            id: checkText
                            anchors.left: checkSquare.right
                            anchors.leftMargin: _D(6)
                            anchors.verticalCenter: parent.verticalCenter
                            font.pixelSize: _D(15)
                            color: "#222222"
                            text: hideOfflineBox.caption
                        }

                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -10
                            onClicked: hideOfflineBox.toggle()
                        }

                        Accessible.role: Accessible.CheckBox
                        Accessible.name: caption
                        Accessible.checkable: true
                        Accessible.checked: root.isHideOffline
                        Accessible.onPressAction: toggle()
                        Accessible.onToggleAction: toggle()
                    }

                    // Folds the search row away; with boxes hidden the tip row stays.
                    Image {
                        id: foldButton
                        objectName: "foldButton"

                        function activate() {
                            filter.state = root.isHideOffline ? "showTip" : "hide"
                        }

                        x: searchBox.width - _D(8) - width
                        anchors.verticalCenter: parent.verticalCenter
                        width: _D(20)
                        height: _D(21)
                        sourceSize.width: width
                        sourceSize.height: height
                        source: "/images/collapse.png"

                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -_D(6)
                            onClicked: foldButton.activate()
                        }

                        Accessible.role: Accessible.Button
                        Accessible.name: qsTr("收起") + manager.emptyString
                        Accessible.onPressAction: activate()
                    }
                }
            }

            Item {
                id: tipRow
                objectName: "tipRow"
                readonly property string caption: qsTr("已隐藏") + manager.emptyString + manager.hideRoomCount
                                                  + qsTr("台") + manager.emptyString

                y: searchRow.y + searchRow.height
                width: parent.width
                height: _D(30)
                opacity: 0
                visible: opacity > 0

                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: _D(6)

                    Image {
                        anchors.verticalCenter: parent.verticalCenter
                        width: _D(20)
                        height: _D(20)
                        sourceSize.width: width
                        sourceSize.height: height
                        source: "/images/more.png"
                    }

                    Text {
                        objectName: "tipText"
                        anchors.verticalCenter: parent.verticalCenter
                        font.pixelSize: _D(15)
                        color: "#407070"
                        text: tipRow.caption
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: filter.state = "showSearch"
                }

                Accessible.role: Accessible.Button
                Accessible.name: caption
                Accessible.onPressAction: filter.state = "showSearch"
            }
        }

        ListView {
            id: list
            objectName: "templateList"

            y: addButton.visible ? _D(50)
                                 : filter.visible ? filter.shownHeight + _D(10) : _D(5)
            width: parent.width
            height: parent.height - y
            clip: true
            model: templates
            currentIndex: manager.curRoom
            boundsBehavior: Flickable.DragAndOvershootBounds
            interactive: !root.dragState
            pressDelay: 100
            // Rows scrolled out are kept and reused for the rows scrolled in: a venue lists
            // thousands of boxes.
            reuseItems: true
            highlightMoveDuration: _D(120)
            highlightResizeDuration: 100
            onCurrentIndexChanged: manager.selectTemplate(currentIndex)
            // Pulling the boxes down past the top shows the search row.
            onContentYChanged: {
                if (contentY - originY < -_D(65) && filter.state !== "showSearch")
                    root.showSearch()
            }

            // Above the rows' faces, which are opaque.
            highlight: Item {
                z: 2
                Rectangle {
                    anchors.fill: parent
                    anchors.leftMargin: _D(3)
                    anchors.rightMargin: _D(3)
                    radius: _D(3)
                    color: "transparent"
                    border.width: 2
                    border.color: "#bebebe"
                }
            }

            delegate: Item {
                id: row
                objectName: "row_" + index
                readonly property string caption: propName
                readonly property bool readOnly: propReadOnly
                readonly property string address: propComment
                // The shared offline test; read again whenever the row's comment changes.
                readonly property bool offline: { propComment; return templates.isOfflineAt(index) }
                readonly property bool shown: !(root.isHideOffline && offline)
                readonly property int buttonSize: _D(65) - _D(4)
                readonly property bool stb: manager.isStbModule
                readonly property bool restoreShown: stb && manager.isAdvancedUser
                // The face at rest lies on the first button; it uncovers the buttons up to
                // one of these edges.
                readonly property real restX: _D(2)
                readonly property real firstEdge: restX + buttonSize
                // The restore button's right edge; where it is not shown, the device
                // information button's, so that every shown button can be uncovered.
                readonly property real lastEdge: restX + (restoreShown ? 3 : 2) * buttonSize
                readonly property real dragLimit: stb ? restX + 4 * buttonSize : firstEdge + 2 * buttonSize
                property alias hideAnim: faceHide
                property real pressX: 0
                property real pressY: 0
                property real pressFaceX: 0
                // The last press moved the face or the pointer: its release is no click.
                property bool dragged: false
                // Kept by the list for reuse. The list only stops drawing such a row, which
                // would leave it, with its name, in what a screen reader reads.
                property bool pooled: false

                function revealEnd() {
                    return manager.isAdvancedUser ? lastEdge : firstEdge
                }

                function uncover() {
                    if (readOnly || root.width !== root.fullWidth)
                        return
                    faceHide.stop()
                    faceShow.to = revealEnd()
                    faceShow.start()
                }

                function closeButtons() {
                    faceShow.stop()
                    faceHide.start()
                }

                function select() {
                    mainForm.selectCurTemp(index)
                    if (root.portrait)
                        root.expand()
                }

                function onFacePressed(x, y) {
                    root.animId = faceHide
                    row.forceActiveFocus()
                    pressX = x
                    pressY = y
                    pressFaceX = face.x
                    dragged = false
                    if (row.ListView.isCurrentItem && (!root.portrait || root.state === "expanded"))
                        dragTimer.restart()
                }

                function onFaceMoved(x, y) {
                    if (!root.dragState)
                        return
                    var dx = x - pressX
                    var dy = y - pressY
                    if (Math.abs(dx) <= _D(20) && Math.abs(dy) <= _D(20) && face.x === restX)
                        return
                    dragged = true
                    if (Math.abs(dy) > Math.abs(dx) && face.x === restX) {
                        root.dragState = false
                        return
                    }
                    face.x = Math.max(restX, Math.min(dragLimit, pressFaceX + dx))
                }

                function onFaceReleased(x) {
                    dragTimer.stop()
                    var dx = x - pressX
                    if (Math.abs(dx) > _D(20))
                        dragged = true
                    if (root.portrait) {
                        if (dx > 0 && !faceHide.running)
                            root.expand()
                        else if (dx < -10 && pressFaceX === restX) // not a swipe that closes the buttons
                            root.collapse()
                    }
                    if (dx > 10 && row.ListView.isCurrentItem && !faceShow.running && root.width === root.fullWidth
                            && !readOnly) {
                        uncover()
                    } else if (face.x !== restX) {
                        closeButtons()
                    }
                    root.dragState = false
                }

                width: list.width
                height: shown ? _D(65) : 0
                visible: shown && !pooled

                Component.onCompleted: root.ifLock = lockImage
                // A reused row starts closed, as a new one does.
                ListView.onReused: {
                    pooled = false
                    dragTimer.stop()
                    faceShow.stop()
                    faceHide.stop()
                    face.x = restX
                    dragged = false
                    root.ifLock = lockImage
                }
                ListView.onPooled: {
                    pooled = true
                    if (root.animId === faceHide)
                        root.animId = null
                }
                onWidthChanged: closeButtons()
                onActiveFocusChanged: {
                    if (!activeFocus)
                        closeButtons()
                }

                Timer {
                    id: dragTimer
                    interval: 100
                    onTriggered: root.dragState = true
                }

                NumberAnimation {
                    id: faceShow
                    target: face
                    property: "x"
                    duration: 150
                }

                NumberAnimation {
                    id: faceHide
                    target: face
                    property: "x"
                    to: row.restX
                    duration: 150
                }

                // A click beside the face (under the command button) selects the row too.
                MouseArea {
                    anchors.fill: parent
                    onClicked: row.select()
                }

                // The action buttons under the face, from the left.
                ActionButton {
                    id: applyButton
                    objectName: "firstButton"
                    x: row.restX
                    face: face
                    edge: row.firstEdge
                    caption: row.stb ? qsTr("全部应用") + manager.emptyString : qsTr("删除") + manager.emptyString
                    onTriggered: row.stb ? root.applyAll(index, applyButton) : root.removeCurrent()
                    onAnswered: function(bAll) { manager.applyStbSettingToAll(nIndex, bAll) }
                }

                ActionButton {
                    id: infoButton
                    objectName: "infoButton"
                    x: row.restX + row.buttonSize
                    face: face
                    edge: row.lastEdge
                    caption: qsTr("设备\n信息") + manager.emptyString
                    onTriggered: root.openDeviceInformation(row.address)
                }

                ActionButton {
                    id: restoreButton
                    objectName: "restoreButton"
                    x: row.restX + 2 * row.buttonSize
                    face: face
                    edge: row.lastEdge
                    caption: qsTr("恢复\n出厂") + manager.emptyString
                    present: row.restoreShown
                    onTriggered: root.restoreFactory(index, restoreButton)
                    onAnswered: function(bAll) {
                        manager.restoreStbToFactory(nIndex, bAll)
                        root.leaveAfterRestore()
                    }
                }

                // What the row shows; it slides to the right over the buttons.
                Rectangle {
                    id: face
                    objectName: "face"
                    x: row.restX
                    width: row.width - x - commandButton.width - _D(30)
                    height: row.height
                    color: faceArea.pressed && !row.ListView.isCurrentItem ? "#ededed" : "white"

                    Image {
                        id: icon
                        x: _D(8)
                        y: row.readOnly ? _D(5) : _D(10)
                        width: _D(48)
                        height: _D(44)
                        sourceSize.width: width
                        sourceSize.height: height
                        source: Number(diskSize) > 6 ? "/images/StbIcon_8T.png"
                              : Number(diskSize) > 0 ? "/images/StbIcon_6T.png" : mainForm.imgSource
                    }

                    Image {
                        id: lockImage
                        anchors.left: icon.right
                        anchors.leftMargin: -_D(14)
                        anchors.top: icon.bottom
                        anchors.topMargin: -_D(12)
                        width: _D(20)
                        height: _D(20)
                        sourceSize.width: width
                        sourceSize.height: height
                        source: "/images/lock.png"
                        visible: row.readOnly
                    }

                    Column {
                        anchors.left: icon.right
                        anchors.leftMargin: _D(15)
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: _D(4)
                        visible: list.width > _D(150)

                        Text {
                            objectName: "nameText"
                            width: parent.width
                            elide: Text.ElideRight
                            font.pixelSize: _D(20)
                            color: "#222222"
                            text: row.caption
                        }

                        Item {
                            width: parent.width
                            height: commentText.implicitHeight
                            visible: commentText.text !== "" || versionText.text !== ""

                            Text {
                                id: commentText
                                objectName: "commentText"
                                width: parent.width - versionText.implicitWidth - _D(6)
                                elide: Text.ElideRight
                                font.pixelSize: _D(15)
                                color: "#407070"
                                text: manager.language === "EN" && row.offline && row.address === "离线"
                                      ? "Offline" : row.address
                            }

                            Text {
                                id: versionText
                                anchors.right: parent.right
                                width: Math.min(implicitWidth, parent.width / 2)
                                elide: Text.ElideRight
                                font.pixelSize: _D(15)
                                color: "#407070"
                                text: stbVersion
                            }
                        }
                    }

                    MouseArea {
                        id: faceArea
                        anchors.fill: parent
                        preventStealing: root.dragState
                        onPressed: function(mouse) {
                            var p = mapToItem(row, mouse.x, mouse.y)
                            row.onFacePressed(p.x, p.y)
                        }
                        onPositionChanged: function(mouse) {
                            var p = mapToItem(row, mouse.x, mouse.y)
                            row.onFaceMoved(p.x, p.y)
                        }
                        onReleased: function(mouse) {
                            var p = mapToItem(row, mouse.x, mouse.y)
                            row.onFaceReleased(p.x)
                        }
                        onCanceled: {
                            dragTimer.stop()
                            root.dragState = false
                        }
                        onClicked: {
                            if (!row.dragged)
                                row.select()
                        }
                    }
                }

                // The command dialog of the selected box.
                Image {
                    id: commandButton
                    objectName: "commandButton"

                    function activate() {
                        mainForm.show(dlgStbSignal)
                    }

                    anchors.right: parent.right
                    anchors.rightMargin: _D(8)
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: _D(5)
                    width: _D(26)
                    height: _D(26)
                    sourceSize.width: width
                    sourceSize.height: height
                    source: "/images/stbSignal.png"
                    visible: row.ListView.isCurrentItem && manager.currentModule === "setTopBox"
                             && list.width > _D(144)
                    scale: commandArea.pressed ? 0.9 : 1

                    MouseArea {
                        id: commandArea
                        anchors.fill: parent
                        anchors.leftMargin: -_D(12)
                        anchors.topMargin: -_D(12)
                        onClicked: commandButton.activate()
                    }

                    Accessible.role: Accessible.Button
                    Accessible.name: qsTr("发送命令") + manager.emptyString
                    Accessible.onPressAction: activate()
                }

                Accessible.role: Accessible.ListItem
                Accessible.name: caption
                // Everything the row shows under its name: the address (or state) and the
                // box's software version.
                Accessible.description: [commentText.text, versionText.text].filter(function(s) { return s !== "" })
                                                                              .join(" ")
                Accessible.selectable: true
                Accessible.selected: row.ListView.isCurrentItem
                Accessible.onPressAction: select()
                // Without a pointer to swipe with: "increase" uncovers the buttons of the
                // current row, "decrease" covers them again.
                Accessible.onIncreaseAction: {
                    if (row.ListView.isCurrentItem) {
                        root.animId = faceHide
                        row.forceActiveFocus()
                        uncover()
                    }
                }
                Accessible.onDecreaseAction: closeButtons()
            }

            Accessible.role: Accessible.List
            Accessible.name: qsTr("模板列表") + manager.emptyString
        }
    }

    // The side shadow of the expanded list in portrait.
    Rectangle {
        objectName: "sideShadow"
        x: root.width
        width: root.width > root.stripWidth ? _D(30) : 0
        height: root.height
        visible: root.ifStretch && root.portrait
        opacity: (root.width - root.stripWidth) / (root.fullWidth - root.stripWidth)
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: "#ff808080" }
            GradientStop { position: 0.7; color: "#25808080" }
            GradientStop { position: 1.0; color: "#00000000" }
        }
    }

    // A red button under a row's face. It reacts only when the face has uncovered it up to
    // edge; as a question's handler it answers "是" (all) and "否" (some).
    component ActionButton: Rectangle {
        id: button

        property string caption: ""
        property Item face: null
        property real edge: 0
        // The button exists in this module for this user.
        property bool present: true
        // The row the question is about.
        property int nIndex: -1
        property bool armed: false

        signal triggered()
        signal answered(bool bAll)

        function uncovered() {
            return present && face !== null && face.x >= edge
        }
        function activate() {
            if (uncovered())
                triggered()
        }
        function onYes() { answered(true) }
        function onNo() { answered(false) }
        function onCancel() {}
        // Asked again after a wait: only while the face still uncovers the button.
        function askAgain() { activate() }

        anchors.verticalCenter: parent.verticalCenter
        width: _D(65) - _D(4)
        height: width
        color: "#ff3a32"
        visible: present && face !== null && face.x > x

        Text {
            anchors.fill: parent
            anchors.margins: _D(4)
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            // A caption wider than the square goes on to a second line: words at their
            // spaces, a Chinese caption of four or more characters at its middle.
            wrapMode: Text.Wrap
            font.pixelSize: _D(17)
            color: "white"
            text: /[\s]/.test(button.caption) || button.caption.length < 4 ? button.caption
                  : button.caption.substr(0, Math.ceil(button.caption.length / 2)) + "\n"
                    + button.caption.substr(Math.ceil(button.caption.length / 2))
        }

        MouseArea {
            anchors.fill: parent
            // Whether the face had uncovered the button when the press came; by the release
            // the face may have started to close.
            onPressed: button.armed = button.uncovered()
            onClicked: {
                if (button.armed)
                    button.triggered()
                button.armed = false
            }
        }

        Accessible.role: Accessible.Button
        Accessible.name: caption.replace("\n", "")
        Accessible.onPressAction: activate()
    }

    // Restoring factory settings drops the unsaved edits and returns home, once the question
    // box has finished with the answer. While an upload runs the module stays, as for every
    // way out: the way out that started the upload leaves once the cloud has taken it.
    function leaveAfterRestore() {
        Qt.callLater(function() {
            manager.close()
            if (mainForm.saving)
                mainForm.tellSaving()
            else
                mainForm.closeConfigure()
        })
    }

    // Button actions. Each closes the row's buttons first.
    function removeCurrent() {
        mainForm.animHide()
        var nCurrent = list.currentIndex
        var nNext = nCurrent === list.count - 1 ? list.count - 2 : nCurrent
        if (manager.removeTemplate(nCurrent))
            mainForm.selectCurTemp(nNext)
        else
            mainForm.showTooltip("删除模板出错!")
    }

    function applyAll(nIndex, handler) {
        mainForm.animHide()
        handler.nIndex = nIndex
        questionBox.setBtnText(qsTr("仅在线") + manager.emptyString, qsTr("全部") + manager.emptyString,
                               qsTr("取消") + manager.emptyString)
        mainForm.globalQuestionBox(qsTr("是否复制此设备的全部设置到其它设备？") + manager.emptyString, handler)
    }

    function openDeviceInformation(strAddress) {
        mainForm.animHide()
        textIp = strAddress
        mainForm.show(deviceInformationBox)
    }

    function restoreFactory(nIndex, handler) {
        mainForm.animHide()
        handler.nIndex = nIndex
        questionBox.setBtnText(qsTr("仅此设备") + manager.emptyString, qsTr("全部") + manager.emptyString,
                               qsTr("取消") + manager.emptyString)
        mainForm.globalQuestionBox(qsTr("恢复设备的全部设置到出厂状态？") + manager.emptyString, handler)
    }
}
