import QtQuick

// A caption, heading or note of a settings card: wraps at the width it is given, drawn in the page's
// text colour unless it is a note.
Text {
    required property SettingsPageBase settings_page
    width: parent ? parent.width : 0
    color: settings_page.foreground
    wrapMode: Text.WordWrap
    textFormat: Text.PlainText
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
