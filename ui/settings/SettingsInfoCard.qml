import QtQuick
import QtQuick.Layouts
import "../controls"
import ".."

// The application information card: the version with the way to the update page, the about page and the
// licence notices.
Column {
    id: card
    required property SettingsPageBase settings_page
    readonly property MainWindow window: settings_page.main_window
    width: parent ? parent.width : 0
    spacing: 12

    RowLayout {
        width: card.width
        spacing: 8
        Column {
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            SettingsText { settings_page: card.settings_page; text: "バージョン"; font.weight: Font.DemiBold; wrapMode: Text.NoWrap }
            SettingsText {
                objectName: "settings-product-version"
                settings_page: card.settings_page
                text: card.window.version_text
                wrapMode: Text.NoWrap
            }
        }
        AppButton {
            objectName: "settings-open-update"
            Layout.alignment: Qt.AlignTop
            text: "アップデートを確認"
            enabled: card.settings_page.controls_enabled
            onClicked: {
                card.window.current_page = "update"
                card.window.update_page.raise_check_for_updates_requested()
            }
        }
    }
    AppButton {
        objectName: "settings-open-about"
        width: card.width
        text: "アプリの情報を表示"
        enabled: card.settings_page.controls_enabled
        onClicked: card.window.current_page = "about"
    }
    Rectangle {
        objectName: "settings_info_separator"
        width: card.width
        height: 1
        color: card.settings_page.colors.card_border
    }
    RowLayout {
        width: card.width
        spacing: 8
        Column {
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            spacing: 4
            SettingsText { settings_page: card.settings_page; text: "ライセンス"; font.weight: Font.DemiBold; wrapMode: Text.NoWrap }
            SettingsText { settings_page: card.settings_page; text: "本アプリで使用しているオープンソースライブラリのライセンス情報" }
        }
        AppButton {
            objectName: "settings-licenses"
            Layout.alignment: Qt.AlignTop
            text: "ライセンス情報を表示"
            enabled: card.settings_page.controls_enabled
            onClicked: card.window.show_license_requested()
        }
    }
}
