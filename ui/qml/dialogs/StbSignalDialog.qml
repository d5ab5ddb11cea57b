import QtQuick 2.15

// A remote command to the box selected in the template list, or to every box of the venue.
// The dialog only composes command, parameter and broadcast flag; the manager addresses the
// boxes and reports the result as a tooltip.
Rectangle {
    id: root

    // The selected option of the current entry: 1, 2 or 3; 0 while the dialog is hidden.
    property int nStatus: 1
    // The edited text of the current text entry.
    property string strMessage: ""
    // What a text entry holds at most, as every text row of the box's settings.
    readonly property int nMaxText: 500

    // One row per command, in the order the list shows them. icon: code points of the
    // symbol shown as the entry's icon; parameter: the fixed parameter, or the default text of
    // a text entry; parameter1..3: the values of the options (for "setVgaDispMode" the option
    // labels as rich text, since the option number is sent); text1, text2: the labels of two
    // options; image1..3: the pictures of three options.
    readonly property var advancedCommands: [
        { icon: [0x21E7], name: QT_TR_NOOP("软件升级"), command: "stb_upgrade", optionType: "standard", parameter: "" },
        { icon: [0x273F], name: QT_TR_NOOP("模块升级"), command: "stb_upgrade", optionType: "upgrade" },
        { icon: [0x2622], name: QT_TR_NOOP("机顶盒关机"), command: "stb_reset", optionType: "standard", parameter: "poweroff" },
        { icon: [0x267B], name: QT_TR_NOOP("重启"), command: "stb_reset", optionType: "doubleOption",
          text1: "机顶盒", text2: "应用", parameter1: "reboot", parameter2: "" },
        { icon: [0x2654], name: "清除触摸屏校准", command: "clearTouchCalibrate", optionType: "standard", parameter: "" },
        { icon: [0x2295], name: "硬件设置", command: "hardwareRegister", optionType: "doubleOption",
          text1: "注册", text2: "注销", parameter1: "register", parameter2: "unregister" },
        { icon: [0x26A0], name: "弹窗警告", command: "messageBox", optionType: "inputText",
          parameter: "设备维护中，请勿随意操作包厢设备！" },
        { icon: [0x1F397, 0xFE0F], name: "滚动字幕", command: "tvScrollText", optionType: "inputText",
          parameter: "您的包厢进入清扫状态，服务员即将入场清理！！！" },
        { icon: [0x25B2], name: "ADB调试", command: "systemDebugMode", optionType: "doubleOption",
          text1: "开启", text2: "关闭", parameter1: "open", parameter2: "close" },
        { icon: [0x1F6AA], name: "房间设置", command: "roomControl", optionType: "doubleOption",
          text1: "开启", text2: "关闭", parameter1: "open", parameter2: "close" },
        { icon: [0x1F525], name: "火警设置", command: "fireAlarm", optionType: "doubleOption",
          text1: "开启", text2: "关闭", parameter1: "start", parameter2: "stop" },
        { icon: [0x25B6], name: "播控", command: "playerControl", optionType: "playerOption",
          image1: "/images/SwitchSong.png", image2: "/images/musicMute.png", image3: "/images/Replay.png",
          parameter1: "switchSong", parameter2: "musicMute", parameter3: "replaySong" },
        { icon: [0x2693], name: "机顶盒IP", command: "setFixedIp", optionType: "doubleOption",
          text1: "自动", text2: "固定", parameter1: "auto", parameter2: "fixed" },
        { icon: [0x1F577, 0xFE0F], name: "连续切歌测试", command: "switchSongTest", optionType: "switchSongOption",
          parameter1: "5m", parameter2: "20m", parameter3: "60m" },
        { icon: [0x1F39E, 0xFE0F], name: "RA VGA分辨率", command: "setVgaDispMode", optionType: "setVgaDispMode",
          parameter1: "1920", parameter2: "1280<br><font size=2><i>59Hz</i></font>",
          parameter3: "1280<br><font size=2><i>60Hz</i></font>" },
        { icon: [0x2721], name: "重置场所号", command: "resetClubId", optionType: "standard", parameter: "" },
        { icon: [0x1F340], name: "重置包厢二维码", command: "resetRoomCode", optionType: "standard", parameter: "" },
        { icon: [0x1F5D1, 0xFE0E], name: "清除酒水图片缓存", command: "removeDrinkImage", optionType: "standard", parameter: "" },
        { icon: [0x1F501], name: "恢复系统", command: "scanMedia", optionType: "standard", parameter: "" }
    ]
    readonly property var standardCommands: advancedCommands.slice(0, 5)

    // The modules of the upgrade entry: the shown text and the parameter sent.
    readonly property var upgradeModules: [
        { modelData: "客户端", param: "clientex" },
        { modelData: "服务程序", param: "server" },
        { modelData: "歌星图片", param: "singermain" },
        { modelData: "歌曲基础库", param: "database" },
        { modelData: "图片资源", param: "skin" }
    ]

    // What a screen reader calls the three pictures of the player options.
    readonly property var playerNames: [QT_TR_NOOP("切歌"), QT_TR_NOOP("静音"), QT_TR_NOOP("重唱")]

    readonly property string title: qsTr("机顶盒命令") + manager.emptyString

    function iconText(codes) {
        return " " + String.fromCodePoint.apply(null, codes) + " "
    }

    function optionCount(entry) {
        return entry.optionType === "doubleOption" ? 2 : 3
    }

    function hasOptions(entry) {
        return ["doubleOption", "playerOption", "switchSongOption", "setVgaDispMode"].indexOf(entry.optionType) >= 0
    }

    // The parameter that the current entry sends, by its kind.
    function currentParameter(entry) {
        if (entry.optionType === "setVgaDispMode")
            return String(nStatus)
        if (entry.optionType === "standard")
            return entry.parameter
        if (entry.optionType === "upgrade")
            return list.strParam
        if (entry.command === "messageBox" || entry.command === "tvScrollText")
            return strMessage
        return nStatus === 1 ? entry.parameter1 : nStatus === 2 ? entry.parameter2 : entry.parameter3
    }

    function send(bBroadcast) {
        var entry = list.model[list.currentIndex]
        if (!entry)
            return
        manager.sendCommand(entry.command, currentParameter(entry), bBroadcast)
        mainForm.hide()
    }

    width: _D(405)
    height: list.count > 4 ? _D(500) : _D(320)
    radius: _D(8)
    color: "white"
    clip: true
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
        if (visible) {
            list.currentIndex = 0
            list.positionViewAtBeginning()
            list.forceActiveFocus()
        } else {
            nStatus = 0
        }
    }

    Keys.onEscapePressed: mainForm.hide()
    Keys.onBackPressed: mainForm.hide()

    // The dialog swallows clicks, so none reaches the mask behind it.
    MouseArea {
        anchors.fill: parent
    }

    ListView {
        id: list
        objectName: "commandList"

        // The module chosen in the upgrade entry.
        property string strParam: "clientex"

        anchors.top: parent.top
        anchors.topMargin: _D(8)
        anchors.bottom: bottomBar.top
        width: parent.width
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: manager.isAdvancedUser ? root.advancedCommands : root.standardCommands

        Keys.onEscapePressed: mainForm.hide()
        Keys.onBackPressed: mainForm.hide()

        // A scope: the list hands the focus to its current row, and a row keeps it in its
        // text while the operator types there.
        delegate: FocusScope {
            id: entryRow

            readonly property var entry: modelData
            readonly property bool isCurrent: ListView.isCurrentItem
            readonly property string shownName: qsTr(entry.name) + manager.emptyString
            readonly property bool isText: entry.optionType === "inputText"

            function makeCurrent() {
                list.currentIndex = index
            }

            objectName: "entry_" + index
            width: list.width
            height: _D(60) + (textBox.visible ? textBox.height : 0)
            // An open drop-down lies over the rows below.
            z: isCurrent ? 1 : 0

            Rectangle {
                anchors.fill: parent
                anchors.margins: _D(3)
                color: "lightskyblue"
                visible: entryRow.isCurrent
            }

            MouseArea {
                anchors.fill: parent
                onClicked: entryRow.makeCurrent()
            }

            Text {
                x: _D(10)
                width: _D(60)
                height: _D(60)
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: _D(25)
                text: root.iconText(entryRow.entry.icon)

                // The name says what the entry does; the symbol adds nothing to hear.
                Accessible.ignored: true
            }

            Text {
                id: nameText
                x: _D(70)
                width: (selector.visible ? selector.x : moduleBox.visible ? moduleBox.x : parent.width) - x - _D(8)
                height: _D(60)
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: _D(25)
                // A long name beside the options shrinks a little before it is cut.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: _D(18)
                elide: Text.ElideRight
                color: "#333333"
                text: entryRow.shownName

                Accessible.ignored: true
            }

            // The options of the entry, one of them selected by a sliding white marker.
            Rectangle {
                id: selector
                objectName: "selector"
                readonly property int nOptions: root.optionCount(entryRow.entry)
                readonly property real optionWidth: width / nOptions

                anchors.right: parent.right
                anchors.rightMargin: _D(15)
                y: (_D(60) - height) / 2
                width: _D(156)
                height: _D(35)
                radius: _D(8)
                color: "#BFBFBF"
                border.width: 1
                border.color: "#999999"
                visible: entryRow.isCurrent && root.hasOptions(entryRow.entry)

                function takeDefault() {
                    if (visible)
                        root.nStatus = 1 // every entry's default election
                }
                onVisibleChanged: takeDefault()
                Component.onCompleted: takeDefault()

                Rectangle {
                    objectName: "slider"
                    width: selector.optionWidth - _D(1)
                    height: parent.height - 2
                    y: 1
                    x: width * (Math.max(root.nStatus, 1) - 1) + _D(1)
                    radius: _D(8)
                    color: "white"

                    Behavior on x {
                        NumberAnimation { duration: 200 }
                    }
                }

                Row {
                    anchors.fill: parent

                    Repeater {
                        model: selector.visible ? selector.nOptions : 0

                        Item {
                            id: option
                            readonly property int nOption: index + 1
                            readonly property var entry: entryRow.entry
                            readonly property string label: entry.optionType === "doubleOption"
                                                            ? (nOption === 1 ? entry.text1 : entry.text2)
                                                            : entry["parameter" + nOption]
                            readonly property string imageSource: entry.optionType === "playerOption"
                                                                  ? entry["image" + nOption] : ""
                            // The label as heard: a picture by its action, rich text without its tags.
                            readonly property string spokenName: imageSource !== ""
                                ? qsTr(root.playerNames[index]) + manager.emptyString
                                : label.replace(/<br>/g, " ").replace(/<[^>]*>/g, "")

                            function select() {
                                root.nStatus = nOption
                            }

                            objectName: "option_" + nOption
                            width: selector.optionWidth
                            height: selector.height

                            Text {
                                anchors.fill: parent
                                visible: option.imageSource === ""
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                textFormat: option.entry.optionType === "doubleOption" ? Text.PlainText : Text.StyledText
                                font.pixelSize: option.entry.optionType === "doubleOption" ? _D(14)
                                              : option.entry.optionType === "setVgaDispMode" ? _D(12) : _D(14)
                                lineHeight: 0.9
                                color: "#333333"
                                text: option.label
                                Accessible.ignored: true
                            }

                            Image {
                                anchors.centerIn: parent
                                visible: option.imageSource !== ""
                                width: _D(30)
                                height: _D(30)
                                sourceSize.width: width
                                sourceSize.height: height
                                fillMode: Image.PreserveAspectFit
                                source: option.imageSource
                                Accessible.ignored: true
                            }

                            MouseArea {
                                anchors.fill: parent
                                onClicked: option.select()
                            }

                            Accessible.role: Accessible.RadioButton
                            Accessible.name: spokenName
                            Accessible.checkable: true
                            Accessible.checked: root.nStatus === nOption
                            Accessible.onPressAction: select()
                            Accessible.onToggleAction: select()
                        }
                    }
                }
            }

            // The module of the upgrade entry. The dialog sends the module that the box
            // shows: a row built again (scrolled away and back) shows the first module again.
            ComboBox {
                id: moduleBox
                objectName: "moduleBox"
                anchors.right: parent.right
                anchors.rightMargin: 22
                y: (_D(60) - height) / 2
                width: _D(142)
                showHeight: _D(32)
                dataHeight: 35
                radius: 25
                textSize: _D(16)
                model: root.upgradeModules
                caption: entryRow.shownName
                visible: entryRow.isCurrent && entryRow.entry.optionType === "upgrade"

                function takeShown() {
                    if (visible)
                        list.strParam = disPlayParam
                }
                onClicked: list.strParam = disPlayParam
                onVisibleChanged: {
                    if (!visible)
                        hideParam()
                    takeShown()
                }
                Component.onCompleted: takeShown()
            }

            // The free text of a text entry, starting from the entry's default text each time
            // it shows.
            Rectangle {
                id: textBox
                x: _D(20)
                y: _D(50)
                width: parent.width - _D(40)
                height: nameText.font.pixelSize * 1.6
                radius: _D(8)
                border.width: 1
                border.color: "grey"
                visible: entryRow.isCurrent && entryRow.isText

                onVisibleChanged: {
                    if (!visible)
                        return
                    messageInput.text = entryRow.entry.parameter
                    // Set here too: a text that did not change tells no one.
                    root.strMessage = messageInput.text
                    // The row has grown: its text box comes into view, above the buttons.
                    Qt.callLater(list.positionViewAtIndex, index, ListView.Contain)
                }

                TextInput {
                    id: messageInput
                    objectName: "messageInput"
                    anchors.fill: parent
                    leftPadding: _D(8)
                    rightPadding: _D(8)
                    verticalAlignment: TextInput.AlignVCenter
                    font.pixelSize: _D(14)
                    maximumLength: root.nMaxText
                    selectByMouse: true
                    clip: true
                    onTextChanged: {
                        if (textBox.visible)
                            root.strMessage = text
                    }

                    Accessible.role: Accessible.EditableText
                    Accessible.name: entryRow.shownName
                }
            }

            Accessible.role: Accessible.ListItem
            Accessible.name: shownName
            Accessible.selectable: true
            Accessible.selected: isCurrent
            Accessible.onPressAction: makeCurrent()
        }
    }

    Rectangle {
        id: bottomBar
        anchors.bottom: parent.bottom
        width: parent.width
        height: _D(80)
        radius: root.radius
        color: "#F2F2F2"

        // Square at the top, where the bar meets the list.
        Rectangle {
            width: parent.width
            height: parent.radius
            color: parent.color
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: _D(16)
            spacing: _D(16)

            TextButton {
                objectName: "cancelButton"
                title: qsTr("取消") + manager.emptyString
                onClicked: mainForm.hide()
            }

            TextButton {
                objectName: "broadcastButton"
                title: qsTr("广播") + manager.emptyString
                onClicked: root.send(true)
            }

            TextButton {
                objectName: "sendButton"
                defaultBtn: true
                title: qsTr("发送") + manager.emptyString
                onClicked: root.send(false)
            }
        }
    }

    Accessible.role: Accessible.Dialog
    Accessible.name: title
}
