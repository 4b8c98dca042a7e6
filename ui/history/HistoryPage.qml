import QtQuick
import QtQuick.Controls
import Rararodar.Ui
import "../controls"
import ".."

// The history page: a search field, the clear and undo buttons, and the list of history rows. Its rows,
// summary, selection and actions are its own model's; the window gives the search text it shares with the
// snippets page, the notice, the confirmation it asks through, the palette and the key handling.
Rectangle {
    id: history_page

    required property HistoryPageProperties page
    required property MainWindow main_window
    readonly property MainWindow window: main_window
    readonly property real layout_minimum_height: 126
    readonly property real layout_preferred_height: 126
    readonly property real layout_maximum_height: Infinity
    readonly property real layout_stretch: 1
    readonly property real list_width: width - 28
    readonly property bool dark: window.ui_palette.palette_dark
    // The height of rows the list keeps made beyond its view once the page is on the screen (the view's usual).
    readonly property int row_cache_pixels: 320
    property bool first_frame_drawn: false
    // Made a moment after the rows' frame, so that what else the show still draws (the search field taking the
    // keys) is not held back behind them.
    Timer {
        id: rows_ahead_timer
        interval: 100
        onTriggered: history_page.first_frame_drawn = true
    }

    color: window.ui_palette.palette_surface
    border.width: 1
    border.color: window.ui_palette.palette_frame
    radius: 4

    // Texts for assistive technology only: zero opacity and height, at the page's centre.
    component HiddenText: Text {
        opacity: 0
        height: 0
        x: (history_page.width - width) / 2
        y: history_page.height / 2
        textFormat: Text.PlainText
        color: history_page.window.ui_palette.palette_text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    HiddenText { objectName: "history-page-title"; text: "履歴" }
    HiddenText {
        objectName: "history-state"
        text: history_page.window.localize_text(history_page.page.history_status_text)
    }
    HiddenText {
        objectName: "history-selected-state"
        text: list.currentItem ? (list.currentItem as HistoryRow).item_id : ""
    }

    // The search field's keys: a few move or act on the list through the window's key handling; the
    // rest are the field's own. Ctrl+C with text selected in the field copies that text.
    function search_key_pressed(event: KeyEvent): bool {
        window.history_tooltip_text = ""
        const key = KeyLayer.normalize(event.key, event.modifiers, event.text, event.isAutoRepeat)
        const forward = (name, control, shift, alt) => window.shortcut_key_pressed(name, control, shift, alt)
        if (key.text === "c" && key.control)
            return search_field.selectedText === "" && forward("c", true, key.shift, key.alt)
        if (key.text === "z" && key.control)
            return forward("z", true, key.shift, key.alt)
        if (key.text === "\n")
            return forward("enter", key.control, key.shift, key.alt)
        if (key.text === "\uF701") {
            if (key.control || key.shift || key.alt)
                return false
            const acted = forward("home", false, false, false)
            if (acted)
                window.focus_root_scope()
            return acted
        }
        if (key.text === "\uF700")
            return forward("up", key.control, key.shift, key.alt)
        if (key.text === "\uF729")
            return forward("home", key.control, key.shift, key.alt)
        if (key.text === "\uF72B")
            return forward("end", key.control, key.shift, key.alt)
        return false
    }

    // The row that holds `item`, or null.
    function row_of(item: Item): HistoryRow {
        for (let at = item; at && at !== list; at = at.parent) {
            const row = at as HistoryRow
            if (row)
                return row
        }
        return null
    }
    // Tab walks the rows in their order, scrolling each into view: the list makes only the rows near the
    // view, so the focus chain alone would stop at the last row made. Past the ends it leaves the list.
    function tab_through_rows(forward: bool): bool {
        const focused = window.activeFocusItem
        const row = row_of(focused)
        if (!row || focused !== (forward ? row.last_control : row.first_control))
            return false
        const next_index = row.model_index + (forward ? 1 : -1)
        if (next_index >= 0 && next_index < list.count) {
            list.positionViewAtIndex(next_index, ListView.Contain)
            const next_row = list.itemAtIndex(next_index) as HistoryRow
            if (next_row) {
                const control = (forward ? next_row.first_control : next_row.last_control) as ListRowButton
                control.take_focus()
                return true
            }
        }
        let next = focused.nextItemInFocusChain(forward)
        for (let step = 0; step < 1000 && next && row_of(next); ++step)
            next = next.nextItemInFocusChain(forward)
        if (!next)
            return false
        next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        return true
    }
    // The rows a show brings are made as they come, while the window waits for its next frame, not in that frame.
    Connections {
        target: history_page.page.history_rows
        enabled: !history_page.first_frame_drawn
        function onCount_changed(): void {
            if (list.count > 0)
                list.forceLayout()
        }
    }
    Connections {
        target: history_page.Window.window
        enabled: !history_page.first_frame_drawn
        // Once a frame with the rows is out, not inside the render loop's turn that drew it: the rows come
        // after the page's first frame.
        function onFrameSwapped(): void {
            if (list.count > 0)
                rows_ahead_timer.start()
        }
    }
    // A show of the page kept through a hide brings its rows after its first frame: they come back with the row
    // that began the view at its top, as far into it as it was, as the user left the list.
    property bool rows_awaited: false
    property int kept_top_row: -1
    property real kept_top_offset: 0
    function drop_kept_row_items(): void {
        if (list.count > 0 || (history_page.Window.window && history_page.Window.window.visible))
            return
        list.reuseItems = false
        list.reuseItems = true
    }
    function note_view_top(): void {
        if (list.count === 0 || history_page.rows_awaited || !history_page.visible || !history_page.Window.window
                || !history_page.Window.window.visible)
            return
        const row = list.indexAt(0, list.contentY)
        const item = row >= 0 ? list.itemAtIndex(row) : null
        kept_top_row = item ? row : -1
        kept_top_offset = item ? list.contentY - item.y : 0
    }
    Connections {
        target: list
        function onContentYChanged(): void { history_page.note_view_top() }
    }
    Connections {
        target: history_page.page.history_rows
        function onCount_changed(): void {
            if (!history_page.rows_awaited || list.count === 0)
                return
            // Laying the rows out moves the view, which must not count as where the user left it.
            const top_row = history_page.kept_top_row
            const top_offset = history_page.kept_top_offset
            list.forceLayout()
            history_page.rows_awaited = false
            if (top_row < 0 || top_row >= list.count)
                return
            list.positionViewAtIndex(top_row, ListView.Beginning)
            list.contentY = Math.min(list.contentY + top_offset,
                                     list.originY + Math.max(0, list.contentHeight - list.height))
        }
    }
    Connections {
        target: history_page.Window.window
        function onVisibleChanged(): void {
            const shown = history_page.Window.window !== null && history_page.Window.window.visible
            history_page.rows_awaited = history_page.visible && shown
            // The row items the hide's rows leave for reuse go once those rows have (the next show makes its own):
            // filled in again after a hide, the selected row's pin was left undrawn.
            if (!shown)
                Qt.callLater(history_page.drop_kept_row_items) // qmllint disable type
        }
        function onActiveFocusItemChanged(): void {
            const row = history_page.row_of(history_page.window.activeFocusItem)
            if (row)
                list.positionViewAtIndex(row.model_index, ListView.Contain)
        }
    }

    Row {
        id: header
        x: 14
        y: 14
        width: history_page.width - 28
        height: 40
        spacing: 8

        AppTextField {
            id: search_field
            objectName: "search-input"
            width: Math.max(160, header.width - 16 - 180 - 140)
            height: 40
            placeholderText: "履歴を検索"
            text: history_page.window.search_text
            enabled: !history_page.window.modal_overlay_open
            Accessible.name: "Search history"
            color: history_page.window.ui_palette.palette_text
            placeholderTextColor: history_page.window.ui_palette.palette_outline
            background: Rectangle {
                color: history_page.window.ui_palette.palette_inset
                border.width: 1
                border.color: search_field.activeFocus ? history_page.window.ui_palette.palette_accent
                                                         : history_page.window.ui_palette.palette_border
                radius: 2
            }
            onTextEdited: {
                history_page.window.search_text = text
                history_page.page.raise_history_search_changed(text)
            }
            Keys.onPressed: (event) => { event.accepted = history_page.search_key_pressed(event) }
        }
        AppButton {
            objectName: "history-clear-request"
            width: 180
            height: 40
            text: "ピン留め以外を消去"
            accessible_label: "Clear unpinned history"
            enabled: history_page.window.history_confirm_mode === ""
            onClicked: {
                history_page.window.history_confirm_mode = "clear"
                history_page.window.history_confirm_item_id = ""
            }
        }
        AppButton {
            objectName: "history-undo"
            width: 140
            height: 40
            text: "削除を元に戻す"
            enabled: history_page.window.history_confirm_mode === ""
            onClicked: history_page.page.raise_undo_history_delete_requested()
        }
    }

    // What is wrong with the history files and what to do about it, while it lasts.
    NoticeText {
        id: notice
        objectName: "history-notice"
        x: 14
        y: 62
        width: history_page.width - 28
        text: history_page.window.history_notice_text
    }

    ListView {
        id: list
        objectName: "history-list"
        x: 14
        y: notice.visible ? notice.y + notice.height + 8 : 62
        width: history_page.width - 28
        height: Math.max(50, history_page.height - y - 14)
        clip: true
        model: history_page.page.history_rows
        boundsBehavior: Flickable.StopAtBounds
        currentIndex: history_page.page.history_selected_index
        highlightFollowsCurrentItem: false
        reuseItems: true
        // A show makes only the rows in view before its first frame; the rows just past the view, made ahead
        // for a scroll, come after it.
        cacheBuffer: history_page.first_frame_drawn ? history_page.row_cache_pixels : 0
        ScrollBar.vertical: OverflowScrollBar {}
        Accessible.role: Accessible.List
        Accessible.name: "History items"
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab)
                event.accepted = history_page.tab_through_rows(event.key === Qt.Key_Tab
                                                               && !(event.modifiers & Qt.ShiftModifier))
        }
        delegate: HistoryRow {
            required property int index
            model_index: index
            list_width: list.width
            list_offset: -list.contentY
            window: history_page.window
            page: history_page.page
        }
    }

    VisibleHistoryRowsPoll {
        list: list
        onPublished: (first, count) => {
            history_page.page.history_first_visible_row = first
            history_page.page.history_visible_row_count = count
        }
    }
    // A page built again after a hide shows the list where it was, with the selected row in view.
    KeptScrollPosition {
        id: kept_position
        flickable: list
        key: "history-list"
        onRestored: {
            const selected = history_page.page.history_selected_index
            if (selected >= 0)
                history_page.window.history_scroll_request = selected
        }
    }
    RowScrollRequestTimer {
        list: list
        row_height: 30
        request: history_page.window.history_scroll_request
        onHandled: history_page.window.history_scroll_request = -1
    }
    function take_focus_asked_on_show(): void {
        search_field.forceActiveFocus()
        history_page.window.focus_list_on_show = false
    }
    Timer {
        objectName: "search-focus-timer"
        interval: 1
        repeat: true
        running: history_page.visible && history_page.window.focus_list_on_show
        onTriggered: history_page.take_focus_asked_on_show()
    }
    // Built ahead or kept behind another page, it shows as a page shown anew: at its top, taking the keys asked.
    onVisibleChanged: {
        kept_top_row = -1
        if (!visible)
            return
        kept_position.show_again()
        if (history_page.window.focus_list_on_show)
            history_page.take_focus_asked_on_show()
    }
    // A page built by the show takes the keys before its first frame, which then draws the field as it stays;
    // built ahead, hidden, it leaves them to the page that shows. Once built, it stays with the content.
    Component.onCompleted: {
        history_page.window.history_page_prepared = true
        if (history_page.visible && history_page.window.focus_list_on_show)
            history_page.take_focus_asked_on_show()
    }
}
