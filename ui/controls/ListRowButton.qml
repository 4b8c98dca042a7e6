import QtQuick
import Rararodar.Ui

// The compact button of a list's rows: an icon or a label, framed, or flat when `subtle`. It looks and acts as
// a compact AppButton does (a click, Space or Return with any modifiers, or the accessible press action raises
// `clicked`; the focus ring is the accent), but a list makes two of them for every row it shows, so its fill,
// frame, icon, pointer and keys are one item (ListRowButtonItem). A button with a label is a
// ListRowLabelButton, which adds the Text.
ListRowButtonItem {
    id: button

    property string accessible_label: text

    palette_record: WindowPalette.of(Window.window)

    Accessible.role: Accessible.Button
    Accessible.name: accessible_label
    Accessible.focusable: enabled
    Accessible.focused: focused
    Accessible.onPressAction: activate()
}
