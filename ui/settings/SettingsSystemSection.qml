import QtQuick
import Rararodar.Ui

// The system section at the end of the general card: start with the desktop session.
Column {
    id: section
    required property SettingsPageBase settings_page
    required property SettingsPageProperties page
    width: parent ? parent.width : 0
    spacing: 12

    SettingsText { settings_page: section.settings_page; text: "システム" }
    SettingsSwitch {
        id: auto_start
        objectName: "settings-auto-start"
        settings_page: section.settings_page
        text: "OSログイン時に自動起動"
        onToggled: section.settings_page.main_window.settings_changed("general")
    }
    SettingsLink {
        control: auto_start; control_property: "checked"
        holder: section.page; holder_property: "auto_start_enabled"
    }
}
