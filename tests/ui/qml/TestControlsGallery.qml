import QtQuick 2.15
import QtQuick.Window 2.15

// Every control of the scene on one page, as the pages use them, with the frame's _D.
Window {
    id: gallery

    // Pixels per design pixel; the tests change it to see that every size follows.
    property real uiScale: 1
    function _D(size) {
        return Math.floor(size * uiScale)
    }

    width: 1024
    height: 720
    visible: true
    color: "white"
    title: "Controls"

    // The owner of the round option buttons marks the one that was clicked.
    property string command: "poweroff"

    ListModel {
        id: modules
        objectName: "modules"
        ListElement { modelData: "客户端"; param: "clientex" }
        ListElement { modelData: "服务程序"; param: "server" }
        ListElement { modelData: "歌星图片"; param: "singermain" }
        ListElement { modelData: "歌曲基础库"; param: "database" }
        ListElement { modelData: "图片资源"; param: "skin" }
    }

    // Plays the drop-down list's model: an option list chosen by name and the index of the
    // current value.
    ListModel {
        id: choices
        objectName: "choices"
        property int curIndex: -1
        property string moduleId: ""
        function setModuleId(name) {
            moduleId = name
            clear()
            var n = name === "many" ? 30 : 4
            for (var i = 1; i <= n; ++i)
                append({ propName: name === "many" ? "选项 " + i : ["自动", "1920x1080", "1280x720", "无"][i - 1],
                         propComment: "" })
        }
        function setCurItemText(text) {
            var index = -1
            for (var i = 0; i < count; ++i) {
                if (get(i).propName === text) {
                    index = i
                    break
                }
            }
            curIndex = index
        }
    }

    component Cell: Column {
        property alias caption: captionText.text
        spacing: _D(8)
        Text {
            id: captionText
            font.pixelSize: _D(13)
            color: "#8a94a0"
        }
    }

    Flow {
        id: flow
        x: _D(24)
        y: _D(20)
        width: parent.width - 2 * x
        spacing: _D(28)

        Cell {
            objectName: "cellBasicBtn"
            caption: "BasicBtn"
            BasicBtn { objectName: "basicBtn"; btnText: "确定" }
        }
        Cell {
            objectName: "cellDialogButton"
            caption: "DialogButton"
            DialogButton { objectName: "dialogButton2"; btnClose: "关闭"; btnSure: "确定" }
            DialogButton { objectName: "dialogButton3"; ifVisual: true; btnCancel: "取消"; btnClose: "否"; btnSure: "是" }
        }
        Cell {
            objectName: "cellTextButton"
            caption: "TextButton"
            Row {
                spacing: _D(16)
                TextButton { objectName: "textButton"; title: "取消" }
                TextButton { objectName: "textButtonDefault"; defaultBtn: true; title: "确定" }
                TextButton { objectName: "textButtonDisabled"; mouseBtnEnabled: false; title: "发送" }
            }
        }
        Cell {
            objectName: "cellRecButton"
            caption: "RecButton"
            Row {
                spacing: _D(16)
                RecButton {
                    objectName: "recButton"
                    width: _D(230); height: _D(50)
                    radius: _D(4)
                    color: "#169bd5"
                    border.width: 0
                    text: "登录"
                    textSize: _D(18)
                    textBold: true
                    textColor: "white"
                    clickInterval: 600
                }
                RecButton { objectName: "recButtonRound"; text: "更多" }
            }
        }
        Cell {
            objectName: "cellRectRadioButton"
            caption: "RectRadioButton"
            Row {
                spacing: _D(30)
                RectRadioButton { objectName: "rectRadioButton"; btnName: "记住密码" }
                RectRadioButton { objectName: "rectRadioButtonEn"; btnName: "Hide offline"; bChecked: true }
            }
        }
        Cell {
            objectName: "cellRadioButtonEx"
            caption: "RadioButtonEx"
            Row {
                spacing: _D(20)
                Repeater {
                    model: [ ["关机", "poweroff"], ["重启", "reboot"], ["休眠", "sleep"] ]
                    RadioButtonEx {
                        objectName: "radio_" + modelData[1]
                        strText: modelData[0]
                        mouseEnabled: true
                        bChecked: gallery.command === modelData[1]
                        onClicked: gallery.command = modelData[1]
                    }
                }
                RadioButtonEx { objectName: "radioOff"; strText: "广播指令"; textColor: "#a0a0a0"; bChecked: true }
            }
        }
        Cell {
            objectName: "cellBasicTextInput"
            caption: "BasicTextInput"
            BasicTextInput { id: userInput; objectName: "userInput"; textTemp: "用户名  "; tipText: "请输入用户名" }
            BasicTextInput {
                objectName: "passwordInput"
                textTemp: "密码  "
                tipText: "请输入密码"
                labelWidth: userInput.labelWidth
                Component.onCompleted: password()
            }
            BasicTextInput {
                objectName: "copyInput"
                textTemp: "     MAC"
                copyFlag: true
                removeFlag: false
                textInput: "00:1A:2B:3C:4D:5E"
            }
        }
        Cell {
            objectName: "cellComboBox"
            caption: "ComboBox"
            height: _D(250)
            ComboBox {
                objectName: "comboBox"
                width: _D(142)
                height: _D(32)
                showHeight: _D(32)
                dataHeight: 35
                radius: 25
                model: modules
                caption: "模块"
            }
        }
        Cell {
            objectName: "cellGridViewSlider"
            caption: "GridViewSlider"
            Row {
                spacing: _D(30)
                GridViewSlider {
                    objectName: "sliderHorizontal"
                    width: _D(200); height: _D(20)
                    backWidth: _D(200); backHeight: _D(6)
                    handleWidth: _D(16); handleHeight: _D(16)
                    bkgndRadius: _D(3)
                    handleColor: "#478be7"
                    backColor: "#e0e0e0"
                    showProcess: true
                    min: 0; max: 100; pos: 40
                }
                GridViewSlider {
                    objectName: "sliderVertical"
                    width: _D(10); height: _D(120)
                    backWidth: 10; backHeight: _D(120)
                    handleWidth: 10; handleHeight: _D(58)
                    bkgndRadius: _D(8)
                    backColor: "#f2f2f2"
                    handleColor: "#478be7"
                    min: 0; max: 200; pos: 50
                }
            }
        }
    }

    Tooltip {
        id: tooltip
        objectName: "tooltip"
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height / 2
        text: "文本已复制!"
    }

    // Stands for the frame that centres the drop-down list: 600 high, so the list is at
    // most 300 high.
    Item {
        id: dropFrame
        objectName: "dropFrame"
        width: parent.width
        height: 600
        ComboList {
            objectName: "comboList"
            anchors.centerIn: parent
            model: choices
        }
    }
}
