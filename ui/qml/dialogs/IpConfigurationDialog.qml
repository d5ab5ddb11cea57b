import QtQuick 2.15

// A box's own address configuration: the mode ("静态IP" or "DHCP") and address, subnet mask,
// gateway and two DNS servers, the six fields of the value joined by "|". The opener sets
// ipConfigure to the row's value; 确定 hands the new value on by setIpConfigure.
Rectangle {
    id: root

    // The value shown; a text of six fields fills the dialog, any other changes nothing.
    property string ipConfigure: ""
    property bool bStatic: false
    readonly property var fieldNames: ["ipAddress", "netmask", "gateway", "dns", "dns2"]

    signal setIpConfigure(var ipConfigure)

    function fieldInput(nIndex) {
        return fieldRepeater.itemAt(nIndex).input
    }

    // Every field's input; none while the dialog is still being built.
    function setFields(texts) {
        for (var i = 0; i < 5; ++i) {
            var field = fieldRepeater.itemAt(i)
            if (field)
                field.input.text = texts[i]
        }
    }

    function fieldText(nIndex) {
        return fieldInput(nIndex).text
    }

    function loadValue(strValue) {
        var parts = String(strValue).split("|")
        if (parts.length !== 6)
            return
        bStatic = parts[0] !== "DHCP"
        setFields(parts.slice(1))
    }

    // Back to DHCP with empty fields, so that a value of another shape never shows the
    // previous box's addresses. The opener calls it before it sets ipConfigure; a hidden
    // dialog is reset too, and the next ipConfigure always loads, even the same text again.
    function reset() {
        ipConfigure = ""
        bStatic = false
        setFields(["", "", "", "", ""])
    }

    function composedValue() {
        var parts = [bStatic ? "静态IP" : "DHCP"]
        for (var i = 0; i < 5; ++i)
            parts.push(fieldText(i))
        return parts.join("|")
    }

    // A fixed address needs a valid address and subnet mask; gateway and DNS servers may be
    // left empty. The first field that fails is named in the tooltip and takes the focus.
    function firstInvalidField() {
        if (!bStatic)
            return -1
        for (var i = 0; i < 5; ++i) {
            var strText = fieldText(i)
            var bValid = i === 1 ? stbValues.isNetmask(strText)
                                 : (i >= 2 && strText === "") || stbValues.isAddress(strText)
            if (!bValid)
                return i
        }
        return -1
    }

    function cancel() {
        mainForm.hide()
    }

    function accept() {
        var nInvalid = firstInvalidField()
        if (nInvalid >= 0) {
            var strLabel = fieldRepeater.itemAt(nInvalid).caption
            mainForm.showTooltip(qsTr("请输入正确的%1").arg(strLabel) + manager.emptyString)
            fieldInput(nInvalid).forceActiveFocus()
            fieldInput(nInvalid).selectAll()
            return
        }
        var strValue = composedValue()
        mainForm.hide()
        setIpConfigure(strValue)
    }

    onIpConfigureChanged: loadValue(ipConfigure)

    width: _D(490)
    height: _D(410)
    radius: _D(8)
    color: "white"
    opacity: 0
    scale: 0
    visible: opacity > 0

    Behavior on opacity {
        NumberAnimation { duration: 200; easing.type: Easing.InQuad }
    }
    Behavior on scale {
        NumberAnimation { duration: 200; easing.type: Easing.InQuad }
    }

    onVisibleChanged: {
        if (visible && bStatic)
            fieldInput(0).forceActiveFocus()
        else if (!visible)
            reset()
    }

    Keys.onEscapePressed: cancel()
    Keys.onBackPressed: cancel()

    MouseArea {
        anchors.fill: parent
    }

    Text {
        id: title
        anchors.horizontalCenter: parent.horizontalCenter
        y: _D(18)
        height: _D(26)
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: _D(22)
        color: "black"
        text: qsTr("本机IP配置") + manager.emptyString

        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Row {
        id: modeRow
        x: _D(87)
        anchors.top: title.bottom
        anchors.topMargin: _D(20)
        height: _D(25)
        spacing: _D(12)

        Text {
            id: modeLabel
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: _D(18)
            color: "black"
            text: qsTr("IP分配方式:") + manager.emptyString
        }

        Text {
            objectName: "modeText"
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: _D(18)
            color: "black"
            text: root.bStatic ? "静态IP" : "DHCP"

            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        // Track white with a grey knob on the right while static, the other way round for DHCP.
        Rectangle {
            id: modeSwitch
            objectName: "modeSwitch"

            function toggle() {
                root.bStatic = !root.bStatic
                // A field that cannot be typed into keeps no keyboard.
                if (root.bStatic)
                    root.fieldInput(0).forceActiveFocus()
                else
                    root.forceActiveFocus()
            }

            anchors.verticalCenter: parent.verticalCenter
            width: _D(60)
            height: _D(25)
            radius: height / 2
            color: root.bStatic ? "white" : "#FFC5C1C1"
            border.width: 1
            border.color: "grey"

            Rectangle {
                x: root.bStatic ? parent.width - width - _D(2) : _D(2)
                anchors.verticalCenter: parent.verticalCenter
                width: parent.height - _D(4)
                height: width
                radius: width / 2
                color: root.bStatic ? "#FFC5C1C1" : "white"
                border.width: 1
                border.color: "grey"

                Behavior on x {
                    NumberAnimation { duration: 200; easing.type: Easing.OutBack }
                }
            }

            MouseArea {
                anchors.fill: parent
                onClicked: modeSwitch.toggle()
            }

            Accessible.role: Accessible.CheckBox
            Accessible.name: modeLabel.text.replace(/[:：]\s*$/, "")
            Accessible.checkable: true
            Accessible.checked: root.bStatic
            Accessible.onPressAction: toggle()
            Accessible.onToggleAction: toggle()
        }
    }

    Column {
        id: fields
        x: _D(87)
        anchors.top: modeRow.bottom
        anchors.topMargin: _D(18)
        // Tighter than the rows' height asks for, so that the buttons keep their margin below.
        spacing: _D(6)

        Repeater {
            id: fieldRepeater
            model: [
                QT_TR_NOOP("静态IP："), QT_TR_NOOP("子网掩码："), QT_TR_NOOP("网关："),
                QT_TR_NOOP("DNS："), QT_TR_NOOP("DNS2：")
            ]

            Item {
                id: field
                readonly property string label: qsTr(modelData) + manager.emptyString
                // The label without its colon, as a screen reader and the tooltip name the field.
                readonly property string caption: label.replace(/[:：]\s*$/, "")
                property alias input: input

                objectName: root.fieldNames[index]
                width: _D(300)
                height: _D(40)

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    font.pixelSize: _D(18)
                    color: "black"
                    opacity: root.bStatic ? 1 : 0.3
                    text: field.label
                }

                Rectangle {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: _D(160)
                    height: _D(30)
                    radius: _D(4)
                    color: root.bStatic ? "white" : "#f4f4f4"
                    border.width: 1
                    border.color: input.activeFocus ? "#478be7" : "#c8c8c8"

                    TextInput {
                        id: input
                        objectName: "input"
                        readonly property string placeholderText: "0.0.0.0"

                        anchors.fill: parent
                        leftPadding: _D(8)
                        rightPadding: _D(8)
                        verticalAlignment: TextInput.AlignVCenter
                        font.pixelSize: _D(16)
                        color: root.bStatic ? "black" : "#808080"
                        maximumLength: 15
                        inputMethodHints: Qt.ImhPreferNumbers
                        selectByMouse: root.bStatic
                        readOnly: !root.bStatic
                        activeFocusOnPress: root.bStatic
                        clip: true
                        activeFocusOnTab: true
                        onAccepted: root.accept()

                        Accessible.role: Accessible.EditableText
                        Accessible.name: field.caption
                        Accessible.description: placeholderText
                        Accessible.readOnly: readOnly
                        Accessible.focusable: true
                        Accessible.focused: activeFocus
                        Accessible.onPressAction: {
                            if (root.bStatic)
                                input.forceActiveFocus()
                        }
                    }

                    Text {
                        anchors.fill: parent
                        leftPadding: _D(8)
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: _D(16)
                        color: "#b0b0b0"
                        visible: input.text.length === 0 && input.preeditText.length === 0
                        text: input.placeholderText
                    }
                }
            }
        }
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: _D(18)
        spacing: _D(30)

        TextButton {
            objectName: "ipCancel"
            title: qsTr("取消") + manager.emptyString
            onClicked: root.cancel()
        }

        TextButton {
            objectName: "ipOk"
            defaultBtn: true
            title: qsTr("确定") + manager.emptyString
            onClicked: root.accept()
        }
    }

    Accessible.role: Accessible.Dialog
    Accessible.name: title.text
}
