import QtQuick 2.15
import vod.zoqua.CModel 1.0

// The template list of the open module (the venue's boxes in the set-top box module): the
// operator selects the current template, adds one, and opens a box's device information.
Rectangle {
    id: root

    // The row-hide animation of the row pressed last.
    property var animId: null
    // In portrait the list is wider than its strip.
    property bool ifStretch: width > _D(72)
    property alias listName: list
    property bool dragState: false
    property bool isHideOffline: false
    // The address of the row whose device information was opened last.
    property string textIp: ""

    function collapse() {
        if (mainForm.uiOrentation === 1) {
            state = "collapse"
            widthAnimation.to = _D(72)
            widthAnimation.restart()
        }
        mainForm.animHide()
    }

    function expand() {
        if (mainForm.uiOrentation === 1) {
            state = "expanded"
            widthAnimation.to = _D(330)
            widthAnimation.restart()
        }
    }

    function hideFilterStb() {}

    function animHide() {
        if (animId)
            animId.start()
    }

    function shorten() {
        collapse()
    }

    // Whether the current template is locked against edits.
    function ifLock() {
        return list.currentItem ? list.currentItem.readOnly : false
    }

    function openDeviceInformation(nIndex, strAddress) {
        textIp = strAddress
        mainForm.show(deviceInformationBox)
    }

    color: "white"
    clip: true
    state: "expanded"

    states: [
        State { name: "collapse" },
        State { name: "expanded" }
    ]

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

    Image {
        id: addButton
        objectName: "addButton"

        function activate() {
            mainForm.show(rectAddTemp)
        }

        x: _D(21)
        y: _D(21)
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

    ListView {
        id: list
        objectName: "templateList"

        anchors.top: parent.top
        anchors.topMargin: addButton.visible ? _D(21) + _D(50) : _D(21) + _D(5)
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 4
        width: parent.width
        clip: true
        model: templates
        currentIndex: manager.curRoom
        boundsBehavior: Flickable.StopAtBounds
        highlightMoveDuration: _D(120)
        highlightResizeDuration: 100
        onCurrentIndexChanged: manager.selectTemplate(currentIndex)

        highlight: Item {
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
            readonly property bool shown: !(root.isHideOffline && propComment === "离线")

            width: list.width
            height: shown ? _D(65) : 0
            visible: shown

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
                anchors.right: icon.right
                anchors.bottom: icon.bottom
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
                anchors.right: infoButton.visible ? infoButton.left : parent.right
                anchors.rightMargin: _D(10)
                anchors.verticalCenter: parent.verticalCenter
                spacing: _D(4)
                visible: list.width > _D(150)

                Text {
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
                        width: parent.width - versionText.implicitWidth - _D(6)
                        elide: Text.ElideRight
                        font.pixelSize: _D(15)
                        color: "#407070"
                        text: manager.language === "EN" && row.address === "离线" ? "Offline" : row.address
                    }

                    Text {
                        id: versionText
                        anchors.right: parent.right
                        font.pixelSize: _D(15)
                        color: "#407070"
                        text: stbVersion
                    }
                }
            }

            MouseArea {
                anchors.fill: parent
                onClicked: {
                    list.forceActiveFocus()
                    mainForm.selectCurTemp(index)
                    root.expand()
                }
            }

            // A box's device information: account, hardware address and network address.
            Image {
                id: infoButton
                objectName: "deviceInfoButton"

                function activate() {
                    root.openDeviceInformation(index, row.address)
                }

                anchors.right: parent.right
                anchors.rightMargin: _D(12)
                anchors.verticalCenter: parent.verticalCenter
                width: _D(26)
                height: _D(26)
                sourceSize.width: width
                sourceSize.height: height
                source: "/images/ellipsis.png"
                visible: manager.isStbModule && row.ListView.isCurrentItem && list.width > _D(144)
                scale: infoArea.pressed ? 0.9 : 1

                MouseArea {
                    id: infoArea
                    anchors.fill: parent
                    anchors.margins: -_D(10)
                    onClicked: infoButton.activate()
                }

                Accessible.role: Accessible.Button
                Accessible.name: qsTr("设备信息") + manager.emptyString
                Accessible.onPressAction: activate()
            }

            Accessible.role: Accessible.ListItem
            Accessible.name: caption
            Accessible.selectable: true
            Accessible.selected: row.ListView.isCurrentItem
            Accessible.onPressAction: mainForm.selectCurTemp(index)
        }

        Accessible.role: Accessible.List
        Accessible.name: qsTr("模板列表") + manager.emptyString
    }
}
