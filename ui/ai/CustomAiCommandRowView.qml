import QtQuick
import Rararodar.Ui
import "../controls/Icons.js" as Icons
import "CustomAiEditorOpening.js" as CustomAiEditorOpening
import "../controls"
import ".."

// One custom AI command: name, description with its status, and edit and delete buttons while the
// store can be written (an empty 92 px area that says why otherwise). The buttons take the focus back
// when a closing dialog names them in settings_focus_target.
Item {
    id: row
    required property MainWindow main_window
    required property CustomAiPageProperties page
    required property var command        // the CustomAiCommandRow of this row
    required property int index
    property bool dark: false
    property color foreground: WindowPalette.fallback.palette_text
    property bool inputs_enabled: true
    property bool dialog_open: false

    readonly property var columns: SettingsAiRules.custom_ai_columns(width)
    readonly property string command_id: command ? command.id : ""
    readonly property string command_name: command ? command.name : ""
    height: 44

    Rectangle {
        width: row.width
        height: 1
        color: row.main_window.ui_palette.palette_border
    }
    Text {
        objectName: "custom-ai-name-" + row.command_id
        x: 6
        y: 6
        width: row.columns.name
        height: 32
        text: row.command_name
        textFormat: Text.PlainText
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        color: row.foreground
        Accessible.role: Accessible.StaticText
        Accessible.name: row.command_name
    }
    Text {
        objectName: "custom-ai-description-" + row.command_id
        x: 6 + row.columns.name + 8
        y: 6
        width: row.columns.description
        height: 32
        text: (row.command ? row.command.description : "") + " · " + (row.command ? row.command.status : "")
        textFormat: Text.PlainText
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        color: row.foreground
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Loader {
        objectName: "custom_ai_actions_" + row.command_id
        x: row.width - 6 - 92
        y: 6
        width: 92
        height: 32
        sourceComponent: row.command && row.command.editable ? buttons : readonly_note
    }

    Component {
        id: buttons
        Item {
            RowButton {
                objectName: "custom-ai-edit-" + row.command_id
                x: 0
                icon: Icons.edit
                accessible_label: row.command_name + "を編集"
                onClicked: CustomAiEditorOpening.open_for_row(row.main_window, row.page, row.command)
            }
            RowButton {
                objectName: "custom-ai-delete-" + row.command_id
                x: 50
                icon: Icons.trash
                danger: true
                accessible_label: row.page.custom_ai_delete_target_id === row.command_id
                                  ? row.command_name + "の削除を確定" : row.command_name + "を削除"
                onClicked: {
                    row.main_window.settings_delete_name = row.command_name
                    row.page.custom_ai_delete_target_id = row.command_id
                }
            }
        }
    }
    Component {
        id: readonly_note
        Item {
            objectName: "custom-ai-readonly-actions-" + row.command_id
            Accessible.role: Accessible.Grouping
            Accessible.name: "保存先を利用できません"
        }
    }

    // An icon button of the row that takes the focus once a dialog has closed and named it.
    component RowButton: AppButton {
        id: row_button
        width: 42
        height: 32
        subtle: true
        colorize_icon: true
        enabled: row.inputs_enabled
        Timer {
            interval: 1
            repeat: true
            running: !row.dialog_open && row.main_window.settings_focus_target === row_button.objectName
            onTriggered: {
                row_button.take_focus()
                row.main_window.settings_focus_target = ""
            }
        }
    }
}
