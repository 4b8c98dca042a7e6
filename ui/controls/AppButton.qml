import QtQuick
import QtQuick.Layouts
import Rararodar.Ui

// The program's own push button, in its variants: primary (accent), danger (red), subtle (flat),
// link_style, tab_style (navigation tab), align_start, compact and checkable. Colours follow the
// effective scheme of the window's palette. Activation is the same for a click, Space or Return (with
// any modifiers, repeats included) and the accessible press action: nothing while disabled, else flip
// `checked` when checkable, then `clicked`.
Rectangle {
    id: button

    property string text: ""
    property string icon: ""                 // path data from Icons.js; empty for no icon
    property real icon_size: 20
    property real icon_stroke_width: 1.6
    property bool colorize_icon: false
    property color icon_color: "#000000"     // the icon's own colour, used while it is not tinted
    property string trailing_text: ""
    property bool primary: false
    property bool danger: false
    property bool subtle: false
    property bool link_style: false
    property bool tab_style: false
    property bool align_start: false
    property bool compact: false
    property bool checkable: false
    property bool checked: false
    property string accessible_label: text + (trailing_text !== "" ? ", " + trailing_text : "")
    // When set, Tab and Shift+Tab raise tab_pressed (backward for Shift+Tab) instead of moving along the
    // window's focus chain, for containers that keep the focus among their own buttons.
    property bool takes_tab: false
    // While set, every key pressed on the button (Tab, Escape, Space, repeats and lone modifiers included) is
    // raised as key_captured and goes no further: a button that records a key keeps the keys, its ring and its
    // name while it records.
    property bool captures_keys: false

    signal clicked()
    signal tab_pressed(bool backward)
    signal key_captured(int key, int modifiers, string text, bool repeated)

    // Gives the keyboard focus to the button, as a click does. (An Item already has a `focus` property.)
    function take_focus(): void {
        focus_scope.forceActiveFocus()
    }

    function activate(): void {
        if (!enabled)
            return
        if (checkable)
            checked = !checked
        clicked()
    }

    readonly property UiPalette palette_record: WindowPalette.of(Window.window)
    readonly property bool dark: palette_record.palette_dark
    readonly property color accent: palette_record.palette_accent
    readonly property color accent_foreground: palette_record.palette_accent_foreground
    readonly property color default_text: palette_record.palette_text

    readonly property bool active: primary || checked
    readonly property bool pressed_state: touch_area.pressed && enabled
    readonly property bool hovered: touch_area.containsMouse
    readonly property bool focused: focus_scope.activeFocus

    // On the accent fill (a primary button, the current tab) texts and icons take the accent's own foreground.
    readonly property color foreground: !enabled ? palette_record.palette_disabled_text
                                        : active ? accent_foreground
                                        : tab_style ? default_text
                                        : danger ? palette_record.palette_danger
                                        : link_style ? accent
                                        : default_text

    readonly property real padding_left: link_style || align_start ? 0 : subtle ? 6 : 12
    readonly property real padding_right: link_style ? 0 : subtle ? 6 : 12
    readonly property real padding_vertical: link_style ? 0 : compact ? 3 : 5
    readonly property bool content_at_start: link_style || align_start

    readonly property real content_row_width: content_row_slot.item ? (content_row_slot.item as Item).implicitWidth : 0
    readonly property real content_row_height: content_row_slot.item ? (content_row_slot.item as Item).implicitHeight : 0
    readonly property real minimum_width: Math.max(tab_style ? 46 : 32,
                                                   content_row_width + padding_left + padding_right)
    readonly property real minimum_height: Math.max(tab_style ? 56 : link_style ? 20 : compact ? 26 : 32,
                                                    content_row_height + 2 * padding_vertical)

    implicitWidth: minimum_width
    implicitHeight: minimum_height
    Layout.minimumWidth: minimum_width
    Layout.maximumWidth: link_style ? minimum_width : 100000
    Layout.minimumHeight: minimum_height

    color: link_style ? "transparent"
           : !enabled ? palette_record.palette_window
           : active ? accent
           : pressed_state ? palette_record.palette_button_pressed
           : hovered ? palette_record.palette_button_hover
           : tab_style || subtle ? "transparent"
           : palette_record.palette_button
    // The focus ring is the accent, except on the accent fill: there it is the text colour outside and the
    // accent's foreground inside (focus_ring_inner), so it stands out from the fill and from the page.
    readonly property bool ring_on_accent: focused && active
    border.color: ring_on_accent ? default_text
                  : focused || active ? accent
                  : danger ? palette_record.palette_danger
                  : palette_record.palette_border
    border.width: focused ? 2 : link_style || tab_style || subtle ? 0 : 1
    radius: tab_style ? 0 : 4

    // Focus given to the button itself (forceActiveFocus from a focus timer) goes to its focus scope.
    onActiveFocusChanged: if (activeFocus) focus_scope.forceActiveFocus()

    Accessible.role: Accessible.Button
    Accessible.name: accessible_label
    Accessible.checkable: checkable
    Accessible.checked: checked
    Accessible.focusable: enabled
    // The keys live in an inner focus scope; the button is what assistive technology reads as focused.
    Accessible.focused: focused
    Accessible.onPressAction: activate()

    // The row of icon, label and trailing text, built only while the button shows one of them (the buttons
    // of a list's rows often show none); a tab hides it behind a zero-size clip but keeps its size, so a tab is
    // at least as wide as its row would be. A button showing only an icon or only a label, as most do, makes
    // just that part, placed as the row would place it.
    readonly property real content_available: width - padding_left - padding_right
    readonly property bool content_single: !tab_style && trailing_text === "" && (text === "") !== (icon === "")
    function content_x(content_width: real): real {
        return padding_left + (content_at_start ? 0 : Math.max(0, (content_available - content_width) / 2))
    }
    Item {
        objectName: "content_row_holder"
        width: 0
        height: 0
        clip: button.tab_style
        opacity: button.tab_style ? 0 : 1

        Loader {
            id: content_row_slot
            active: button.text !== "" || button.icon !== "" || button.trailing_text !== ""
            sourceComponent: !button.content_single ? full_content_row
                             : button.icon !== "" ? icon_content : label_content
        }
    }
    Component {
        id: icon_content
        AppIcon {
            objectName: "app_button_icon"
            x: button.content_x(width)
            y: button.padding_vertical
            implicitWidth: button.icon_size
            implicitHeight: button.icon_size
            path: button.icon
            size: button.icon_size
            stroke_width: button.icon_stroke_width
            stroke_color: button.colorize_icon ? button.foreground : button.icon_color
        }
    }
    Component {
        id: label_content
        Text {
            objectName: "app_button_label"
            x: button.content_x(width)
            y: button.padding_vertical
            width: Math.min(implicitWidth, button.content_available)
            height: button.height - 2 * button.padding_vertical
            text: button.text
            textFormat: Text.PlainText
            color: button.foreground
            horizontalAlignment: button.content_at_start ? Text.AlignLeft : Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Component {
        id: full_content_row
        RowLayout {
            id: content_row
            readonly property real available: button.width - button.padding_left - button.padding_right
            readonly property bool stretches: button.trailing_text !== ""
            x: button.padding_left + (button.content_at_start || stretches ? 0 : Math.max(0, (available - width) / 2))
            y: button.padding_vertical
            width: stretches ? available : Math.min(implicitWidth, available)
            height: button.height - 2 * button.padding_vertical
            spacing: 6

            AppIcon {
                objectName: "app_button_icon"
                visible: button.icon !== ""
                path: button.icon
                size: button.icon_size
                stroke_width: button.icon_stroke_width
                stroke_color: button.colorize_icon ? button.foreground : button.icon_color
                Layout.preferredWidth: button.icon_size
                Layout.preferredHeight: button.icon_size
                Layout.alignment: Qt.AlignTop
            }
            Text {
                objectName: "app_button_label"
                visible: button.text !== ""
                text: button.text
                textFormat: Text.PlainText
                color: button.foreground
                horizontalAlignment: button.content_at_start ? Text.AlignLeft : Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                Layout.fillHeight: true
                Layout.fillWidth: !button.content_at_start && !content_row.stretches
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Item {
                objectName: "app_button_spacer"
                visible: content_row.stretches
                Layout.fillWidth: true
                Layout.preferredWidth: 0
            }
            Item {
                objectName: "app_button_trailing"
                visible: content_row.stretches
                opacity: 0.7
                implicitWidth: trailing_label.implicitWidth
                implicitHeight: trailing_label.implicitHeight
                Layout.fillHeight: true
                Text {
                    id: trailing_label
                    anchors.fill: parent
                    text: button.trailing_text
                    textFormat: Text.PlainText
                    color: button.foreground
                    horizontalAlignment: Text.AlignRight
                    verticalAlignment: Text.AlignVCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }

    Loader {
        objectName: "app_button_tab_content"
        active: button.tab_style
        anchors.fill: parent
        sourceComponent: Item {
            Column {
                x: 8
                width: button.width - 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Item {
                    width: parent.width
                    height: 24
                    AppIcon {
                        objectName: button.objectName !== "" ? button.objectName + "-icon" : "app_button_tab_icon"
                        anchors.centerIn: parent
                        path: button.icon
                        size: 24
                        stroke_color: button.foreground
                    }
                }
                Text {
                    width: parent.width
                    text: button.text
                    textFormat: Text.PlainText
                    font.pixelSize: 10
                    horizontalAlignment: Text.AlignHCenter
                    color: button.foreground
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }

    Rectangle {
        objectName: "focus_ring_inner"
        visible: button.ring_on_accent
        anchors.fill: parent
        anchors.margins: 2
        radius: Math.max(0, button.radius - 2)
        color: "transparent"
        border.width: 1
        border.color: button.accent_foreground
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
            if (button.captures_keys) {
                button.key_captured(event.key, event.modifiers, event.text, event.isAutoRepeat)
                event.accepted = true
                return
            }
            const key = KeyLayer.normalize(event.key, event.modifiers, event.text, event.isAutoRepeat)
            if (key.text === " " || key.text === KeyLayer.enter) {
                button.activate()
                event.accepted = true
            } else if (button.takes_tab && (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab)) {
                button.tab_pressed(event.key === Qt.Key_Backtab || (event.modifiers & Qt.ShiftModifier) !== 0)
                event.accepted = true
            } else {
                event.accepted = false
            }
        }
    }
}
