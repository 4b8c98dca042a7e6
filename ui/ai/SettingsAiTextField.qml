import QtQuick
import QtQuick.Controls
import "../controls"
import Rararodar.Ui
import "../settings"
import ".."

// A line edit of the AI card linked both ways with one property of the AI settings page model; every user
// edit reports an AI settings change to the main window (the typed text is not passed: the handler reads the
// property). A secret field masks its text and serves no value to assistive technology: it only ever holds a
// key typed since the last save, which the save takes out of the page and empties.
AppTextField {
    id: field
    required property MainWindow main_window
    required property AiSettingsPageProperties page
    required property string property_name
    property bool secret: false

    height: 32
    implicitHeight: 32
    echoMode: secret ? TextInput.Password : TextInput.Normal
    // No input method may keep or predict what is typed into a key field.
    inputMethodHints: secret ? (Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText) : Qt.ImhNone
    readOnly: false
    Accessible.role: Accessible.EditableText
    Accessible.passwordEdit: secret
    Accessible.name: placeholderText
    Accessible.description: ""

    onTextEdited: main_window.settings_changed("ai")

    // An assistive set-value replaces the text and counts as an edit.
    function set_value_from_assistive(value: string): void {
        text = value
        main_window.settings_changed("ai")
    }

    Component.onCompleted: if (secret) SettingsAiRules.mask_accessible_value(field)

    SettingsLink {
        control: field; control_property: "text"
        holder: field.page; holder_property: field.property_name
    }
}
