import QtQuick
import Rararodar.Ui
import "../controls"
import ".."

// The rest of the display and appearance section below the font field: the reset to the default family,
// the preview in the family in effect, the theme choice and compact mode.
Column {
    id: section
    required property SettingsPageBase settings_page
    required property SettingsPageProperties page
    readonly property MainWindow window: settings_page.main_window
    width: parent ? parent.width : 0
    spacing: 12

    Item {
        objectName: "settings_font_reset_row"
        width: parent.width
        height: font_reset.height
        AppButton {
            id: font_reset
            objectName: "settings-font-reset"
            text: "既定に戻す"
            enabled: section.settings_page.controls_enabled
            onClicked: {
                section.page.font_family_input = "Cascadia Mono"
                section.window.settings_changed("general")
            }
        }
    }
    Text {
        objectName: "settings-font-preview"
        width: parent.width
        text: "日本語 ABC abc 0123  iIl1  WMWM"
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.family: section.window.content_font_family
        color: section.settings_page.foreground
        Accessible.role: Accessible.StaticText
        Accessible.name: "フォントプレビュー: " + section.window.content_font_family
    }
    SettingsText { settings_page: section.settings_page; text: "テーマ" }
    SettingsComboBox {
        id: theme_selector
        objectName: "settings-theme-selector"
        settings_page: section.settings_page
        width: parent.width
        model: ["System", "Light", "Dark"]
        Accessible.name: "テーマ"
        onActivated: index => {
            section.page.theme_name = textAt(index)
            section.window.settings_changed("general")
        }
    }
    SettingsLink {
        control: theme_selector; control_property: "currentIndex"
        holder: section.window; holder_property: "theme_index"
    }
    SettingsSwitch {
        id: compact_mode
        objectName: "settings-compact-mode"
        settings_page: section.settings_page
        text: "コンパクトモード"
        onToggled: section.window.settings_changed("general")
    }
    SettingsLink {
        control: compact_mode; control_property: "checked"
        holder: section.page; holder_property: "compact_mode"
    }
    SettingsHelpText {
        width: parent.width
        dark: section.settings_page.dark
        text: "サイドバーを非表示にします。"
    }
}
