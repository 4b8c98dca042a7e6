import QtQuick
import QtQuick.Layouts
import Rararodar.Ui

// The program's check box: a box with a tick and its label. A click, Space and the accessible press
// action flip `checked` and then raise `toggled`, so the owner can react to the user's toggle only
// (writes from bindings raise nothing).
FocusScope {
    id: box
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

    implicitWidth: 18 + 8 + label.implicitWidth
    implicitHeight: Math.max(18, label.implicitHeight)
    Layout.minimumHeight: implicitHeight
    Layout.minimumWidth: implicitWidth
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
        objectName: "app_check_box_mark"
        width: 18
        height: 18
        anchors.verticalCenter: parent.verticalCenter
        radius: 3
        color: box.checked ? (box.enabled ? box.accent : box.palette_record.palette_disabled_fill)
                           : "transparent"
        border.width: box.focused ? 2 : 1
        border.color: box.focused || box.checked ? box.accent : box.palette_record.palette_outline
        Text {
            anchors.centerIn: parent
            visible: box.checked
            text: "✓"
            color: box.palette_record.palette_mark
            font.pixelSize: 13
        }
    }
    Text {
        id: label
        x: 26
        anchors.verticalCenter: parent.verticalCenter
        text: box.text
        textFormat: Text.PlainText
        color: box.foreground
    }
    MouseArea {
        anchors.fill: parent
        onClicked: {
            box.take_focus()
            box.activate()
        }
    }
}
