import QtQuick
import QtQuick.Controls
import Rararodar.Ui
import "../controls"

// The toolkit's Switch drawn in the settings page's scheme.
Switch {
    id: control
    required property var settings_page
    readonly property UiPalette palette_record: WindowPalette.of(Window.window)
    enabled: settings_page.controls_enabled
    palette.windowText: settings_page.foreground
    palette.text: settings_page.foreground
    palette.buttonText: settings_page.foreground
    palette.button: settings_page.dark ? "#3B3B3B" : "#E8E8E8"
    palette.base: settings_page.dark ? "#2B2B2B" : "#FFFFFF"
    palette.window: settings_page.dark ? "#2B2B2B" : "#FFFFFF"
    palette.mid: settings_page.dark ? "#555555" : "#C8C8C8"
    palette.dark: settings_page.dark ? "#9E9E9E" : "#606060"
    palette.light: settings_page.dark ? "#3B3B3B" : "#FFFFFF"
    palette.midlight: settings_page.dark ? "#484848" : "#DDDDDD"
    // The focus frame and the list's highlighted row in the window's accent, readable on the page's cards.
    palette.highlight: control.palette_record ? control.palette_record.palette_accent : "#005FB8"
    palette.highlightedText: control.palette_record ? control.palette_record.palette_accent_foreground : "#FFFFFF"
    Accessible.name: text
    FocusRing {
        frame: control.indicator
        visible: control.visualFocus
    }
}
