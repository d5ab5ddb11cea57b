import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Controls 2.15 as Controls

// A page that needs both drop-downs: QtQuick.Controls under its qualifier, the scene's own
// ComboBox by its plain name.
Window {
    function _D(size) {
        return size
    }

    width: 400
    height: 300
    visible: true

    Column {
        ComboBox {
            objectName: "ownComboBox"
            model: [ { modelData: "中文", param: "ZH" }, { modelData: "English", param: "EN" } ]
            caption: "语言"
        }
        Controls.ComboBox {
            objectName: "controlsComboBox"
            model: [ "a", "b" ]
        }
        Controls.TextField {
            objectName: "textField"
            placeholderText: "密码"
        }
    }
}
