import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"
import ".."

// The snippets page: search, group filter and new-snippet button, the column labels, the list and the
// inline preview. It keeps nothing of its own: its state and actions are its own model's, and the window
// gives the palette, the search text it shares with the history page, the overlay lock and the keys.
Rectangle {
    id: snippets_page
    objectName: "snippets_page"
    required property SnippetsPageProperties page
    property MainWindow main_window: null
    readonly property bool window_alive: main_window !== null
    readonly property bool dark: window_alive && main_window.ui_palette.palette_dark
    readonly property color foreground: (window_alive ? main_window.ui_palette : WindowPalette.fallback).palette_text
    readonly property bool preview_shown: window_alive && page.snippet_preview_visible
    readonly property bool toolbar_enabled: window_alive && !main_window.snippet_dialog_open
                                            && !main_window.modal_overlay_open

    readonly property real preview_height: preview_slot.item ? (preview_slot.item as Item).implicitHeight : 320
    readonly property real layout_minimum_height: preview_shown ? 170 + 8 + preview_height : 170
    readonly property real layout_stretch: 1

    color: (window_alive ? main_window.ui_palette : WindowPalette.fallback).palette_surface
    border.width: 1
    border.color: (window_alive ? main_window.ui_palette : WindowPalette.fallback).palette_subtle_border
    radius: 4

    // The key names the list reacts to, or "" for a key the field keeps.
    function list_key_name(text: string, control: bool): string {
        if (text === "c" && control) return "c"
        if (text === "z" && control) return "z"
        if (text === "\n") return "enter"
        if (text === "\uF701") return "down"
        if (text === "\uF700") return "up"
        if (text === "\uF729") return "home"
        if (text === "\uF72B") return "end"
        return ""
    }

    function search_key_pressed(event: KeyEvent): void {
        event.accepted = false
        if (!window_alive)
            return
        const key = KeyLayer.normalize(event.key, event.modifiers, event.text, event.isAutoRepeat)
        const name = list_key_name(key.text, key.control)
        if (name === "")
            return
        event.accepted = main_window.shortcut_key_pressed(name, key.control, key.shift, key.alt) === true
    }

    function start_new_snippet(): void {
        if (!window_alive)
            return
        page.snippet_editor_id = ""
        page.snippet_editor_title = ""
        page.snippet_editor_group = "General"
        page.snippet_editor_content = ""
        page.snippet_editor_memo = ""
        main_window.snippet_editor_format_label = "Text"
        page.snippet_editor_keep_content = false
        main_window.snippet_editor_content_editable = true
        page.snippet_editor_visible = true
    }

    // A key that moves the list selection and comes up from one of the page's buttons (the new-snippet
    // button keeps the focus after its editor closes) takes the focus along to the root scope, so the
    // next Return acts on the selected snippet and not on the button. The key itself goes on as before.
    Keys.onPressed: (event) => {
        event.accepted = false
        if (!window_alive || search_field.activeFocus)
            return
        const key = KeyLayer.normalize(event.key, event.modifiers, event.text, event.isAutoRepeat).text
        if (key === KeyLayer.up || key === KeyLayer.down || key === KeyLayer.home || key === KeyLayer.end)
            main_window.focus_root_scope()
    }

    Item {
        objectName: "hidden_texts"
        anchors.fill: parent
        opacity: 0
        Text {
            objectName: "snippets-page-title"
            text: "定型文"
            textFormat: Text.PlainText
            color: snippets_page.foreground
            height: 0
            x: (snippets_page.width - width) / 2
            y: snippets_page.height / 2
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "snippets-state"
            text: snippets_page.window_alive
                  ? snippets_page.main_window.localize_text(snippets_page.page.snippet_status_text) : ""
            textFormat: Text.PlainText
            color: snippets_page.foreground
            height: 0
            x: (snippets_page.width - width) / 2
            y: snippets_page.height / 2
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.onNameChanged: AccessibleAnnouncer.name_changed(this)
        }
    }

    ColumnLayout {
        objectName: "page_layout"
        anchors.fill: parent
        anchors.margins: 14
        spacing: 8

        Item {
            objectName: "toolbar_row"
            Layout.fillWidth: true
            Layout.preferredHeight: 42
            Layout.minimumHeight: 42
            Layout.maximumHeight: 42
            implicitWidth: 506

            AppTextField {
                id: search_field
                objectName: "search-input"
                x: 8
                y: 8
                width: 220
                height: 26
                padding: 4
                font.pixelSize: 13
                placeholderText: "定型文を検索..."
                enabled: snippets_page.toolbar_enabled
                text: snippets_page.window_alive ? snippets_page.main_window.search_text : ""
                onTextEdited: {
                    if (!snippets_page.window_alive)
                        return
                    snippets_page.main_window.search_text = text
                    snippets_page.page.raise_snippet_search_changed(text)
                }
                Keys.onPressed: (event) => snippets_page.search_key_pressed(event)
                Accessible.name: "Search snippets"
            }
            AppComboBox {
                id: group_filter
                objectName: "snippet-group-filter-input"
                x: 238
                y: 8
                width: 130
                height: 26
                font.pixelSize: 13
                enabled: snippets_page.toolbar_enabled
                model: snippets_page.window_alive ? snippets_page.page.snippet_groups : []
                currentIndex: snippets_page.window_alive ? snippets_page.page.snippet_group_index : 0
                onActivated: (index) => {
                    if (!snippets_page.window_alive)
                        return
                    const value = textAt(index)
                    snippets_page.page.snippet_group_index = index
                    snippets_page.page.snippet_selected_group = value
                    snippets_page.page.raise_snippet_group_selected(value)
                }
                Accessible.name: "定型文グループ"
            }
            AppButton {
                id: new_snippet_button
                objectName: "snippet-add"
                x: 378
                y: 8
                width: 120
                height: 26
                compact: true
                text: "新規作成"
                icon: "M12 4v16 M4 12h16"
                colorize_icon: true
                primary: true
                enabled: snippets_page.toolbar_enabled
                onClicked: snippets_page.start_new_snippet()
            }
        }

        Rectangle {
            objectName: "header_row"
            Layout.fillWidth: true
            Layout.preferredHeight: 34
            Layout.minimumHeight: 34
            Layout.maximumHeight: 34
            color: (snippets_page.window_alive ? snippets_page.main_window.ui_palette : WindowPalette.fallback).palette_inset
            border.width: 1
            border.color: (snippets_page.window_alive ? snippets_page.main_window.ui_palette : WindowPalette.fallback).palette_subtle_border

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 4
                anchors.topMargin: 8
                anchors.bottomMargin: 8
                spacing: 6
                component HeaderText: Text {
                    Layout.fillHeight: true
                    textFormat: Text.PlainText
                    font.weight: 600
                    verticalAlignment: Text.AlignVCenter
                    color: snippets_page.foreground
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                HeaderText { objectName: "snippet-header-title"; text: "タイトル"; Layout.preferredWidth: 120; Layout.maximumWidth: 120 }
                HeaderText { objectName: "snippet-header-group"; text: "グループ"; Layout.preferredWidth: 100; Layout.maximumWidth: 100 }
                HeaderText { objectName: "snippet-header-content"; text: "内容"; Layout.fillWidth: true; Layout.preferredWidth: 0 }
                HeaderText { objectName: "snippet-header-updated"; text: "更新日時"; Layout.preferredWidth: 92; Layout.maximumWidth: 92 }
                Item { objectName: "menu_header_spacer"; Layout.preferredWidth: 36 }
            }
        }

        ListView {
            id: snippet_list
            objectName: "snippet_list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 50
            Layout.minimumWidth: 50
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: snippets_page.window_alive ? snippets_page.page.snippet_rows : null
            ScrollBar.vertical: OverflowScrollBar { policy: ScrollBar.AsNeeded }
            Accessible.role: Accessible.List
            Accessible.name: "Snippets"
            delegate: SnippetRow {
                required property int index
                page: snippets_page.page
                main_window: snippets_page.main_window
                row_index: index
                width: snippet_list.width
                tab_walk: snippet_tab_walk
            }
        }

        KeptScrollPosition {
            flickable: snippet_list
            key: "snippet-list"
        }

        Loader {
            id: preview_slot
            objectName: "preview_panel_slot"
            active: snippets_page.preview_shown
            visible: active
            Layout.fillWidth: true
            Layout.preferredHeight: snippets_page.preview_height
            Layout.minimumHeight: active ? snippets_page.preview_height : 0
            Layout.maximumHeight: active ? snippets_page.preview_height : 0
            sourceComponent: SnippetPreviewPanel { page: snippets_page.page; main_window: snippets_page.main_window }
        }
    }

    ListRowTabWalk {
        id: snippet_tab_walk
        list: snippet_list
    }
    // Keys move the selection: keep the selected row in view.
    Connections {
        target: snippets_page.page
        function onSnippet_selected_indexChanged(): void {
            const index = snippets_page.page.snippet_selected_index
            if (index >= 0 && index < snippet_list.count)
                snippet_list.positionViewAtIndex(index, ListView.Contain)
        }
    }

    Timer {
        objectName: "search_focus_timer"
        interval: 1
        running: snippets_page.window_alive && snippets_page.main_window.focus_list_on_show
        onTriggered: {
            search_field.forceActiveFocus()
            snippets_page.main_window.focus_list_on_show = false
        }
    }
    Timer {
        objectName: "new_button_focus_timer"
        interval: 1
        running: snippets_page.window_alive && snippets_page.main_window.snippet_new_focus_request
        onTriggered: {
            new_snippet_button.take_focus()
            snippets_page.main_window.snippet_new_focus_request = false
        }
    }
}
