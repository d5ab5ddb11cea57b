import QtQuick 2.15

// The language drop-down under the home page's language selector.
Rectangle {
    id: root

    function choose(nIndex) {
        languages.currentIndex = nIndex
        manager.switchLanguage(choices.get(nIndex).code)
        hideTimer.restart()
    }

    x: parent && parent.height > parent.width ? _D(50) : _D(70)
    y: _D(90)
    width: _D(90)
    height: languages.count * _D(28) + _D(1)
    radius: _D(4)
    color: "white"
    border.width: 1
    border.color: "#dcdcdc"
    opacity: 0
    scale: 0.5
    visible: opacity > 0
    transformOrigin: Item.TopLeft

    Behavior on opacity {
        NumberAnimation { duration: 200; easing.type: Easing.InQuad }
    }
    Behavior on scale {
        NumberAnimation { duration: 200; easing.type: Easing.InQuad }
    }

    onVisibleChanged: {
        if (visible)
            languages.currentIndex = manager.language === "EN" ? 1 : 0
    }

    Keys.onEscapePressed: mainForm.hide()
    Keys.onBackPressed: mainForm.hide()
    Keys.onUpPressed: languages.decrementCurrentIndex()
    Keys.onDownPressed: languages.incrementCurrentIndex()
    Keys.onReturnPressed: choose(languages.currentIndex)

    Timer {
        id: hideTimer
        interval: 210
        onTriggered: mainForm.hide()
    }

    ListModel {
        id: choices
        ListElement { name: "中文"; code: "ZH" }
        ListElement { name: "English"; code: "EN" }
    }

    ListView {
        id: languages
        objectName: "languages"
        anchors.fill: parent
        interactive: false
        model: choices
        highlightMoveDuration: _D(120)
        highlight: Item {
            Rectangle {
                x: _D(1)
                width: parent.width - _D(2)
                height: _D(28)
                color: "#d2dff8"
            }
        }

        delegate: Item {
            id: entry
            objectName: "language_" + code
            width: languages.width
            height: _D(28)

            Text {
                x: _D(3)
                anchors.verticalCenter: parent.verticalCenter
                font.pixelSize: _D(16)
                color: "#333333"
                text: name
            }

            MouseArea {
                anchors.fill: parent
                onClicked: root.choose(index)
            }

            Accessible.role: Accessible.ListItem
            Accessible.name: name
            Accessible.selectable: true
            Accessible.selected: entry.ListView.isCurrentItem
            Accessible.onPressAction: root.choose(index)
        }
    }

    Accessible.role: Accessible.Dialog
    Accessible.name: qsTr("语言") + manager.emptyString
}
