import QtQuick 2.15

// The automatic power-off schedule of a box: on flag, days, time, action and broadcast flag,
// the five fields of the value joined by "|". The opener loads the row's value with
// setTextValue and passes a handle whose onSaveSettings(label, value) or onClosed() hears the
// answer.
Rectangle {
    id: root

    readonly property string strLabel: "自动关机:"
    readonly property var dayTexts: ["一 ", "二 ", "三 ", "四 ", "五 ", "六 ", "日 "]

    property int nOpen: 0
    property string strOffDate: ""
    property string strOffTime: "00:00"
    property string strCommand: "poweroff"
    property int nBroadcast: 0
    // The value last loaded or composed.
    property string strDate: ""
    property var dlgHandle: null

    readonly property bool bOn: nOpen === 1
    readonly property string strHour: strOffTime.split(":")[0]
    readonly property string strMinute: {
        var parts = strOffTime.split(":")
        return parts.length > 1 ? parts[1] : "00"
    }

    signal poweroffDateChanged()

    // Loads a value of five or more fields; any other text changes nothing.
    function setTextValue(strText) {
        var parts = String(strText).split("|")
        if (parts.length < 5)
            return
        nOpen = parseInt(parts[0], 10) === 1 ? 1 : 0
        strOffDate = parts[1]
        strOffTime = parts[2]
        strCommand = parts[3]
        nBroadcast = parseInt(parts[4], 10) === 1 ? 1 : 0
        strDate = strText
        poweroffDateChanged()
    }

    // Back to what a box has that was never given a schedule, so that a value of another
    // shape never shows the previous box's schedule. The opener calls it before it loads
    // the row's value; a hidden dialog is reset too.
    function reset() {
        nOpen = 0
        strOffDate = ""
        strOffTime = "00:00"
        strCommand = "poweroff"
        nBroadcast = 0
        strDate = ""
        setTextValue(stbValues.settingDefault("autoPoweroffParam"))
    }

    function composedValue() {
        return nOpen + "|" + strOffDate + "|" + strOffTime + "|" + strCommand + "|" + nBroadcast
    }

    function twoDigits(n) {
        return n < 10 ? "0" + n : String(n)
    }

    function numberOf(strText) {
        var n = parseInt(strText, 10)
        return isNaN(n) ? 0 : n
    }

    // Hours wrap upwards and stop at 00 downwards; minutes move by 5 the same way.
    function stepHour(bUp) {
        var n = numberOf(strHour) + (bUp ? 1 : -1)
        if (n > 23 || n < 0)
            n = 0
        strOffTime = twoDigits(n) + ":" + strMinute
    }

    function stepMinute(bUp) {
        var n = numberOf(strMinute) + (bUp ? 5 : -5)
        if (n > 59 || n < 0)
            n = 0
        strOffTime = strHour + ":" + twoDigits(n)
    }

    function dayToken(strDay) {
        return "星期" + strDay
    }

    function isDayTicked(strDay) {
        return strOffDate.indexOf(dayToken(strDay)) >= 0
    }

    // Ticked days are appended in the order of ticking; unticking takes the token out.
    function toggleDay(strDay) {
        if (!bOn)
            return
        var strToken = dayToken(strDay)
        if (isDayTicked(strDay))
            strOffDate = strOffDate.split(strToken).join("")
        else
            strOffDate = strOffDate + strToken
    }

    function cancel() {
        mainForm.hide()
        if (dlgHandle && typeof dlgHandle.onClosed === "function")
            dlgHandle.onClosed()
    }

    function accept() {
        strDate = composedValue()
        var strValue = strDate
        mainForm.hide()
        if (dlgHandle && typeof dlgHandle.onSaveSettings === "function")
            dlgHandle.onSaveSettings(strLabel, strValue)
    }

    width: _D(410)
    height: _D(460)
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
        if (!visible)
            reset()
    }
    Component.onCompleted: reset()

    Keys.onEscapePressed: cancel()
    Keys.onBackPressed: cancel()

    MouseArea {
        anchors.fill: parent
    }

    Text {
        id: title
        anchors.horizontalCenter: parent.horizontalCenter
        y: _D(20)
        font.pixelSize: _D(25)
        font.bold: true
        color: "black"
        text: qsTr("自动关机设置") + manager.emptyString

        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    // On/off: the white half lies under the active label.
    Rectangle {
        id: onSwitch
        objectName: "poweroffSwitch"
        anchors.right: parent.right
        anchors.rightMargin: _D(38)
        y: _D(70)
        width: _D(140)
        height: _D(30)
        radius: _D(8)
        color: "#999999"
        border.width: 1
        border.color: "#a0a0a0"

        function toggle() {
            root.nOpen = root.bOn ? 0 : 1
        }

        Rectangle {
            x: root.bOn ? 1 : parent.width / 2
            y: 1
            width: parent.width / 2 - 1
            height: parent.height - 2
            radius: parent.radius
            color: "white"
        }

        Text {
            width: parent.width / 2
            height: parent.height
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: _D(16)
            color: root.bOn ? "black" : "#a0a0a0"
            text: qsTr("开 启") + manager.emptyString
        }

        Text {
            x: parent.width / 2
            width: parent.width / 2
            height: parent.height
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: _D(16)
            color: root.bOn ? "#a0a0a0" : "black"
            text: qsTr("关 闭") + manager.emptyString
        }

        MouseArea {
            anchors.fill: parent
            onClicked: onSwitch.toggle()
        }

        Accessible.role: Accessible.CheckBox
        Accessible.name: title.text
        Accessible.checkable: true
        Accessible.checked: root.bOn
        Accessible.onPressAction: toggle()
        Accessible.onToggleAction: toggle()
    }

    Row {
        id: commandRow
        x: _D(50)
        anchors.top: onSwitch.bottom
        anchors.topMargin: _D(20)
        spacing: _D(50)

        Repeater {
            model: [
                { name: "poweroffCommand", text: QT_TR_NOOP("关机"), value: "poweroff" },
                { name: "rebootCommand", text: QT_TR_NOOP("重启"), value: "reboot" },
                { name: "sleepCommand", text: QT_TR_NOOP("休眠"), value: "sleep" }
            ]

            RadioButtonEx {
                objectName: modelData.name
                strText: qsTr(modelData.text) + manager.emptyString
                textColor: root.bOn ? "black" : "#a0a0a0"
                mouseEnabled: root.bOn
                bChecked: root.strCommand === modelData.value
                onClicked: root.strCommand = modelData.value
            }
        }
    }

    RadioButtonEx {
        id: broadcast
        objectName: "broadcastCommand"
        x: _D(50)
        anchors.top: commandRow.bottom
        anchors.topMargin: _D(20)
        strText: qsTr("广播指令") + manager.emptyString
        textColor: root.bOn ? "black" : "#a0a0a0"
        mouseEnabled: root.bOn
        bChecked: root.nBroadcast === 1
        onClicked: root.nBroadcast = root.nBroadcast === 1 ? 0 : 1
    }

    // Hour and minute, each with its unit and the arrows that step it. The arrows work
    // whether the schedule is on or off.
    Row {
        id: timeRow
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: broadcast.bottom
        anchors.topMargin: _D(40)
        spacing: _D(30)

        Repeater {
            model: [
                { name: "hour", unit: QT_TR_NOOP("时"), up: QT_TR_NOOP("增加小时"), down: QT_TR_NOOP("减少小时") },
                { name: "minute", unit: QT_TR_NOOP("分"), up: QT_TR_NOOP("增加分钟"), down: QT_TR_NOOP("减少分钟") }
            ]

            Row {
                id: timePart
                readonly property var part: modelData
                readonly property bool bHour: part.name === "hour"

                function step(bUp) {
                    if (bHour)
                        root.stepHour(bUp)
                    else
                        root.stepMinute(bUp)
                }

                spacing: _D(12)

                Item {
                    width: _D(68) + unitText.implicitWidth
                    height: valueText.implicitHeight

                    Text {
                        id: valueText
                        objectName: modelData.name + "Text"
                        width: _D(68)
                        horizontalAlignment: Text.AlignHCenter
                        font.pixelSize: _D(40)
                        font.bold: true
                        color: root.bOn ? "#ff2a80" : "#a0a0a0"
                        text: timePart.bHour ? root.strHour : root.strMinute

                        Accessible.role: Accessible.StaticText
                        Accessible.name: text + unitText.text
                    }

                    Text {
                        id: unitText
                        anchors.left: valueText.right
                        anchors.baseline: valueText.baseline
                        font.pixelSize: _D(20)
                        font.bold: true
                        color: "black"
                        text: qsTr(modelData.unit) + manager.emptyString
                    }
                }

                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: _D(20)

                    Repeater {
                        model: [true, false]

                        Image {
                            id: arrow
                            readonly property bool bUp: modelData
                            readonly property string caption: qsTr(bUp ? timePart.part.up : timePart.part.down)
                                                              + manager.emptyString
                            objectName: timePart.part.name + (bUp ? "Up" : "Down")
                            width: _D(14)
                            height: _D(9)
                            sourceSize.width: width
                            sourceSize.height: height
                            rotation: bUp ? 180 : 0
                            source: "/images/drop.png"

                            MouseArea {
                                anchors.fill: parent
                                anchors.margins: -_D(10)
                                onClicked: timePart.step(arrow.bUp)
                            }

                            Accessible.role: Accessible.Button
                            Accessible.name: caption
                            Accessible.onPressAction: timePart.step(bUp)
                        }
                    }
                }
            }
        }
    }

    // The days: a box can be ticked while the schedule is on.
    Row {
        id: dayArea
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: buttons.top
        anchors.bottomMargin: _D(22)
        height: _D(80)
        spacing: _D(8)

        Text {
            font.pixelSize: _D(18)
            color: "black"
            text: qsTr("星期: ") + manager.emptyString
        }

        Grid {
            columns: 4
            rows: 2
            spacing: _D(10)

            Repeater {
                model: root.dayTexts

                Item {
                    id: day
                    readonly property string strDay: modelData
                    readonly property bool bTicked: root.isDayTicked(strDay)
                    objectName: "day" + index

                    width: dayBox.width + _D(4) + dayText.implicitWidth
                    height: _D(30)

                    Rectangle {
                        id: dayBox
                        anchors.verticalCenter: parent.verticalCenter
                        width: _D(22)
                        height: _D(22)
                        color: "#80000000"
                        border.width: _D(2)
                        border.color: day.bTicked && root.bOn ? "white" : "#a0a0a0"

                        Text {
                            anchors.centerIn: parent
                            font.pixelSize: _D(17)
                            font.bold: true
                            color: "#ff2a80"
                            text: "✓"
                            visible: day.bTicked && root.bOn
                        }
                    }

                    Text {
                        id: dayText
                        anchors.left: dayBox.right
                        anchors.leftMargin: _D(4)
                        anchors.verticalCenter: parent.verticalCenter
                        font.pixelSize: _D(18)
                        color: root.bOn ? "black" : "#a0a0a0"
                        text: day.strDay
                    }

                    MouseArea {
                        anchors.fill: parent
                        enabled: root.bOn
                        onClicked: root.toggleDay(day.strDay)
                    }

                    Accessible.role: Accessible.CheckBox
                    Accessible.name: root.dayToken(day.strDay).trim()
                    Accessible.checkable: true
                    Accessible.checked: bTicked
                    Accessible.onPressAction: root.toggleDay(strDay)
                    Accessible.onToggleAction: root.toggleDay(strDay)
                }
            }
        }
    }

    Row {
        id: buttons
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: _D(20)
        spacing: _D(30)

        TextButton {
            objectName: "poweroffCancel"
            title: qsTr("取消") + manager.emptyString
            onClicked: root.cancel()
        }

        TextButton {
            objectName: "poweroffOk"
            defaultBtn: true
            title: qsTr("确定") + manager.emptyString
            onClicked: root.accept()
        }
    }

    Accessible.role: Accessible.Dialog
    Accessible.name: title.text
}
