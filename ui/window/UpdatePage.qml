import QtQuick
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"
import ".."

// The update page: the state of the update check and its three actions. The filler below takes the
// rest of the height. Its state and actions are its own model's; the window gives only the palette, the
// lock of an open overlay and the translation of the status.
ColumnLayout {
    id: update_page
    objectName: "update_page"
    required property UpdatePageProperties page
    required property MainWindow main_window
    readonly property color foreground: main_window.ui_palette.palette_text
    readonly property bool locked: main_window.modal_overlay_open
    spacing: 12

    Text {
        objectName: "update-status"
        Layout.fillWidth: true
        Layout.topMargin: 8
        text: update_page.main_window.localize_text(update_page.page.update_status_text)
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: update_page.foreground
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    RowLayout {
        spacing: 8
        AppButton {
            objectName: "update-check"
            text: "更新を確認"
            enabled: !update_page.locked && !update_page.page.update_check_running
            onClicked: update_page.page.raise_check_for_updates_requested()
        }
        AppButton {
            objectName: "update-install"
            text: "取得済み更新をインストール"
            primary: true
            enabled: !update_page.locked && update_page.page.update_install_ready
            onClicked: update_page.page.raise_install_update_requested()
        }
        AppButton {
            objectName: "update-cancel"
            text: "取得をキャンセル"
            enabled: !update_page.locked && update_page.page.update_check_running
            onClicked: update_page.page.raise_cancel_update_download_requested()
        }
    }
}
