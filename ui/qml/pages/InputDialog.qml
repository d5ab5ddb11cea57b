import QtQuick 2.15

// The login page: user, password and cloud account. It covers the frame while the manager
// asks for a login.
FocusScope {
    id: root

    readonly property bool forgotShown: forgotPopup.opacity > 0

    function filled() {
        return userInput.textInput !== "" && passwordInput.textInput !== "" && accountInput.textInput !== ""
    }

    function login() {
        if (forgotShown)
            return
        if (filled())
            manager.userLogin(userInput.textInput, passwordInput.textInput, accountInput.textInput)
        else
            mainForm.showTooltip(qsTr("请输入完整的登录信息") + manager.emptyString)
    }

    // The stored login as the manager offers it: empty unless remembered, the password as
    // stars of its length.
    function fillFromManager() {
        userInput.textInput = manager.userName
        passwordInput.textInput = manager.userPassword
        accountInput.textInput = manager.cloudAccount
    }

    // The first input still to fill takes the keyboard.
    function takeFocus() {
        if (forgotShown)
            forgotPopup.forceActiveFocus()
        else if (userInput.textInput === "")
            userInput.forceActiveFocus()
        else
            passwordInput.forceActiveFocus()
    }

    function openForgot() {
        forgotPopup.opacity = 1
        forgotPopup.forceActiveFocus()
    }

    function closeForgot() {
        forgotPopup.opacity = 0
        userInput.forceActiveFocus()
    }

    Component.onCompleted: {
        passwordInput.password()
        fillFromManager()
    }

    onVisibleChanged: {
        if (visible) {
            fillFromManager()
            takeFocus()
        } else if (!manager.record) {
            // Not remembered: the stored user, password and account are forgotten.
            manager.cancellationLogin()
        }
    }

    // The page keeps Escape and Back: they close the note, never the program.
    Keys.onEscapePressed: {
        if (forgotShown)
            closeForgot()
    }
    Keys.onBackPressed: {
        if (forgotShown)
            closeForgot()
    }

    Rectangle {
        anchors.fill: parent
        radius: _D(8)
        color: "white"
    }

    // Nothing under the page takes the clicks.
    MouseArea {
        anchors.fill: parent
    }

    Item {
        id: content
        anchors.centerIn: parent
        width: _D(400)
        height: _D(500)

        Text {
            id: title
            objectName: "loginTitle"
            x: userInput.x + _D(110)
            font.pixelSize: _D(28)
            font.bold: true
            color: "#222222"
            text: qsTr("Zentrovia")

            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        BasicTextInput {
            id: userInput
            objectName: "userInput"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: title.bottom
            anchors.topMargin: _D(30)
            focus: true
            textTemp: qsTr("用户名  ") + manager.emptyString
            tipText: qsTr("请输入用户名") + manager.emptyString
            nextItem: passwordInput
            previousItem: loginButton
            onAccepted: passwordInput.forceActiveFocus()
        }

        BasicTextInput {
            id: passwordInput
            objectName: "passwordInput"
            x: userInput.x
            anchors.top: userInput.bottom
            anchors.topMargin: _D(30)
            labelWidth: userInput.labelWidth
            textTemp: qsTr("密码  ") + manager.emptyString
            tipText: qsTr("请输入密码") + manager.emptyString
            nextItem: accountInput
            previousItem: userInput
            onAccepted: accountInput.forceActiveFocus()
        }

        BasicTextInput {
            id: accountInput
            objectName: "accountInput"
            x: userInput.x
            anchors.top: passwordInput.bottom
            anchors.topMargin: _D(30)
            labelWidth: userInput.labelWidth
            inputHints: Qt.ImhPreferNumbers
            textTemp: qsTr("云账号  ") + manager.emptyString
            tipText: qsTr("请输入云账号/MAC地址") + manager.emptyString
            nextItem: rememberBox
            previousItem: passwordInput
            onAccepted: {
                if (userInput.textInput === "")
                    userInput.forceActiveFocus()
                else if (root.filled())
                    root.login()
            }
        }

        Row {
            id: optionRow
            x: accountInput.x + _D(70)
            y: accountInput.y + _D(80)
            spacing: _D(60)

            RectRadioButton {
                id: rememberBox
                objectName: "rememberBox"
                anchors.verticalCenter: parent.verticalCenter
                btnName: qsTr("记住密码") + manager.emptyString
                bChecked: manager.record
                onBCheckedChanged: manager.record = bChecked
                KeyNavigation.tab: loginButton
                KeyNavigation.backtab: accountInput
            }

            Text {
                id: forgotLink
                objectName: "forgotLink"
                anchors.verticalCenter: parent.verticalCenter
                font.pixelSize: _D(14)
                color: "#169bd5"
                text: qsTr("忘记密码") + manager.emptyString

                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -_D(6)
                    onClicked: root.openForgot()
                }

                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: root.openForgot()
            }
        }

        Rectangle {
            id: loginButton
            objectName: "loginButton"
            x: accountInput.x + (accountInput.width - width) / 2
            y: optionRow.y + _D(50)
            width: accountInput.width + _D(30)
            height: _D(50)
            radius: _D(4)
            color: loginArea.pressed ? "#1281b3" : "#169bd5"
            // Shows where the keyboard is.
            border.width: activeFocus ? 2 : 0
            border.color: "#0b5f87"

            KeyNavigation.tab: userInput
            KeyNavigation.backtab: rememberBox
            Keys.onReturnPressed: root.login()
            Keys.onEnterPressed: root.login()
            Keys.onSpacePressed: root.login()

            Text {
                anchors.centerIn: parent
                font.pixelSize: _D(18)
                font.bold: true
                color: "white"
                text: qsTr("登录") + manager.emptyString
            }

            MouseArea {
                id: loginArea
                anchors.fill: parent
                onClicked: root.login()
            }

            Accessible.role: Accessible.Button
            Accessible.name: qsTr("登录") + manager.emptyString
            Accessible.focusable: true
            Accessible.focused: activeFocus
            Accessible.onPressAction: root.login()
        }
    }

    // The forgot-password note over its own mask; a click beside it, Escape or Back closes it.
    Rectangle {
        id: forgotMask
        anchors.fill: parent
        color: "black"
        opacity: forgotPopup.opacity > 0 ? 0.2 : 0
        visible: opacity > 0

        Behavior on opacity {
            NumberAnimation { duration: 200; easing.type: Easing.InQuad }
        }

        MouseArea {
            objectName: "forgotMaskArea"
            anchors.fill: parent
            onClicked: root.closeForgot()
        }
    }

    Rectangle {
        id: forgotPopup
        objectName: "forgotPopup"
        anchors.centerIn: parent
        width: _D(240)
        height: _D(160)
        radius: _D(8)
        border.width: 1
        border.color: "grey"
        color: "white"
        opacity: 0
        visible: opacity > 0
        scale: visible ? 1 : 0.5

        Behavior on scale {
            NumberAnimation { duration: 200; easing.type: Easing.InOutQuart }
        }

        Keys.onEscapePressed: root.closeForgot()
        Keys.onBackPressed: root.closeForgot()

        MouseArea {
            anchors.fill: parent
        }

        Text {
            id: forgotTitle
            anchors.horizontalCenter: parent.horizontalCenter
            y: _D(20)
            font.pixelSize: _D(14)
            font.bold: true
            text: qsTr("提示") + manager.emptyString
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            y: _D(60)
            font.pixelSize: _D(14)
            text: qsTr("请联系管理员！") + manager.emptyString

            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Rectangle {
            objectName: "forgotOk"
            anchors.horizontalCenter: parent.horizontalCenter
            y: _D(100)
            width: _D(60)
            height: _D(25)
            radius: _D(4)
            border.width: 1
            border.color: "grey"
            color: okArea.pressed ? "#e6e6e6" : "white"

            Text {
                anchors.centerIn: parent
                font.pixelSize: _D(14)
                text: qsTr("知道了") + manager.emptyString
            }

            MouseArea {
                id: okArea
                anchors.fill: parent
                onClicked: root.closeForgot()
            }

            Accessible.role: Accessible.Button
            Accessible.name: qsTr("知道了") + manager.emptyString
            Accessible.onPressAction: root.closeForgot()
        }

        Accessible.role: Accessible.Dialog
        Accessible.name: forgotTitle.text
    }
}
