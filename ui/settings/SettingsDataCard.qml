import QtQuick
import Rararodar.Ui

// The data and history card's fields: history size, the temporary folder and its limit, the memory limit
// and the path of the settings file. Texts reach the page's model as typed; the save checks them.
Column {
    id: card
    required property SettingsPageBase settings_page
    required property SettingsPageProperties page
    width: parent ? parent.width : 0
    spacing: 12

    Repeater {
        model: [
            { id: "settings-value-input", label: "最大履歴保持数", property: "max_history_text", numeric: true },
            { id: "settings-storage-path", label: "一時ファイル保存パス", property: "temp_directory_text", numeric: false },
            { id: "settings-storage-limit", label: "一時ファイル最大サイズ (バイト)", property: "temp_size_limit_text", numeric: true },
            { id: "settings-memory-limit", label: "メモリ内保持の最大サイズ (バイト)", property: "memory_size_limit_text", numeric: true }
        ]
        delegate: Column {
            required property var modelData
            width: card.width
            spacing: 12
            SettingsText { settings_page: card.settings_page; text: modelData.label }
            SettingsTextField {
                objectName: modelData.id
                settings_page: card.settings_page
                page: card.page
                holder_property: modelData.property
                numeric: modelData.numeric
                label: modelData.label
            }
        }
    }
    SettingsText { settings_page: card.settings_page; text: "設定ファイルパス (Ref):"; font.weight: Font.DemiBold }
    SettingsText {
        objectName: "settings-file-path"
        settings_page: card.settings_page
        text: card.page.settings_file_path_text
        textFormat: Text.PlainText
        font.pixelSize: 12
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
    }
}
