import QtQuick
import Rararodar.Ui

// A small rounded button whose colours follow its state (normal, hover, pressed, checked or selected,
// disabled). It only reports `clicked`; its user decides what a click means. `selected` colours it like a
// checked button without telling assistive technology that it is checked.
Item {
    id: button

    property string text: ""
    property bool checked: false
    property bool selected: false
    property string accessible_label: text

    signal clicked()

    function take_focus(): void {
        key_scope.forceActiveFocus()
    }

    readonly property UiPalette palette_record: WindowPalette.of(Window.window)
    readonly property bool dark: palette_record.palette_dark
    readonly property color accent: palette_record.palette_accent
    readonly property bool focused: key_scope.activeFocus
    readonly property var colors: SettingsGeometry.option_button_colors(enabled, pointer.pressed, pointer.containsMouse,
                                                                         checked, selected, dark, accent)
    readonly property int state_value: colors.state

    implicitWidth: Math.max(32, label.implicitWidth + 24)
    implicitHeight: Math.max(32, label.implicitHeight + 10)

    // A focus given to the button itself goes to its key scope, as a click's does.
    onActiveFocusChanged: if (activeFocus && enabled) key_scope.forceActiveFocus()

    Accessible.role: Accessible.Button
    Accessible.name: accessible_label
    Accessible.checkable: false
    Accessible.checked: checked
    Accessible.focusable: enabled
    // The keys live in an inner focus scope; the button is what assistive technology reads as focused.
    Accessible.focused: focused
    // The default action clicks without asking `enabled`, as a click on the pointer area would.
    Accessible.onPressAction: button.clicked()

    Rectangle {
        objectName: "option_background"
        anchors.fill: parent
        radius: 4
        color: button.colors.background
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.Linear } }

        Rectangle {
            objectName: "option_border"
            anchors.fill: parent
            radius: 4
            color: "transparent"
            border.width: 1
            border.color: button.colors.border
        }
        Text {
            id: label
            objectName: "option_label"
            visible: button.text !== ""
            anchors.centerIn: parent
            height: Math.max(button.height - 10, 0)
            verticalAlignment: Text.AlignVCenter
            text: button.text
            textFormat: Text.PlainText
            color: button.colors.label
            Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.Linear } }
        }
    }

    MouseArea {
        id: pointer
        anchors.fill: parent
        enabled: button.enabled
        hoverEnabled: true
        // A click leaves the keyboard focus where it is (in the font field while a candidate is picked).
        onClicked: button.clicked()
    }

    // Zero width: reached by Tab, never by the pointer.
    FocusScope {
        id: key_scope
        objectName: "option_key_scope"
        width: 0
        height: parent.height
        enabled: button.enabled
        activeFocusOnTab: true
        // Space and Return click; every other key goes on to the enclosing elements.
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                event.accepted = true
                button.clicked()
            } else {
                event.accepted = false
            }
        }
    }

    Rectangle {
        objectName: "option_focus_frame"
        visible: button.focused && button.enabled
        anchors.fill: parent
        radius: 4
        color: "transparent"
        border.width: 2
        border.color: button.palette_record.palette_text
    }
}
