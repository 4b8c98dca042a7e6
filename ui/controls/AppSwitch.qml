import QtQuick
import QtQuick.Layouts
import Rararodar.Ui

// The program's on/off switch with its label; activation works as in AppCheckBox.
FocusScope {
    id: control
    property string text: ""
    property bool checked: false
    readonly property bool focused: activeFocus
    signal toggled()

    function activate() {
        if (!enabled)
            return
        checked = !checked
        toggled()
    }
    function take_focus() {
        forceActiveFocus()
    }

    readonly property UiPalette palette_record: WindowPalette.of(Window.window)
    readonly property bool dark: palette_record ? palette_record.palette_dark : false
    readonly property color accent: palette_record ? palette_record.palette_accent : "#005FB8"
    readonly property color foreground: !enabled ? (dark ? "#888888" : "#777777")
                                        : palette_record ? palette_record.palette_text : "#E6000000"

    implicitWidth: 40 + 8 + label.implicitWidth
    implicitHeight: Math.max(20, label.implicitHeight)
    Layout.minimumHeight: implicitHeight
    activeFocusOnTab: true

    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.focusable: enabled
    Accessible.onPressAction: activate()
    Accessible.onToggleAction: activate()

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space) {
            activate()
            event.accepted = true
        }
    }

    Rectangle {
        id: track
        objectName: "app_switch_track"
        width: 40
        height: 20
        anchors.verticalCenter: parent.verticalCenter
        radius: 10
        color: control.checked ? (control.enabled ? control.accent : "#9E9E9E") : "transparent"
        border.width: control.focused ? 2 : 1
        border.color: control.focused || control.checked ? control.accent : (control.dark ? "#9A9A9A" : "#707070")
        Rectangle {
            width: 12
            height: 12
            radius: 6
            anchors.verticalCenter: parent.verticalCenter
            x: control.checked ? parent.width - width - 4 : 4
            color: control.checked ? "#FFFFFF" : (control.dark ? "#CFCFCF" : "#5A5A5A")
        }
    }
    FocusRing {
        frame: track
        visible: control.focused
    }
    Text {
        id: label
        x: 48
        anchors.verticalCenter: parent.verticalCenter
        text: control.text
        textFormat: Text.PlainText
        color: control.foreground
    }
    MouseArea {
        anchors.fill: parent
        onClicked: {
            control.take_focus()
            control.activate()
        }
    }
}
