import QtQuick
import QtQuick.Controls
import "../controls"
import Rararodar.Ui

// A text field of a settings card linked both ways to a text of the page's model; every edit by the user reports
// a change of the general settings, so the save follows each typed character.
AppTextField {
    id: field
    required property SettingsPageBase settings_page
    required property SettingsPageProperties page
    required property string holder_property
    property bool numeric: false
    property string label: ""

    width: parent ? parent.width : 0
    height: 32
    enabled: settings_page.controls_enabled
    inputMethodHints: numeric ? Qt.ImhDigitsOnly : Qt.ImhNone
    validator: numeric ? number_only : null
    color: settings_page.foreground
    background: Rectangle {
        color: WindowPalette.of(Window.window).palette_surface
        border.color: field.activeFocus ? WindowPalette.of(Window.window).palette_outline
                                        : WindowPalette.of(Window.window).palette_border
        radius: 2
    }
    Accessible.role: Accessible.EditableText
    Accessible.name: label
    onTextEdited: settings_page.main_window.settings_changed("general")

    RegularExpressionValidator {
        id: number_only
        regularExpression: /[0-9.]*/
    }
    SettingsLink {
        control: field; control_property: "text"
        holder: field.page; holder_property: field.holder_property
    }
}
