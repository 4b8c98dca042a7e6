import QtQuick
import QtQuick.Controls
import Rararodar.Ui
import "../controls"
import "../dialogs"
import ".."

// The command palette over the page area: a transparent backdrop that closes it when clicked and a
// centred panel with the search field, the hint line and the matching commands. Everything that has
// to outlive a closing lives in the palette's model; the commands run through the main window. On the
// modal frame it holds the keys: Tab and Shift+Tab stay inside, and no key reaches the page behind.
ModalFrame {
    id: command_palette
    required property CommandPaletteProperties page
    readonly property real area_width: main_window.page_area_width
    readonly property real area_height: main_window.height - 24
    readonly property real panel_width: Math.min(area_width - 40, 600)
    readonly property real panel_height: Math.min(area_height - 80, 520)
    readonly property int row_count: page.command_palette_entries.count
    readonly property var column: BoxLayout.solve([
        { minimum: title.implicitHeight, preferred: title.implicitHeight, maximum: title.implicitHeight },
        { minimum: search.implicitHeight, preferred: search.implicitHeight, maximum: search.implicitHeight },
        { minimum: hint.implicitHeight, preferred: hint.implicitHeight, maximum: hint.implicitHeight },
        { minimum: 50, preferred: 50, stretch: 1 }
    ], panel_height, 16, 8)

    // Escape closes; Up, Down, Home and End move the selection (and bring it into view); Return runs the
    // selected entry unless it is disabled. Every other key goes on to the field.
    function handle_key(event: KeyEvent): bool {
        const key = KeyLayer.normalize(event.key, event.modifiers, event.text, event.isAutoRepeat)
        const decision = KeyLayer.decide(key.text, {
            command_palette_visible: true,
            command_palette_selected_index: page.command_palette_selected_index
        }, page.command_palette_entries)
        switch (decision.action) {
        case "close_palette":
            page.command_palette_visible = false
            return true
        case "select_palette_row":
            page.command_palette_selected_index = decision.palette_index
            if (decision.palette_index >= 0)
                options.positionViewAtIndex(decision.palette_index, ListView.Contain)
            return true
        case "execute_palette_command":
            main_window.execute_command_requested(decision.command_id)
            page.command_palette_visible = false
            return true
        default:
            return false
        }
    }

    // The scope would hand the focus straight back to the search field, so the field lets go first.
    function focus_key_scope(): void {
        search.focus = false
        key_scope.forceActiveFocus()
    }

    objectName: "command-palette-dialog"
    x: 0
    y: 0
    width: area_width
    height: area_height
    backdrop_shown: false
    card_name: "command-palette-panel"
    keys_known_to_window: true
    card_label: "Command palette commands"
    card_x: (area_width - panel_width) * 0.5
    card_y: (area_height - panel_height) * 0.5
    card_width: panel_width
    card_height: panel_height
    card_color: main_window.ui_palette.palette_window
    card_border: main_window.ui_palette.palette_border
    first_focus: search
    Accessible.role: Accessible.Grouping
    Accessible.name: "Command palette"
    onCancelled: page.command_palette_visible = false
    onBackdrop_pressed: page.command_palette_visible = false

    FocusScope {
        id: key_scope
        objectName: "command_palette_key_scope"
        anchors.fill: parent
        activeFocusOnTab: true
        // The palette's keys wherever its focus is; what they leave the frame keeps.
        Keys.onPressed: event => { event.accepted = command_palette.handle_key(event) }
        // A press no child takes focuses the scope; once focused, a press there closes the palette as the
        // backdrop's does.
        MouseArea {
            anchors.fill: parent
            onPressed: {
                if (key_scope.activeFocus && !search.activeFocus)
                    command_palette.page.command_palette_visible = false
                else
                    command_palette.focus_key_scope()
            }
        }

        Text {
            id: title
            objectName: "command_palette_title"
            x: 16
            y: command_palette.column[0]
            width: key_scope.width - 32
            text: "コマンドパレット"
            textFormat: Text.PlainText
            font.pixelSize: 20
            font.weight: 600
            color: command_palette.foreground
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AppTextField {
            id: search
            objectName: "command-palette-search"
            x: 16
            y: command_palette.column[2]
            width: key_scope.width - 32
            height: command_palette.column[3]
            implicitHeight: Math.max(32, implicitBackgroundHeight + topInset + bottomInset,
                                     contentHeight + topPadding + bottomPadding)
            placeholderText: "コマンドを入力..."
            text: command_palette.page.command_palette_query
            focus: true
            Accessible.role: Accessible.EditableText
            Accessible.name: "Search commands"
            Keys.onPressed: event => { event.accepted = command_palette.handle_key(event) }
            onTextEdited: {
                command_palette.page.command_palette_query = text
                command_palette.page.command_palette_selected_index = 0
                command_palette.page.raise_command_palette_query_changed(text)
            }
        }
        Text {
            id: hint
            objectName: "command-palette-state"
            x: 16
            y: command_palette.column[4]
            width: key_scope.width - 32
            text: command_palette.row_count === 0 ? "一致するコマンドはありません"
                                          : command_palette.page.command_palette_status_text
            textFormat: Text.PlainText
            color: command_palette.foreground
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        ListView {
            id: options
            objectName: "command-palette-results"
            x: 16
            y: command_palette.column[6]
            width: key_scope.width - 32
            height: command_palette.column[7]
            clip: true
            model: command_palette.page.command_palette_entries
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: OverflowScrollBar { policy: ScrollBar.AsNeeded }
            // The rows are as wide as the list, so it never scrolls sideways; a horizontal bar, unseen, would
            // still take the clicks on the lower strip of the last row shown.
            ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AlwaysOff }
            Accessible.role: Accessible.List
            Accessible.name: "Command candidates"
            delegate: CommandPaletteOption {
                main_window: command_palette.main_window
                page: command_palette.page
                width: options.width
            }
        }
    }

    // The kept search text is selected, so typing starts a new search and the arrows keep the old one.
    Component.onCompleted: {
        search.forceActiveFocus()
        search.selectAll()
    }
}
