import QtQuick
import QtQuick.Layouts
import Rararodar.Ui
import "../controls/Icons.js" as Icons
import "../controls"
import "../settings"
import ".."

// The approved command policies kept from the earlier policy model: they are shown and can be deleted
// (through PolicyDeleteDialog), never added.
Column {
    id: list
    objectName: "allowed_command_list"
    required property SettingsPageBase page
    required property MacroPageProperties macro_page
    // The delete button of a row; the section asks before the policy goes.
    signal delete_asked(int index, string name)
    readonly property MainWindow main_window: page.main_window
    readonly property int row_count: macro_page.command_policy_rows ? macro_page.command_policy_rows.count : 0
    // The name and the executable share what the mark, the button, the gaps and the padding leave.
    readonly property real text_width: Math.max((width - 16 - 3 * 8 - 32 - 32) / 2, 0)

    spacing: 10

    PolicyEmptyState {
        visible: list.row_count === 0
        width: list.width
        dark: list.page.dark
        foreground: list.page.foreground
        text: "許可済みコマンドはまだありません。"
    }

    Repeater {
        model: list.macro_page.command_policy_rows
        delegate: RowLayout {
            id: command_row
            required property int index
            required property string name
            required property string executable
            required property bool skip_confirmation
            width: list.width
            height: 44
            spacing: 8

            PolicyCellText { Layout.leftMargin: 8; Layout.preferredWidth: list.text_width; text: command_row.name }
            PolicyCellText { Layout.preferredWidth: list.text_width; text: command_row.executable }
            PolicyCellText {
                Layout.preferredWidth: 32
                horizontalAlignment: Text.AlignHCenter
                text: command_row.skip_confirmation ? "✓" : "×"
            }
            AppButton {
                objectName: "command-policy-delete-" + command_row.index
                Layout.rightMargin: 8
                Layout.preferredWidth: 32
                Layout.preferredHeight: 28
                compact: true
                subtle: true
                danger: true
                icon: Icons.trash
                colorize_icon: true
                accessible_label: command_row.name + "を削除"
                enabled: list.page.controls_enabled
                onClicked: list.delete_asked(command_row.index, command_row.name)
            }
        }
    }

    component PolicyCellText: Text {
        Layout.preferredHeight: 28
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        textFormat: Text.PlainText
        color: list.page.foreground
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
