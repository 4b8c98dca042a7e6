import QtQuick
import QtQuick.Controls
import "../controls"
import Rararodar.Ui

// The toolkit's ComboBox drawn in the settings page's scheme.
AppComboBox {
    required property var settings_page
    enabled: settings_page.controls_enabled
    palette.windowText: settings_page.foreground
    palette.text: settings_page.foreground
    palette.buttonText: settings_page.foreground
    palette.button: (Window.window?.ui_palette ?? FallbackPalette).palette_button
    palette.base: (Window.window?.ui_palette ?? FallbackPalette).palette_surface
    palette.window: (Window.window?.ui_palette ?? FallbackPalette).palette_surface
    palette.mid: (Window.window?.ui_palette ?? FallbackPalette).palette_border
    palette.dark: (Window.window?.ui_palette ?? FallbackPalette).palette_outline
    palette.light: (Window.window?.ui_palette ?? FallbackPalette).palette_surface
    palette.midlight: (Window.window?.ui_palette ?? FallbackPalette).palette_button_hover
    height: 32
}
