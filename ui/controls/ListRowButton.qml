import QtQuick
import Rararodar.Ui

// The compact button of a list's rows: an icon or a label, framed, or flat when `subtle`. It looks and acts as
// a compact AppButton does (a click, Space or Return with any modifiers, or the accessible press action raises
// `clicked`; the focus ring is the accent), but a list makes two of them for every row it shows, so it is made
// of as few items as it can be: the fill, the icon or the label, the pointer area and the key scope.
Rectangle {
    id: button

    property string text: ""
    property string icon: ""                 // path data from Icons.js; used when `text` is empty
    property real icon_size: 16
    property bool colorize_icon: false
    property color icon_color: "#000000"     // the icon's own colour, used while it is not tinted
    property bool subtle: false
    property string accessible_label: text

    signal clicked()

    // Gives the keyboard focus to the button, as a click does.
    function take_focus(): void {
        focus_scope.forceActiveFocus()
    }

    function activate(): void {
        if (enabled)
            clicked()
    }

    readonly property UiPalette palette_record: WindowPalette.of(Window.window)
    readonly property bool focused: focus_scope.activeFocus
    readonly property color foreground: enabled ? palette_record.palette_text : palette_record.palette_disabled_text

    color: !enabled ? palette_record.palette_window
           : touch_area.pressed ? palette_record.palette_button_pressed
           : touch_area.containsMouse ? palette_record.palette_button_hover
           : subtle ? "transparent"
           : palette_record.palette_button
    border.color: focused ? palette_record.palette_accent : palette_record.palette_border
    border.width: focused ? 2 : subtle ? 0 : 1
    radius: 4

    onActiveFocusChanged: if (activeFocus) focus_scope.forceActiveFocus()

    Accessible.role: Accessible.Button
    Accessible.name: accessible_label
    Accessible.focusable: enabled
    Accessible.focused: focused
    Accessible.onPressAction: activate()

    // The content is the icon, or the label when there is text: a compact AppButton's only part, placed as
    // it places it (centred between its paddings).
    readonly property real padding: subtle ? 6 : 12
    readonly property real content_available: width - 2 * padding
    AppIcon {
        objectName: "app_button_icon"
        visible: button.text === "" && button.icon !== ""
        x: button.padding + Math.max(0, (button.content_available - width) / 2)
        y: 3
        path: button.text === "" ? button.icon : ""
        size: button.icon_size
        stroke_color: button.colorize_icon ? button.foreground : button.icon_color
    }
    Text {
        objectName: "app_button_label"
        visible: button.text !== ""
        x: button.padding + Math.max(0, (button.content_available - width) / 2)
        y: 3
        width: Math.min(implicitWidth, button.content_available)
        height: button.height - 6
        text: button.text
        textFormat: Text.PlainText
        color: button.foreground
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    MouseArea {
        id: touch_area
        objectName: "app_button_touch_area"
        anchors.fill: parent
        enabled: button.enabled
        hoverEnabled: true
        onClicked: {
            focus_scope.forceActiveFocus()
            button.activate()
        }
    }

    // Zero wide so that it never takes pointer input; it carries the keyboard focus and the keys.
    FocusScope {
        id: focus_scope
        objectName: "app_button_focus"
        x: button.width / 2
        width: 0
        height: button.height
        activeFocusOnTab: button.enabled
        Keys.onPressed: (event) => {
            const key = KeyLayer.normalize(event.key, event.modifiers, event.text, event.isAutoRepeat)
            event.accepted = key.text === " " || key.text === KeyLayer.enter
            if (event.accepted)
                button.activate()
        }
    }
}
