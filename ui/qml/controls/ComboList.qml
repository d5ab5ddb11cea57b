import QtQuick 2.15

// The parameter page's drop-down list of choices. The owner gives it the choice model (a
// ListModelComboList: role propName, property curIndex, setModuleId and setCurItemText),
// shows and hides it, and takes the picked text from selected().
Rectangle {
    id: root

    property var model: null
    // Never taller than this; the default is half of the frame that holds the list.
    property real maxHeight: parent ? parent.height / 2 : _D(300)
    readonly property int currentIndex: list.currentIndex
    property string listName: qsTr("选项列表")
    property string emptyChoiceName: qsTr("无")

    // A choice was clicked; text is its name.
    signal selected(string text)
    // The list wants to be hidden: 210 ms after a pick, or on Escape or Back.
    signal hideRequested()

    function updateData(module, curSel) {
        if (!model)
            return
        model.setModuleId(module)
        model.setCurItemText(curSel)
    }

    function pick(index) {
        list.currentIndex = index
        selected(list.currentItem ? list.currentItem.choiceText : "")
        hideTimer.restart()
    }

    width: _D(310)
    height: Math.min(_D(list.count * 40 + 5), maxHeight)
    radius: _D(8)
    color: "white"
    // Hidden like a dialog: the frame fades it in and out.
    opacity: 0
    scale: 0.5
    visible: opacity > 0

    onVisibleChanged: {
        if (visible) {
            list.forceActiveFocus()
            list.currentIndex = model ? model.curIndex : -1
            if (list.currentIndex >= 0)
                list.positionViewAtIndex(list.currentIndex, ListView.Contain)
        } else {
            list.currentIndex = -1
        }
    }

    Timer {
        id: hideTimer
        interval: 210
        onTriggered: root.hideRequested()
    }

    ListView {
        id: list
        anchors.fill: parent
        anchors.topMargin: _D(2)
        anchors.bottomMargin: _D(2)
        clip: true
        model: root.model
        currentIndex: -1
        boundsBehavior: Flickable.StopAtBounds
        highlightMoveDuration: 0

        Keys.onEscapePressed: root.hideRequested()
        Keys.onBackPressed: root.hideRequested()

        delegate: Item {
            id: row
            readonly property string choiceText: propName
            width: list.width
            height: _D(40)

            Rectangle {
                anchors.fill: parent
                anchors.margins: _D(3)
                radius: _D(4)
                color: "lightskyblue"
                visible: row.ListView.isCurrentItem
            }

            Text {
                anchors.fill: parent
                anchors.leftMargin: _D(10)
                anchors.rightMargin: _D(10)
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: _D(20)
                color: "black"
                elide: Text.ElideRight
                text: row.choiceText
            }

            MouseArea {
                anchors.fill: parent
                onClicked: root.pick(index)
            }

            Accessible.role: Accessible.ListItem
            // The empty choice (no value) is read as such.
            Accessible.name: choiceText !== "" ? choiceText : root.emptyChoiceName
            Accessible.selectable: true
            Accessible.selected: row.ListView.isCurrentItem
            Accessible.onPressAction: root.pick(index)
        }
    }

    Accessible.role: Accessible.List
    Accessible.name: listName
}
