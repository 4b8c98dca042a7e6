import QtQuick
import QtQuick.Controls
import Rararodar.Ui
import "../controls"
import ".."

// The panel under the font field: how many installed families match, and up to six of them at a time.
// It keeps nothing itself; the page holds the highlight, the focused row and the scroll position.
Rectangle {
    id: panel
    objectName: "settings_font_candidate_panel"
    required property SettingsPageBase settings_page
    required property SettingsPageProperties page
    readonly property MainWindow main_window: settings_page.main_window
    readonly property var candidates: page ? page.font_candidates : null
    readonly property int count: candidates ? candidates.count : 0
    readonly property var geometry: SettingsGeometry.font_candidate_panel(settings_page.width, count)
    readonly property bool dark: main_window ? main_window.ui_palette.palette_dark : false

    // A family picked from the list; the page puts it in the field and closes the list.
    signal chosen(string family)

    width: geometry.width
    height: geometry.height
    radius: 4
    color: WindowPalette.of(Window.window).palette_inset
    border.width: 1
    border.color: WindowPalette.of(Window.window).palette_subtle_border

    Text {
        objectName: "settings-font-match-count"
        x: 8
        y: 2
        width: panel.geometry.count_width
        height: 20
        font.pixelSize: 12
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
        color: WindowPalette.of(Window.window).palette_text
        text: SettingsGeometry.font_candidate_count_text(panel.count)
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.onNameChanged: AccessibleAnnouncer.name_changed(this)
    }

    ListView {
        id: list
        objectName: "settings-font-candidates"
        x: 1
        y: 24
        width: panel.geometry.list_width
        height: panel.geometry.list_height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: panel.candidates
        Accessible.role: Accessible.List
        Accessible.name: "フォント候補"
        ScrollBar.vertical: ScrollBar {
            id: vertical_bar
            policy: panel.count > 6 ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }

        // The scroll position lives in the page and survives a close: the page's value is shown, and only
        // the user's own scrolling (wheel, bar) writes it back.
        function show_page_scroll(): void {
            if (contentY !== panel.settings_page.font_candidate_scroll)
                contentY = panel.settings_page.font_candidate_scroll
        }
        Component.onCompleted: show_page_scroll()
        onCountChanged: show_page_scroll()
        onContentHeightChanged: show_page_scroll()
        onContentYChanged: {
            if (moving || vertical_bar.pressed)
                panel.settings_page.font_candidate_scroll = contentY
        }
        Connections {
            target: panel.settings_page
            function onFont_candidate_scrollChanged(): void { list.show_page_scroll() }
        }

        delegate: SelectableOptionButton {
            id: row
            required property string display
            required property int index
            objectName: "settings-font-option-" + index
            width: list.width
            height: 32
            text: display
            selected: index === panel.settings_page.font_candidate_index
            onFocusedChanged: {
                if (focused) {
                    panel.settings_page.font_candidate_focus_index = index
                } else if (panel.settings_page.font_candidate_focus_index === index) {
                    panel.settings_page.font_candidate_focus_index = -1
                    panel.settings_page.font_blur_pending = true
                }
            }
            onClicked: panel.chosen(display)
        }
    }
}
