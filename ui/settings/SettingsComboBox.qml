import QtQuick
import QtQuick.Controls
import "../controls"
import Rararodar.Ui

// The toolkit's ComboBox drawn in the settings page's scheme.
AppComboBox {
    required property SettingsPageBase settings_page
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
    height: 32
}
