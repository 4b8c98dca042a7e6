import QtQuick
import QtQuick.Controls
import Rararodar.Ui
import "../controls"
import "../controls/UserToggle.js" as UserToggle

// The toolkit's Switch drawn in the settings page's scheme.
Switch {
    id: control
    required property SettingsPageBase settings_page
    readonly property UiPalette palette_record: WindowPalette.of(Window.window)
    enabled: settings_page.controls_enabled
    palette.windowText: settings_page.foreground
    palette.text: settings_page.foreground
    palette.buttonText: settings_page.foreground
    palette.button: WindowPalette.of(Window.window).palette_button
    palette.base: WindowPalette.of(Window.window).palette_surface
    palette.window: WindowPalette.of(Window.window).palette_surface
    palette.mid: WindowPalette.of(Window.window).palette_border
    palette.dark: WindowPalette.of(Window.window).palette_outline
    palette.light: WindowPalette.of(Window.window).palette_surface
    palette.midlight: WindowPalette.of(Window.window).palette_button_hover
    // The focus frame and the list's highlighted row in the window's accent, readable on the page's cards.
    palette.highlight: WindowPalette.of(Window.window).palette_accent
    palette.highlightedText: WindowPalette.of(Window.window).palette_accent_foreground
    Accessible.name: text
    Accessible.onToggleAction: UserToggle.toggle_as_user(control)
    Accessible.onPressAction: UserToggle.toggle_as_user(control)
    FocusRing {
        frame: control.indicator
        focus_owner: control
    }
}
