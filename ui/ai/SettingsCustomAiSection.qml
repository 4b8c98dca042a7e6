import QtQuick
import Rararodar.Ui
import ".."

// The custom AI commands of the AI card under its title row: the migration note, then either the framed
// empty state or the sortable table with one 44 px row per command.
Column {
    id: section
    required property MainWindow main_window
    required property CustomAiPageProperties page
    property bool dark: false
    property color foreground: WindowPalette.fallback.palette_text
    property bool inputs_enabled: true
    property bool dialog_open: false

    readonly property int row_count: page.custom_ai_command_rows.count
    spacing: 12

    Text {
        objectName: "custom-ai-migration-help"
        width: section.width
        text: "移行済みのコマンドも編集・削除できます。実行不可のコマンドはプロンプトと入力・出力形式を確認して保存してください。"
        font.pixelSize: 12
        wrapMode: Text.WordWrap
        color: section.foreground
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Loader {
        objectName: "custom_ai_empty_slot"
        active: section.row_count === 0
        visible: active
        width: section.width
        height: active ? 42 : 0
        sourceComponent: Rectangle {
            objectName: "custom_ai_empty_state"
            width: section.width
            height: 42
            color: "transparent"
            border.width: 1
            border.color: section.main_window.ui_palette.palette_border
            radius: 4
            Text {
                objectName: "custom-ai-empty"
                anchors.centerIn: parent
                text: "カスタムコマンドはまだありません。"
                color: section.foreground
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
    Loader {
        objectName: "custom_ai_header_slot"
        active: section.row_count > 0
        visible: active
        width: section.width
        height: active ? 38 : 0
        sourceComponent: CustomAiCommandTable {
            width: section.width
            page: section.page
            foreground: section.foreground
            inputs_enabled: section.inputs_enabled
        }
    }
    Column {
        objectName: "settings_custom_ai_list_area"
        width: section.width
        height: SettingsGeometry.row_list_height(section.row_count)
        visible: section.row_count > 0
        Accessible.role: Accessible.List
        Repeater {
            model: section.page.custom_ai_command_rows
            delegate: CustomAiCommandRowView {
                required property var model
                width: section.width
                main_window: section.main_window
                page: section.page
                command: model
                dark: section.dark
                foreground: section.foreground
                inputs_enabled: section.inputs_enabled
                dialog_open: section.dialog_open
            }
        }
    }
}
