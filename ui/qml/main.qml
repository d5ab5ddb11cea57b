import QtQuick 2.15
import QtQuick.Window 2.15

Window {
    id: wndMain

    readonly property string softVersion: "V2.1.87"

    width: 1280
    height: 800
    visible: true
    title: "Zentrovia " + softVersion
}
