import QtQuick
import QtQuick.Controls
import Rararodar.Ui
import "../controls"
import "../controls/UserToggle.js" as UserToggle

// The toolkit's CheckBox drawn in the settings page's scheme: a framed box that stays visible on a dark
// card, with the check mark in the page's text colour, and the shared focus ring round the box.
CheckBox {
    id: box
    required property SettingsPageBase settings_page
    readonly property UiPalette palette_record: WindowPalette.of(Window.window)
    enabled: settings_page.controls_enabled
    palette.windowText: settings_page.foreground
    palette.text: settings_page.foreground
    Accessible.name: text
    Accessible.onToggleAction: UserToggle.toggle_as_user(box)
    Accessible.onPressAction: UserToggle.toggle_as_user(box)
    indicator: Rectangle {
        x: box.leftPadding
        y: box.topPadding + (box.availableHeight - height) / 2
        implicitWidth: 18
        implicitHeight: 18
        radius: 3
        color: WindowPalette.of(Window.window).palette_inset
        border.width: 1
        border.color: WindowPalette.of(Window.window).palette_outline
        opacity: box.enabled ? 1 : 0.5
        Text {
            anchors.centerIn: parent
            visible: box.checked
            text: "✓"
            font.pixelSize: 14
            color: box.settings_page.foreground
        }
    }
    FocusRing {
        frame: box.indicator
        focus_owner: box
    }
}
