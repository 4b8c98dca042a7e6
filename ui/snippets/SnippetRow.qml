import QtQuick
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"
import ".."

// One row of the snippet list: title, group, content, update time and the "…" menu button. A click
// selects, a double click copies and pastes, a right-button release or the menu button opens the row menu.
Rectangle {
    id: row
    required property SnippetsPageProperties page
    property MainWindow main_window: null
    // The row's record, one role each, as the snippet model gives them; the row stands for its record where
    // the window asks for one.
    required property string snippet_id
    required property string title
    required property string group
    required property string text
    required property string memo
    required property string format_label
    required property string content_preview
    required property string updated_raw
    required property string updated_text
    required property bool has_text
    required property bool has_non_text_content
    required property bool has_content
    property int row_index: -1
    // Walks Tab over the list's rows in their order, which the focus chain alone does not keep.
    required property ListRowTabWalk tab_walk
    readonly property bool window_alive: main_window !== null
    readonly property bool is_selected: window_alive && row_index === page.snippet_selected_index
    readonly property bool dark: window_alive && main_window.ui_palette.palette_dark
    readonly property color text_color: !window_alive ? WindowPalette.fallback.palette_text
                                        : is_selected ? main_window.ui_palette.palette_accent_foreground
                                        : main_window.ui_palette.palette_text

    objectName: "snippet-row-" + snippet_id
    height: 36
    color: is_selected && window_alive ? main_window.ui_palette.palette_accent
                                       : (window_alive ? main_window.ui_palette : WindowPalette.fallback).palette_inset
    border.width: 1
    border.color: (window_alive ? main_window.ui_palette : WindowPalette.fallback).palette_subtle_border

    Accessible.role: Accessible.ListItem
    Accessible.name: title + " (" + group + "): " + content_preview
                     + ", 更新日時: " + updated_text + ", Format: " + format_label
                     + (memo !== "" ? ", Memo: " + memo : "") + (is_selected ? ", selected" : "")

    // The row's top in window coordinates plus the offset the menu keeps below it.
    function menu_y(): real {
        return row.mapToItem(null, 0, 0).y + 28
    }

    function open_menu(bottom_reserve: int): void {
        if (window_alive)
            main_window.show_snippet_context_menu(row_index, row, menu_y(), bottom_reserve)
    }

    MouseArea {
        objectName: "row_touch"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        // A selected row is worked from the keyboard through the root scope: the click takes the focus
        // there, or a button that kept it (the new-snippet button) would take Return for itself.
        onClicked: (mouse) => {
            if (mouse.button === Qt.LeftButton && row.window_alive) {
                row.page.snippet_selected_index = row.row_index
                row.main_window.focus_root_scope()
            }
        }
        onDoubleClicked: (mouse) => {
            if (mouse.button === Qt.LeftButton && row.window_alive && row.has_content)
                row.page.raise_copy_snippet_requested(row.snippet_id, true)
        }
        onReleased: (mouse) => {
            if (mouse.button === Qt.RightButton)
                row.open_menu(190)
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 6
        component CellText: Text {
            Layout.fillHeight: true
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            verticalAlignment: Text.AlignVCenter
            color: row.text_color
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        CellText {
            objectName: "title_cell"
            text: row.title
            font.weight: 600
            Layout.preferredWidth: 120
            Layout.maximumWidth: 120
        }
        CellText {
            objectName: "group_cell"
            text: row.group
            Layout.preferredWidth: 100
            Layout.maximumWidth: 100
        }
        CellText {
            objectName: "content_cell"
            text: row.content_preview
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            Accessible.name: row.content_preview + " · " + row.updated_raw
        }
        CellText {
            objectName: "updated_cell"
            text: row.updated_text
            font.pixelSize: 12
            color: row.is_selected ? row.text_color
                                   : (row.window_alive ? row.main_window.ui_palette : WindowPalette.fallback).palette_muted_text
            Layout.preferredWidth: 92
            Layout.maximumWidth: 92
            Accessible.name: row.updated_raw
        }
        AppButton {
            id: menu_button
            objectName: "snippet-menu-" + row.snippet_id
            text: "…"
            compact: true
            Layout.preferredWidth: 36
            Layout.minimumWidth: 36
            Layout.maximumWidth: 36
            Layout.preferredHeight: 20
            Layout.minimumHeight: 20
            Layout.maximumHeight: 20
            accessible_label: "Open snippet context menu " + row.title
            takes_tab: true
            onTab_pressed: (backward) => row.tab_walk.step(row.row_index, !backward)
            onClicked: row.open_menu(210)
        }
    }

    // Takes the keyboard focus back once no snippet dialog is open, for the row the dialog came from.
    Timer {
        objectName: "focus_return_timer"
        interval: 1
        repeat: true
        running: row.window_alive && row.snippet_id !== "" && !row.main_window.snippet_dialog_open
                 && row.page.snippet_dialog_target_id === row.snippet_id
        onTriggered: {
            menu_button.take_focus()
            row.page.snippet_dialog_target_id = ""
            row.page.snippet_dialog_mode = ""
        }
    }
}
