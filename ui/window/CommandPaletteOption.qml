import QtQuick
import Rararodar.Ui
import "../controls"
import ".."

// One palette row: title and kind as a button, highlighted while selected; a click selects and runs it.
AppButton {
    id: option
    required property MainWindow main_window
    required property CommandPaletteProperties page
    required property int index
    // The row's record, one role each, as the palette's model gives them; its `enabled` is the button's own
    // property name, so that one is read through the model object.
    required property string kind_label
    required property string description
    required property string command_id
    required property string title
    required property var model
    readonly property bool selected: index === page.command_palette_selected_index

    objectName: "command-palette-option-" + command_id
    height: 56
    text: title + "    " + kind_label
    enabled: model.enabled
    primary: selected
    align_start: true
    accessible_label: title + ", " + kind_label + ", " + description + (selected ? ", selected" : "")
    onClicked: {
        page.command_palette_selected_index = index
        main_window.execute_command_requested(command_id)
        page.command_palette_visible = false
    }
}
