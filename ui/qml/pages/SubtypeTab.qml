import QtQuick 2.15
import vod.zoqua.CModel 1.0

// The strip of group tabs: which parameter group of the current template the grid shows.
Rectangle {
    id: root

    property alias listName: tabs

    color: "white"

    ListModelSubtype {
        id: groups
    }

    // A press anywhere on the strip gives the tabs the focus and goes on.
    MouseArea {
        objectName: "stripFocusArea"
        anchors.fill: parent
        // Above the tabs, which take their own presses.
        z: 1
        propagateComposedEvents: true
        onPressed: function(mouse) {
            tabs.forceActiveFocus()
            mouse.accepted = false
        }
    }

    ListView {
        id: tabs
        objectName: "tabs"

        function choose(nIndex) {
            currentIndex = nIndex
            manager.selectSubtype(nIndex)
        }

        x: _D(15)
        width: parent.width - x
        height: parent.height
        orientation: ListView.Horizontal
        spacing: count > 0 ? Math.max(0, Math.min(_D(100), width / count - _D(100))) : 0
        keyNavigationWraps: true
        currentIndex: 0
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        model: groups

        // A wrapping list takes every key; Escape and Back go to the configuration area first.
        Keys.forwardTo: [rectConfigureArea]
        Keys.onLeftPressed: choose((currentIndex + count - 1) % count)
        Keys.onRightPressed: choose((currentIndex + 1) % count)

        delegate: Item {
            id: tab
            readonly property string caption: propName

            width: tabText.implicitWidth + _D(20)
            height: tabs.height

            Rectangle {
                anchors.centerIn: tabText
                width: Math.max(_D(100), tabText.implicitWidth + _D(10))
                height: tabText.implicitHeight + _D(10)
                radius: _D(5)
                color: "transparent"
                border.width: 1
                border.color: "grey"
                visible: tabArea.pressed
            }

            Text {
                id: tabText
                anchors.centerIn: parent
                font.pixelSize: _D(22)
                color: "blue"
                text: tab.caption
            }

            Rectangle {
                anchors.top: tabText.bottom
                anchors.topMargin: _D(2)
                anchors.horizontalCenter: tabText.horizontalCenter
                width: tabText.implicitWidth
                height: 2
                color: "blue"
                visible: tab.ListView.isCurrentItem
            }

            MouseArea {
                id: tabArea
                anchors.fill: parent
                onClicked: tabs.choose(index)
            }

            Accessible.role: Accessible.PageTab
            Accessible.name: caption
            Accessible.selectable: true
            Accessible.selected: tab.ListView.isCurrentItem
            Accessible.onPressAction: tabs.choose(index)
        }
    }
}
