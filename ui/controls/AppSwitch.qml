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

    function activate(): void {
        if (!enabled)
            return
        checked = !checked
        toggled()
    }
    function take_focus(): void {
        forceActiveFocus()
    }

    readonly property UiPalette palette_record: WindowPalette.of(Window.window)
    readonly property bool dark: palette_record.palette_dark
    readonly property color accent: palette_record.palette_accent
    readonly property color foreground: !enabled ? palette_record.palette_disabled_text
                                                 : palette_record.palette_text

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
        color: control.checked ? (control.enabled ? control.accent : control.palette_record.palette_disabled_fill)
                               : "transparent"
        border.width: control.focused ? 2 : 1
        border.color: control.focused || control.checked ? control.accent
                                                         : control.palette_record.palette_outline
        Rectangle {
            width: 12
            height: 12
            radius: 6
            anchors.verticalCenter: parent.verticalCenter
            x: control.checked ? parent.width - width - 4 : 4
            color: control.checked ? control.palette_record.palette_mark
                                   : control.palette_record.palette_muted_text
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
