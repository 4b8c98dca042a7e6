import QtQuick
import QtQuick.Layouts
import Rararodar.Ui
import "../controls/Icons.js" as Icons
import "../controls"
import "../settings"
import ".."

// The allowed network destinations of macros: each row opens the destination editor on its values or asks
// (through PolicyDeleteDialog) before it is deleted.
Column {
    id: list
    objectName: "network_destination_list"
    required property SettingsPageBase page
    required property MacroPageProperties macro_page
    // A row opened in the editor; a row's delete button, after which the section asks first.
    signal edit_started()
    signal delete_asked(int index, string name)
    readonly property MainWindow main_window: page.main_window
    readonly property int row_count: macro_page.network_policy_rows ? macro_page.network_policy_rows.count : 0
    // The name and the pattern share what the fixed cells, the gaps and the padding leave.
    readonly property real text_width: Math.max((width - 16 - 5 * 8 - 100 - 32 - 32 - 32) / 2, 0)

    spacing: 10

    function edit_row(index: int, name: string, url_pattern: string, methods: string, skip_confirmation: bool): void {
        edit_started()
        const w = main_window
        macro_page.network_policy_editor_index = index
        w.network_policy_editor_name = name
        w.network_policy_editor_url_pattern = url_pattern
        w.network_policy_editor_methods = methods
        w.network_policy_editor_skip_confirmation = skip_confirmation
        macro_page.network_policy_error = ""
        macro_page.network_policy_editor_visible = true
    }

    PolicyEmptyState {
        visible: list.row_count === 0
        width: list.width
        dark: list.page.dark
        foreground: list.page.foreground
        text: "許可済み通信先はまだありません。"
    }

    Repeater {
        model: list.macro_page.network_policy_rows
        delegate: RowLayout {
            id: destination_row
            required property int index
            required property string allowed_methods
            required property string name
            required property string url_pattern
            required property bool skip_confirmation
            width: list.width
            height: 44
            spacing: 8

            DestinationCellText { Layout.leftMargin: 8; Layout.preferredWidth: list.text_width; text: destination_row.name }
            DestinationCellText { Layout.preferredWidth: list.text_width; text: destination_row.url_pattern }
            DestinationCellText { Layout.preferredWidth: 100; text: destination_row.allowed_methods }
            DestinationCellText {
                Layout.preferredWidth: 32
                horizontalAlignment: Text.AlignHCenter
                text: destination_row.skip_confirmation ? "✓" : "×"
            }
            AppButton {
                objectName: "network-policy-edit-" + destination_row.index
                Layout.preferredWidth: 32
                Layout.preferredHeight: 28
                compact: true
                subtle: true
                icon: Icons.edit
                colorize_icon: true
                accessible_label: destination_row.name + "を編集"
                enabled: list.page.controls_enabled
                onClicked: list.edit_row(destination_row.index, destination_row.name, destination_row.url_pattern,
                                         destination_row.allowed_methods, destination_row.skip_confirmation)
            }
            AppButton {
                objectName: "network-policy-delete-" + destination_row.index
                Layout.rightMargin: 8
                Layout.preferredWidth: 32
                Layout.preferredHeight: 28
                compact: true
                subtle: true
                danger: true
                icon: Icons.trash
                colorize_icon: true
                accessible_label: destination_row.name + "を削除"
                enabled: list.page.controls_enabled
                onClicked: list.delete_asked(destination_row.index, destination_row.name)
            }
        }
    }

    component DestinationCellText: Text {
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
