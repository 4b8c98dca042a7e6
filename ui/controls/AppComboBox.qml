import QtQuick
import QtQuick.Controls
import Rararodar.Ui

// The toolkit's ComboBox whose list shows in the box's own font: the list opens in the window's overlay,
// where the content's font does not reach by itself. Set attribute by attribute, so the list takes them
// as its own rather than from the system font.
ComboBox {
    id: box
    readonly property UiPalette palette_record: WindowPalette.of(Window.window)
    popup.font.family: box.font.family
    popup.font.pixelSize: box.font.pixelSize
    // The focus frame and the list's highlighted row in the window's accent, readable in either theme.
    palette.highlight: WindowPalette.of(Window.window).palette_accent
    palette.highlightedText: WindowPalette.of(Window.window).palette_accent_foreground
    // The text field that shows the value is the box's own part: a screen reader reads the value from the box,
    // so a box that cannot be typed into keeps the field out of its tree, and one that can names it as itself.
    Binding {
        target: box.contentItem.Accessible
        property: "ignored"
        value: !box.editable
    }
    Binding {
        target: box.contentItem.Accessible
        property: "name"
        value: box.Accessible.name
    }
    FocusRing {
        frame: box.background
        focus_owner: box
    }
    // The toolkit's box opens its list on the release of Space or Return alone, so the key whose press moved
    // the focus here (a button that turned a page) would open it: a release is the box's only after a press
    // it saw.
    property int pressed_key: 0
    onActiveFocusChanged: pressed_key = 0
    Keys.onPressed: event => {
        if (!event.isAutoRepeat)
            box.pressed_key = event.key
        event.accepted = false
    }
    Keys.onReleased: event => {
        const pressed_here = event.key === box.pressed_key
        if (!event.isAutoRepeat)
            box.pressed_key = 0
        event.accepted = !pressed_here
    }
}
