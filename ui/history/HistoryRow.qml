import QtQuick
import Rararodar.Ui
import "../controls/Icons.js" as Icons
import "../controls"
import ".."

// One history item as a 30-high line: pin button, format icons, thumbnail part, preview, short time and
// the "…" menu button. The row keeps no state: everything comes from its model record, the page's model
// and the window.
Rectangle {
    id: row

    // The row's record, one role each, as the history model gives them (the record's index is model_index).
    required property string item_id
    required property string title
    required property string kind_label
    required property string preview_text
    required property string time_text
    required property string timestamp
    required property string thumbnail_state
    // QImage values, which QML has no type for.
    required property var thumbnail
    required property var thumbnail_large
    required property bool has_text
    required property bool has_html
    required property bool has_image
    required property bool has_files
    required property bool has_source_data
    required property bool has_result_data
    required property bool is_pinned
    required property int model_index
    required property real list_width
    required property MainWindow window
    required property HistoryPageProperties page
    // Walks Tab over the list's rows: the list makes only the rows in view.
    required property ListRowTabWalk tab_walk
    // The list's viewport offset (0 or negative): the tooltip is placed next to the row as it is in view.
    property real list_offset: 0

    readonly property bool is_selected: page.history_selected_index === model_index
    readonly property bool is_copyable: has_source_data || has_result_data
    readonly property bool dark: window.ui_palette.palette_dark
    // Texts and icons stay readable on the accent fill of the selected row.
    readonly property color content_color: is_selected ? window.ui_palette.palette_accent_foreground
                                                       : window.ui_palette.palette_text
    readonly property real content_width: Math.max(0, list_width - 270)
    // The format icons' names in their order; "other" when the item holds none of the known formats.
    readonly property list<string> format_names: {
        const names = []
        if (has_text)
            names.push("text")
        if (has_html)
            names.push("html")
        if (has_image)
            names.push("image")
        if (has_files)
            names.push("files")
        if (names.length === 0)
            names.push("other")
        return names
    }
    function format_icon(name: string): string {
        return name === "text" ? Icons.format_text
             : name === "html" ? Icons.format_html
             : name === "image" ? Icons.format_image
             : name === "files" ? Icons.format_files
             : Icons.format_other
    }
    readonly property bool thumbnail_part_shown: thumbnail_state === "ready"
        || thumbnail_state === "pending" || thumbnail_state === "unavailable"

    width: list_width
    height: 30
    color: is_selected ? window.ui_palette.palette_accent : window.ui_palette.palette_inset
    border.width: 1
    border.color: window.ui_palette.palette_subtle_border

    Accessible.role: Accessible.ListItem
    Accessible.name: title + " (" + kind_label + "): " + preview_text
                     + (is_selected ? ", selected" : "")
    objectName: "history-row-" + listed_id

    // The row keys (p, Delete, Return, Ctrl+Z) are the root scope's: a press hands the focus there, out of
    // the search field.
    function select_row(): void {
        window.hide_history_tooltip()
        page.history_selected_index = model_index
        window.focus_root_scope()
    }
    function copy_row(): void {
        if (!is_copyable)
            return
        select_row()
        page.raise_copy_history_item_requested(item_id)
    }
    // The menu acts on the row that was pressed: its id and y come from the press, never from a
    // cursor position read later.
    function open_menu(y: real): void {
        window.show_history_context_menu(model_index, item_id, is_copyable, y)
    }

    // Hovering a row shows its content (text, or the large thumbnail of an image) next to it; leaving lets
    // the window hide it a moment later, unless another row took it over. A press on a button of the row takes
    // the pointer from the row's own hover for a moment: the buttons' hover keeps the row hovered meanwhile, so
    // that the press neither hides the tooltip late nor brings it back.
    HoverHandler {
        id: row_hover
    }
    readonly property bool hovered: row_hover.hovered || pin_button.hovered || menu_button.hovered
    onHoveredChanged: {
        if (hovered) {
            tooltip_item_id = item_id
            window.show_history_tooltip(item_id, has_image, thumbnail_large, thumbnail_state, model_index,
                                        list_offset)
        } else {
            release_tooltip()
        }
    }
    // The item can go from under a resting pointer: deleted or searched away (the row then shows the next
    // item in place) or the page left (the row is destroyed). Its tooltip goes with it.
    property string tooltip_item_id: ""
    readonly property string shown_item_id: item_id
    onShown_item_idChanged: release_tooltip()
    Component.onDestruction: release_tooltip()
    // The list keeps a row it no longer shows for the next row it needs (an undo brings back every row at once).
    // Kept so, the row is hidden from the keys and assistive technology, and lets go of the item's id, preview
    // and thumbnail: the item may be gone for good, a secret removed from the history.
    property bool pooled: false
    readonly property string listed_id: pooled ? "" : item_id
    visible: !pooled
    ListView.onPooled: {
        release_tooltip()
        // Kept, the item goes on to show another row: the keys it held must not go with it to that row.
        if (pin_button.activeFocus || menu_button.activeFocus)
            window.focus_root_scope()
        pooled = true
    }
    ListView.onReused: pooled = false
    function release_tooltip(): void {
        if (tooltip_item_id !== "" && window)
            window.release_history_tooltip(tooltip_item_id)
        tooltip_item_id = ""
    }

    HistoryRowPointerArea {
        id: row_hit_area
        objectName: "history-row-hit-" + row.listed_id
        anchors.fill: parent
        row_index: row.model_index
        row_item_id: row.item_id
        row_pinned: row.is_pinned
        onRow_pressed: row.select_row()
        onRow_context_menu_requested: (index, item_id, pinned, y) => row.open_menu(y)
        onDoubleClicked: (mouse) => { if (mouse.button === Qt.LeftButton) row.copy_row() }
    }

    ListRowButton {
        id: pin_button
        objectName: "history-pin-" + row.listed_id
        x: 4
        y: 2
        width: 30
        height: 26
        subtle: !row.is_pinned
        icon: Icons.pin
        icon_size: 16
        // Flat over the selected row's accent fill, it takes the row's colour there.
        colorize_icon: !(subtle && row.is_selected)
        icon_color: row.content_color
        accessible_label: (row.is_pinned ? "Unpin history item " : "Pin history item ") + row.title
        takes_tab: true
        onTab_pressed: (backward) => row.tab_walk.step(row.model_index, !backward)
        onClicked: {
            row.select_row()
            row.page.raise_toggle_history_pin_requested(row.item_id)
        }
    }

    Row {
        id: format_icons
        objectName: "history-format-icons-" + row.listed_id
        x: 40
        y: 2
        width: 84
        height: 26
        leftPadding: 8
        spacing: 2
        Accessible.role: Accessible.Grouping
        Accessible.name: row.kind_label
        // Only the formats the item holds are made: most rows show one icon.
        Repeater {
            model: row.format_names
            delegate: Item {
                id: format_slot
                required property string modelData
                width: 16
                height: 26
                AppIcon {
                    objectName: "history-format-" + format_slot.modelData
                    y: 5
                    path: row.format_icon(format_slot.modelData)
                    size: 16
                    stroke_color: row.content_color
                }
            }
        }
    }

    Item {
        id: content_area
        objectName: "history-content-" + row.listed_id
        x: 130
        y: 2
        width: row.content_width
        height: 26

        // The thumbnail slot: the picture once it is ready, a state text while it is pending or when
        // there is none to show; absent for items without an image.
        Loader {
            active: !row.pooled && row.thumbnail_state === "ready"
            x: 8
            sourceComponent: HistoryThumbnail { history_row: row }
        }
        Loader {
            active: !row.pooled
                    && (row.thumbnail_state === "pending" || row.thumbnail_state === "unavailable")
            x: 8
            sourceComponent: HistoryThumbnailState { history_row: row }
        }

        Item {
            id: preview_area
            objectName: "history-preview-" + row.listed_id
            x: row.thumbnail_part_shown ? 40 : 8
            y: 8
            width: Math.max(0, content_area.width - x - 8)
            height: 10
            Accessible.role: Accessible.StaticText
            Accessible.name: row.preview_text
            Text {
                id: preview_label
                objectName: "history-preview-text-" + row.listed_id
                x: 4
                y: -10
                width: Math.max(0, preview_area.width - 8)
                height: 30
                text: row.pooled ? "" : row.preview_text
                textFormat: Text.PlainText
                font.pixelSize: 14
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                maximumLineCount: 1
                color: row.content_color
            }
        }
    }

    Text {
        id: timestamp_area
        objectName: "history-timestamp-" + row.listed_id
        x: row.list_width - 4 - 32 - 6 - 92
        y: 2
        width: 92
        height: 26
        text: row.time_text
        textFormat: Text.PlainText
        font.pixelSize: 12
        verticalAlignment: Text.AlignVCenter
        color: row.is_selected ? row.content_color : row.window.ui_palette.palette_muted_text
        Accessible.role: Accessible.StaticText
        Accessible.name: row.timestamp
    }

    ListRowLabelButton {
        id: menu_button
        objectName: "history-menu-" + row.listed_id
        x: row.list_width - 4 - 32
        y: 2
        width: 32
        height: 26
        text: "…"
        accessible_label: "Open history context menu " + row.title
        takes_tab: true
        onTab_pressed: (backward) => row.tab_walk.step(row.model_index, !backward)
        onClicked: row.open_menu(row.mapToItem(null, 0, row.height).y)
    }
}
