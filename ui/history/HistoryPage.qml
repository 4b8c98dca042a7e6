import QtQuick
import QtQuick.Controls
import Rararodar.Ui
import "../controls"

// The history page: a search field, the clear and undo buttons, and the list of history rows. Everything
// it shows lives in the window's properties; every action leaves as a window callback or property write.
Rectangle {
    id: page

    readonly property var window: root
    readonly property real layout_minimum_height: 126
    readonly property real layout_preferred_height: 126
    readonly property real layout_maximum_height: Infinity
    readonly property real layout_stretch: 1
    readonly property real list_width: width - 28
    readonly property bool dark: window.ui_palette.palette_dark

    color: dark ? "#2B2B2B" : "#FFFFFF"
    border.width: 1
    border.color: dark ? "#3C3C3C" : "#D0D0D0"
    radius: 4

    // Texts for assistive technology only: zero opacity and height, at the page's centre.
    component HiddenText: Text {
        opacity: 0
        height: 0
        x: (page.width - width) / 2
        y: page.height / 2
        textFormat: Text.PlainText
        color: page.window.ui_palette.palette_text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    HiddenText { objectName: "history-page-title"; text: "履歴" }
    HiddenText { objectName: "history-state"; text: page.window.localize_text(page.window.history_status_text) }
    HiddenText {
        objectName: "history-selected-state"
        text: list.currentItem ? list.currentItem.row_data.item_id : ""
    }

    // The search field's keys: a few move or act on the list through the window's key handling; the
    // rest are the field's own. Ctrl+C with text selected in the field copies that text.
    function search_key_pressed(event) {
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

    Row {
        id: header
        x: 14
        y: 14
        width: page.width - 28
        height: 40
        spacing: 8

        TextField {
            id: search_field
            objectName: "search-input"
            width: Math.max(160, header.width - 16 - 180 - 140)
            height: 40
            placeholderText: "履歴を検索"
            text: page.window.search_text
            enabled: !page.window.modal_overlay_open
            Accessible.name: "Search history"
            color: page.window.ui_palette.palette_text
            placeholderTextColor: page.dark ? "#9A9A9A" : "#707070"
            background: Rectangle {
                color: page.dark ? "#1F1F1F" : "#FFFFFF"
                border.width: 1
                border.color: search_field.activeFocus ? "#2A7AE2" : (page.dark ? "#555555" : "#B0B0B0")
                radius: 2
            }
            onTextEdited: {
                page.window.search_text = text
                page.window.history_search_changed(text)
            }
            Keys.onPressed: (event) => { event.accepted = page.search_key_pressed(event) }
        }
        AppButton {
            objectName: "history-clear-request"
            width: 180
            height: 40
            text: "ピン留め以外を消去"
            accessible_label: "Clear unpinned history"
            enabled: page.window.history_confirm_mode === ""
            onClicked: {
                page.window.history_confirm_mode = "clear"
                page.window.history_confirm_item_id = ""
            }
        }
        AppButton {
            objectName: "history-undo"
            width: 140
            height: 40
            text: "削除を元に戻す"
            enabled: page.window.history_confirm_mode === ""
            onClicked: page.window.undo_history_delete_requested()
        }
    }

    // What is wrong with the history files and what to do about it, while it lasts.
    NoticeText {
        id: notice
        objectName: "history-notice"
        x: 14
        y: 62
        width: page.width - 28
        text: page.window.history_notice_text
    }

    ListView {
        id: list
        objectName: "history-list"
        x: 14
        y: notice.visible ? notice.y + notice.height + 8 : 62
        width: page.width - 28
        height: Math.max(50, page.height - y - 14)
        clip: true
        model: page.window.history_rows
        boundsBehavior: Flickable.StopAtBounds
        currentIndex: page.window.history_selected_index
        highlightFollowsCurrentItem: false
        ScrollBar.vertical: ScrollBar {}
        Accessible.role: Accessible.List
        delegate: HistoryRow {
            required property int index
            required property var model
            model_index: index
            row_data: model
            list_width: list.width
            list_offset: -list.contentY
            window: page.window
        }
    }

    VisibleHistoryRowsPoll {
        list: list
        onPublished: (first, count) => {
            page.window.history_first_visible_row = first
            page.window.history_visible_row_count = count
        }
    }
    // A page built again after a hide shows the list where it was, with the selected row in view.
    KeptScrollPosition {
        flickable: list
        key: "history-list"
        onRestored: if (page.window.history_selected_index >= 0) page.window.history_scroll_request = page.window.history_selected_index
    }
    RowScrollRequestTimer {
        list: list
        row_height: 30
        request: page.window.history_scroll_request
        onHandled: page.window.history_scroll_request = -1
    }
    Timer {
        objectName: "search-focus-timer"
        interval: 1
        repeat: true
        running: page.window.focus_list_on_show
        onTriggered: {
            search_field.forceActiveFocus()
            page.window.focus_list_on_show = false
        }
    }
}
