import QtQuick
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"
import ".."

// One hotkey field's row: the record button, the double-press choice and the clear button. While the
// field records, the record button keeps the keys (its ring and its name with them) and every key pressed
// on it goes to the page's capture handler as it comes (Tab, Escape, repeats and lone modifiers included);
// the handler decides what it means.
FocusScope {
    id: row
    required property SettingsPageBase settings_page
    required property SettingsPageProperties page
    required property string capture_id
    required property string text_property
    required property string caption
    required property string id_prefix
    readonly property MainWindow window: settings_page.main_window
    readonly property bool recording: page.hotkey_recording && page.hotkey_capture_field === capture_id

    objectName: id_prefix + "-row"
    width: parent ? parent.width : 0
    height: layout.implicitHeight
    Accessible.ignored: true

    RowLayout {
        id: layout
        width: parent.width
        spacing: 8

        AppButton {
            id: record
            objectName: row.id_prefix + "-record"
            Layout.fillWidth: true
            Layout.minimumHeight: 32
            enabled: row.settings_page.controls_enabled
            text: row.recording ? "キーを入力してください..."
                  : row.page[row.text_property] === "" ? "クリックして設定" : row.page[row.text_property]
            // Read by what the key is for; the key itself, which changes, is the description.
            accessible_label: row.caption + "を記録"
            Accessible.description: text
            // Space and Return reach the capture instead of pressing the button again.
            captures_keys: row.recording
            onClicked: {
                row.page.hotkey_capture_field = row.capture_id
                row.page.hotkey_recording = true
                record.take_focus()
            }
            onKey_captured: (key, modifiers, text, repeated) => {
                const pressed = KeyLayer.hotkey_press(key, modifiers, text)
                row.page.raise_hotkey_key_captured(pressed.text, pressed.control, pressed.shift, pressed.alt,
                                                  pressed.meta)
            }
        }
        SettingsComboBox {
            objectName: row.id_prefix + "-special"
            settings_page: row.settings_page
            Layout.preferredWidth: 130
            Layout.minimumWidth: 130
            Layout.maximumWidth: 130
            Layout.preferredHeight: 32
            model: ["特殊", "CTRLダブルクリック", "SHIFTダブルクリック", "ALTダブルクリック"]
            Accessible.name: row.caption
            onActivated: index => {
                if (index <= 0)
                    return
                row.page[row.text_property] = textAt(index)
                row.page.hotkey_recording = false
                row.window.settings_changed("general")
            }
        }
        AppButton {
            objectName: row.id_prefix + "-clear"
            Layout.minimumHeight: 32
            enabled: row.settings_page.controls_enabled
            text: "×"
            accessible_label: row.caption + "をクリア"
            onClicked: {
                row.page[row.text_property] = ""
                row.window.settings_changed("general")
            }
        }
    }
}
