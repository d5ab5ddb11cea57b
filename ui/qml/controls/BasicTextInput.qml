import QtQuick 2.15

// Labelled one-line text input. In copy mode it is a read-only box whose click copies the
// whole text to the clipboard.
FocusScope {
    id: root

    property string tipText: ""
    property string textTemp: ""
    property alias textInput: input.text
    property real labelWidth: label.implicitWidth
    property alias inputHints: input.inputMethodHints
    property bool ifFocus: false
    property bool removeFlag: true
    property bool copyFlag: false
    property alias maxLength: input.maximumLength
    // The caption a screen reader reads for the input: the label without its padding blanks.
    readonly property string caption: textTemp.trim() !== "" ? textTemp.trim() : tipText
    // Name of the clear image for screen readers.
    property string clearName: qsTr("清除")
    // Where Tab and Shift+Tab move the keyboard; when unset, to the next (or previous) item
    // of the window's focus chain.
    property Item nextItem: null
    property Item previousItem: null

    // Return or Enter in the input.
    signal accepted()
    // The text was copied to the clipboard (copy mode), 200 ms after the click.
    signal copied()

    // Shows dots instead of the characters. A password is not capped like a name: it takes
    // whatever length the account has.
    function password() {
        input.echoMode = TextInput.Password
        input.maximumLength = 32767
    }

    function clear() {
        input.text = ""
        input.forceActiveFocus()
    }

    function moveFocus(bForward) {
        var target = bForward ? nextItem : previousItem
        if (!target)
            target = root.nextItemInFocusChain(bForward)
        if (target && target !== root)
            target.forceActiveFocus(bForward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }

    function copyAll() {
        input.selectAll()
        input.copy()
        input.deselect()
        copyTimer.restart()
    }

    onIfFocusChanged: {
        if (ifFocus)
            input.forceActiveFocus()
    }

    width: frame.x + frame.width
    height: _D(42)

    Text {
        id: label
        width: root.labelWidth
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignRight
        font.pixelSize: _D(20)
        color: "#333333"
        text: root.textTemp
    }

    Rectangle {
        id: frame
        x: root.labelWidth + (root.copyFlag ? _D(25) : _D(10))
        width: root.copyFlag ? _D(240) : _D(260)
        height: _D(42)
        radius: _D(8)
        color: "white"
        border.width: 1
        border.color: "grey"
        scale: copyArea.pressed ? 0.8 : 1.0

        Behavior on scale {
            NumberAnimation { duration: 200; easing.type: Easing.InOutQuart }
        }

        // What a screen reader reads of a password input: the dots, never the characters.
        // Qt's input would hand out its plain text, so in password mode the frame speaks for
        // it; Qt names no password input, the placeholder names it instead.
        readonly property bool isPassword: input.echoMode !== TextInput.Normal
        readonly property string text: input.displayText
        readonly property string placeholderText: root.tipText

        Accessible.ignored: !isPassword
        Accessible.role: Accessible.EditableText
        Accessible.description: root.tipText
        Accessible.passwordEdit: true
        Accessible.focusable: true
        Accessible.focused: input.activeFocus
        Accessible.onPressAction: input.forceActiveFocus()

        TextInput {
            id: input
            objectName: "input"
            // Read by automation to tell inputs apart.
            readonly property string placeholderText: root.tipText

            anchors.fill: parent
            leftPadding: root.copyFlag ? _D(40) : _D(5)
            rightPadding: clearButton.visible ? clearButton.width : _D(5)
            verticalAlignment: TextInput.AlignVCenter
            font.pixelSize: root.copyFlag ? _D(20) : _D(18)
            color: "black"
            maximumLength: 17
            selectByMouse: !root.copyFlag
            readOnly: root.copyFlag
            clip: true
            focus: true
            onAccepted: root.accepted()
            // A one-line input never takes a tab: the keys move the keyboard on.
            Keys.onTabPressed: root.moveFocus(true)
            Keys.onBacktabPressed: root.moveFocus(false)

            Accessible.ignored: frame.isPassword
            Accessible.role: Accessible.EditableText
            Accessible.name: root.caption
            Accessible.description: root.tipText
            Accessible.readOnly: readOnly
            Accessible.focusable: true
            Accessible.focused: activeFocus
            Accessible.onPressAction: {
                if (root.copyFlag)
                    root.copyAll()
                else
                    input.forceActiveFocus()
            }

            // Copy mode: a click anywhere on the box copies.
            MouseArea {
                id: copyArea
                anchors.fill: parent
                enabled: root.copyFlag
                visible: root.copyFlag
                onClicked: root.copyAll()
            }
        }

        Text {
            anchors.fill: parent
            leftPadding: input.leftPadding
            rightPadding: input.rightPadding
            verticalAlignment: Text.AlignVCenter
            visible: input.text.length === 0 && input.preeditText.length === 0
            font.pixelSize: _D(18)
            color: "#a0a0a0"
            elide: Text.ElideRight
            text: root.tipText
        }

        Image {
            id: clearButton
            objectName: "clearButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: _D(42)
            height: _D(42)
            sourceSize.width: width
            sourceSize.height: height
            source: "/images/clear.png"
            visible: root.removeFlag && input.text.length > 0

            MouseArea {
                anchors.fill: parent
                onClicked: root.clear()
            }

            Accessible.role: Accessible.Button
            Accessible.name: root.clearName
            Accessible.onPressAction: root.clear()
        }
    }

    Timer {
        id: copyTimer
        interval: 200
        onTriggered: root.copied()
    }
}
