import QtQuick 2.15
import vod.zoqua.CModel 1.0

// A box's network address, hardware address and cloud account, each copied to the
// clipboard by a click on its box.
Rectangle {
    id: root

    // The address of the row the dialog was opened for (the template list sets it).
    property string textIp: categoryList.textIp
    property string textMac: ""
    property string textId: ""
    // The row the dialog shows: the template list's current row when it opened.
    property int nRow: -1

    // The account and the hardware address are read for the dialog's own row, so they
    // never show another box's values, whichever box's page was built last.
    function refresh() {
        if (nRow < 0)
            return
        textId = boxes.accountAt(nRow)
        textMac = boxes.macAt(nRow)
    }

    function copied() {
        mainForm.hide()
        mainForm.showTooltip(qsTr("文本已复制!") + manager.emptyString)
    }

    width: _D(490)
    height: _D(290)
    radius: _D(8)
    color: "white"
    opacity: 0
    scale: 0.5
    visible: opacity > 0

    Behavior on opacity {
        NumberAnimation { duration: 200; easing.type: Easing.InOutQuart }
    }
    Behavior on scale {
        NumberAnimation { duration: 200; easing.type: Easing.InOutQuart }
    }

    onVisibleChanged: {
        if (visible) {
            nRow = manager.curRoom
            refresh()
        }
    }

    Keys.onEscapePressed: mainForm.hide()
    Keys.onBackPressed: mainForm.hide()

    ListModelCategory {
        id: boxes
    }

    // A page built while the dialog is open may bring its row's values.
    Connections {
        target: manager
        function onTextMac(mac) { root.refresh() }
        function onTextId(id) { root.refresh() }
        function onCacheParameterUpdate() { root.refresh() }
    }

    MouseArea {
        anchors.fill: parent
    }

    Text {
        id: heading
        anchors.horizontalCenter: parent.horizontalCenter
        y: _D(25)
        font.pixelSize: _D(22)
        color: "#222222"
        text: qsTr("点击方框即可复制") + manager.emptyString

        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Image {
        id: closeButton
        objectName: "closeButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: _D(15)
        width: _D(30)
        height: _D(30)
        sourceSize.width: width
        sourceSize.height: height
        source: "/images/close.png"

        MouseArea {
            anchors.fill: parent
            anchors.margins: -_D(6)
            onClicked: mainForm.hide()
        }

        Accessible.role: Accessible.Button
        Accessible.name: qsTr("关闭") + manager.emptyString
        Accessible.onPressAction: mainForm.hide()
    }

    Column {
        id: boxesColumn
        readonly property real labelWidth: Math.max(ipLabelWidth.width, macLabelWidth.width, idLabelWidth.width)
        anchors.horizontalCenter: parent.horizontalCenter
        y: _D(80)
        spacing: _D(20)

        // The labels' widths at the input's label size, for one column of right-aligned labels.
        TextMetrics { id: ipLabelWidth; font.pixelSize: _D(20); text: ipBox.textTemp }
        TextMetrics { id: macLabelWidth; font.pixelSize: _D(20); text: macBox.textTemp }
        TextMetrics { id: idLabelWidth; font.pixelSize: _D(20); text: idBox.textTemp }

        BasicTextInput {
            id: ipBox
            objectName: "ipBox"
            labelWidth: boxesColumn.labelWidth
            textTemp: qsTr("          IP") + manager.emptyString
            textInput: root.textIp
            copyFlag: true
            removeFlag: false
            inputHints: Qt.ImhPreferNumbers
            onCopied: root.copied()
        }

        BasicTextInput {
            id: macBox
            objectName: "macBox"
            labelWidth: boxesColumn.labelWidth
            textTemp: qsTr("     MAC") + manager.emptyString
            textInput: root.textMac
            copyFlag: true
            removeFlag: false
            inputHints: Qt.ImhPreferNumbers
            onCopied: root.copied()
        }

        BasicTextInput {
            id: idBox
            objectName: "idBox"
            labelWidth: boxesColumn.labelWidth
            textTemp: qsTr("  云账号") + manager.emptyString
            textInput: root.textId
            copyFlag: true
            removeFlag: false
            inputHints: Qt.ImhPreferNumbers
            onCopied: root.copied()
        }
    }

    Accessible.role: Accessible.Dialog
    Accessible.name: heading.text
}
