import QtQuick
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"
import ".."

// One hotkey field's row: the record button, the double-press choice and the clear button. While the
// field records, every key press in the row goes to the page's capture handler as it comes (Tab,
// Escape, repeats and lone modifiers included); the handler decides what it means.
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
    // A recording ended by its key (stored, refused, or Escape) gives the keys back to the record button,
    // which shows its ring; the catcher has no name and is not drawn.
    onRecordingChanged: if (!recording && key_catcher.activeFocus) record.take_focus()

    // Holds the keyboard focus while the field records; a click on the record button puts it here, so
    // Space and Return reach the capture instead of pressing the button again.
    Item {
        id: key_catcher
        objectName: row.id_prefix + "-keys"
        Keys.onPressed: event => {
            if (!row.recording)
                return
            const key = KeyLayer.normalize(event.key, event.modifiers, event.text, event.isAutoRepeat)
            row.page.raise_hotkey_key_captured(KeyLayer.hotkey_key_text(event.key, event.modifiers, event.text),
                                              key.control, key.shift, key.alt, key.meta)
            event.accepted = true
        }
    }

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
            onClicked: {
                row.page.hotkey_capture_field = row.capture_id
                row.page.hotkey_recording = true
                key_catcher.forceActiveFocus()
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
