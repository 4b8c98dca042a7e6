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
    // The view's place as the window hides: the rows may go while it is hidden and come back before it shows,
    // with the row whose place it keeps (the selected one, else the one that began the view) as far below the
    // view's top as it was; a place whose row went starts at the top.
    function keep_view_place(): void {
        const selected = history_page.page.history_selected_index
        const row = selected >= 0 && list.itemAtIndex(selected) ? selected : list.indexAt(0, list.contentY)
        const item = row >= 0 ? list.itemAtIndex(row) : null
        history_page.window.history_page_lifetime.keep_view_place(item ? row : -1, item ? item.y - list.contentY : 0,
                                                                   selected)
    }
    function place_view(row: int, offset: real): void {
        // The list moved its current row as its rows went; the selection it shows is the page's again.
        list.currentIndex = Qt.binding(() => history_page.page.history_selected_index)
        list.forceLayout()
        if (row >= 0 && row < list.count) {
            list.positionViewAtIndex(row, ListView.Beginning)
            // Near the end the list stops short of beginning at the row: the row's own place counts.
            const item = list.itemAtIndex(row)
            const last = list.originY + Math.max(0, list.contentHeight - list.height)
            if (item)
                list.contentY = Math.max(list.originY, Math.min(item.y - offset, last))
        } else {
            list.positionViewAtBeginning()
        }
        history_page.show_selected_row()
    }
    // A selected row the user scrolled out of view comes back into it as the page shows.
    function show_selected_row(): void {
        const selected = history_page.page.history_selected_index
        if (selected >= 0 && selected < list.count)
            list.positionViewAtIndex(selected, ListView.Contain)
    }
    Connections {
        target: history_page.window.history_page_lifetime
        function onView_leaving(): void { history_page.keep_view_place() }
        function onRows_returned(row: int, offset: real): void { history_page.place_view(row, offset) }
        function onShown_with_kept_rows(): void { history_page.show_selected_row() }
        // A hidden window lays nothing out: the list would hold the row items of the rows gone until the next
        // show, which then makes new ones for the rows coming back. Laid out now, it pools them for those rows.
        function onStage_changed(): void {
            if (history_page.window.history_page_lifetime.stage === HistoryPageLifetime.HiddenWithoutRows)
                list.forceLayout()
        }
    }
    Connections {
        target: history_page.Window.window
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
        // The row items the rows leave as they go with a hide are kept and filled in by the rows that come back:
        // making them anew is most of what a later show costs.
        reuseItems: true
        // Only the rows in view are made: a show makes no more before its first frame, and a scroll fills in the
        // row items the rows leaving the view give up. Tab walks on past them (ListRowTabWalk).
        cacheBuffer: 0
        ScrollBar.vertical: OverflowScrollBar {}
        Accessible.role: Accessible.List
        Accessible.name: "History items"
        delegate: HistoryRow {
            required property int index
            model_index: index
            list_width: list.width
            list_offset: -list.contentY
            window: history_page.window
            page: history_page.page
            tab_walk: row_tab_walk
        }
    }
    ListRowTabWalk {
        id: row_tab_walk
        list: list
    }

    VisibleHistoryRowsPoll {
        list: list
        onPublished: (first, count) => {
            history_page.page.history_first_visible_row = first
            history_page.page.history_visible_row_count = count
        }
    }
    RowScrollRequestTimer {
        list: list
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
    // Kept behind another page, it shows as a page shown anew: at its top with the selected row in view, taking
    // the keys asked.
    // The field takes them at once, so that the first frame draws it as it stays, and again on the focus timer's
    // turn, after what the change that showed the page queued (a palette's close gives the keys back).
    onVisibleChanged: {
        if (!visible)
            return
        place_view(-1, 0)
        if (history_page.window.focus_list_on_show)
            search_field.forceActiveFocus()
    }
    // A page built by the show takes the keys before its first frame; built behind another page, it leaves them
    // to the page that shows.
    Component.onCompleted: {
        if (history_page.visible && history_page.window.focus_list_on_show)
            search_field.forceActiveFocus()
    }
}
