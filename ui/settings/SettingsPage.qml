import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Rararodar.Ui
import "../controls/Icons.js" as Icons
import "../ai/CustomAiEditorOpening.js" as CustomAiEditorOpening
import "../ai"
import "../controls"
import "../macro"
import ".."

// The settings page frame: the jump buttons, the status line and one scrolling column of four cards.
// It is built on every visit, so it starts at the top; everything that must outlive a visit lives in the
// page's model or the main window. The sections fill the cards; the frame holds the focus targets and shared slots they use.
SettingsPageBase {
    id: view
    objectName: "settings_page"

    function close_font_candidates(): void {
        font_candidates_open = false
        font_candidate_index = -1
        font_candidate_focus_index = -1
    }

    // A family picked from the list: the field shows it, the list closes, the window takes it.
    function choose_font_candidate(family: string): void {
        font_input.text = family
        close_font_candidates()
        page.font_family_input = family
        main_window.settings_changed("general")
    }

    // Moves the highlight and keeps it in view as the last visible row once it passes the sixth.
    function highlight_font_candidate(index: int): void {
        font_candidate_index = index
        if (index >= 0)
            font_candidate_scroll = SettingsGeometry.font_candidate_scroll_for(index)
    }

    // The font field's own handling: every edit filters the candidates and opens the list on the first
    // row; the arrows move the highlight or open the list; Return commits the highlighted row or the text
    // as typed; Escape, Tab and Backtab put the applied family back (only Escape is consumed).
    readonly property int font_candidate_count: page.font_candidates ? page.font_candidates.count : 0
    function font_candidate_text(row: int): string {
        const model = page.font_candidates
        const text = model.data(model.index(row, 0), Qt.DisplayRole)
        return text === undefined || text === null ? "" : String(text)
    }
    function restore_font_input(): void {
        font_input.text = page.font_family_input
        close_font_candidates()
    }
    function open_font_candidates(): void {
        if (!controls_enabled)
            return
        page.raise_font_filter_changed("")
        font_candidates_open = true
        highlight_font_candidate(font_candidate_count > 0 ? 0 : -1)
        font_input.forceActiveFocus()
    }
    function move_font_highlight(step: int): void {
        if (!font_candidates_open || font_candidate_count === 0) {
            font_candidate_index = -1
            return
        }
        highlight_font_candidate(Math.min(font_candidate_count - 1, Math.max(0, font_candidate_index + step)))
    }
    function font_text_edited(): void {
        page.raise_font_filter_changed(font_input.text)
        font_candidates_open = true
        highlight_font_candidate(font_candidate_count > 0 ? 0 : -1)
    }
    function confirm_font_input(): void {
        const highlight = font_candidate_index
        if (highlight >= 0 && highlight < font_candidate_count)
            choose_font_candidate(font_candidate_text(highlight))
        else if (font_input.text !== "")
            choose_font_candidate(font_input.text)
    }
    function font_key_pressed(event: KeyEvent): void {
        const key = KeyLayer.normalize(event.key, event.modifiers, event.text, event.isAutoRepeat).text
        if (key === KeyLayer.up || key === KeyLayer.down) {
            const up = key === KeyLayer.up
            if (font_candidates_open) {
                move_font_highlight(up ? -1 : 1)
            } else {
                open_font_candidates()
                if (font_candidates_open)
                    highlight_font_candidate(up ? font_candidate_count - 1 : (font_candidate_count > 0 ? 0 : -1))
            }
            event.accepted = true
        } else if (key === KeyLayer.enter) {
            confirm_font_input()
            event.accepted = true
        } else if (key === KeyLayer.escape) {
            restore_font_input()
            event.accepted = true
        } else if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
            restore_font_input()
            event.accepted = false
        }
    }

    // Moves the viewport so that `target` comes to the top of the visible area, or as far as the end of the
    // content allows.
    function scroll_to(target: Item): void {
        const top = target.mapToItem(scroll_area, 0, 0).y
        flick.contentY = SettingsGeometry.jump_offset(flick.contentY, top, flick.height, flick.contentHeight)
    }
    // Keeps the control that takes the keyboard focus inside the scrolling column in view.
    function reveal_focused(item: Item): void {
        let inside = item
        while (inside && inside !== content_column)
            inside = inside.parent
        if (!inside)
            return
        const top = item.mapToItem(scroll_area, 0, 0).y
        flick.contentY = SettingsGeometry.reveal_offset(flick.contentY, top, item.height, flick.height,
                                                        flick.contentHeight, 8)
    }
    function jump_general(): void {
        scroll_to(general_card)
        font_input.forceActiveFocus()
    }
    function jump_ai(): void {
        flick.contentY = 0
        ai_section.focus_provider()
    }
    function jump_macro(): void {
        scroll_to(macro_title_row)
        macro_add.take_focus()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        RowLayout {
            objectName: "settings-navigation"
            Layout.fillWidth: true
            spacing: 8
            Accessible.role: Accessible.Grouping
            Accessible.name: "設定セクション"

            AppButton {
                objectName: "settings-jump-general"
                text: "一般"
                enabled: view.controls_enabled
                onClicked: view.jump_general()
            }
            AppButton {
                objectName: "settings-jump-ai"
                text: "AI"
                enabled: view.controls_enabled
                onClicked: view.jump_ai()
            }
            AppButton {
                objectName: "settings-jump-macro"
                text: "マクロ"
                enabled: view.controls_enabled
                onClicked: view.jump_macro()
            }
            Item { Layout.fillWidth: true }
        }

        Text {
            objectName: "settings-state"
            Layout.fillWidth: true
            Layout.minimumHeight: 16
            text: view.main_window.localize_text(view.main_window.settings_status_text)
            textFormat: Text.PlainText
            font.pixelSize: 12
            wrapMode: Text.WordWrap
            color: view.colors.status_text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.onNameChanged: AccessibleAnnouncer.name_changed(this)
        }

        // The group around the scroll view: the view itself reports a pane.
        Item {
            id: scroll_area
            objectName: "settings-scroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 0
            Accessible.role: Accessible.Grouping
            Accessible.name: "設定"

        ScrollView {
            anchors.fill: parent
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

            Flickable {
                id: flick
                objectName: "settings_scroll_flickable"
                // The wheel, the bars and the jumps move the page; a drag does not.
                interactive: false
                boundsBehavior: Flickable.StopAtBounds
                contentWidth: width
                contentHeight: content_column.height + 40
                clip: true

                KeptScrollPosition {
                    flickable: flick
                    key: "settings"
                }
                WheelHandler {
                    acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
                    onWheel: event => {
                        const last = Math.max(flick.contentHeight - flick.height, 0)
                        flick.contentY = Math.min(Math.max(flick.contentY - event.angleDelta.y / 120 * 60, 0), last)
                    }
                }

                Column {
                    id: content_column
                    objectName: "settings_content_column"
                    x: view.column_geometry.x
                    y: 20
                    width: view.column_geometry.width
                    spacing: 20

                    SettingsCard {
                        id: ai_card
                        objectName: "settings_ai_macro_card"

                        SettingsAiSection {
                            id: ai_section
                            width: parent.width
                            main_window: view.main_window
                            page: view.main_window.ai_settings_page
                            settings_page: view
                            dark: view.dark
                            foreground: view.foreground
                            description_color: view.colors.help_text
                            inputs_enabled: view.controls_enabled
                        }
                        SettingsTitleRow {
                            title_id: "custom-ai-title"
                            title: "カスタムAIコマンド"
                            AppButton {
                                id: custom_ai_add
                                objectName: "custom-ai-add"
                                enabled: view.controls_enabled
                                text: "新規追加"
                                icon: Icons.plus
                                colorize_icon: true
                                primary: true
                                onClicked: CustomAiEditorOpening.open_new(view.main_window, view.main_window.custom_ai_page)
                            }
                        }
                        SettingsCustomAiSection {
                            id: custom_ai_section
                            width: parent.width
                            main_window: view.main_window
                            page: main_window.custom_ai_page
                            dark: view.dark
                            foreground: view.foreground
                            inputs_enabled: view.controls_enabled
                            dialog_open: view.dialog_open
                        }
                        SettingsTitleRow {
                            id: macro_title_row
                            objectName: "settings_macro_title_row"
                            title: "クリップボード・マクロ"
                            padding: 8
                            AppButton {
                                id: macro_add
                                objectName: "macro-add"
                                enabled: view.controls_enabled
                                text: "新規追加"
                                primary: true
                                onClicked: macro_section.new_macro()
                            }
                        }
                        SettingsMacroSection {
                            id: macro_section
                            page: view
                            macro_page: view.main_window.macro_page
                            macro_editor_page: view.main_window.macro_editor_page
                            width: parent.width
                        }
                    }

                    SettingsCard {
                        id: general_card
                        objectName: "settings_general_card"

                        Text {
                            objectName: "settings-general-title"
                            text: "一般設定"
                            font.pixelSize: 18
                            font.weight: Font.DemiBold
                            color: view.foreground
                            width: parent.width
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        SettingsText { settings_page: view; text: "表示・外観"; font.weight: Font.DemiBold }
                        SettingsText { settings_page: view; text: "フォント"; wrapMode: Text.NoWrap }
                        // The candidate panel opens inside the row, so the settings below move down with it.
                        Item {
                            objectName: "settings-font-family"
                            width: parent.width
                            height: font_candidates_slot.item ? 34 + (font_candidates_slot.item as Item).height : 32
                            enabled: view.controls_enabled
                            Accessible.role: Accessible.ComboBox
                            Accessible.name: "フォント"

                            AppTextField {
                                id: font_input
                                objectName: "settings-font-input"
                                enabled: view.controls_enabled
                                x: 0
                                width: parent.width - 38 - 8
                                height: 32
                                Accessible.name: "フォントを検索"
                                color: view.foreground
                                background: Rectangle {
                                    color: view.main_window.ui_palette.palette_surface
                                    border.color: font_input.activeFocus ? view.main_window.ui_palette.palette_outline
                                                                         : view.main_window.ui_palette.palette_border
                                    radius: 2
                                }
                                onActiveFocusChanged: if (!activeFocus) view.font_blur_pending = true
                                onTextEdited: view.font_text_edited()
                                Keys.onPressed: event => view.font_key_pressed(event)
                            }
                            Loader {
                                id: font_candidates_slot
                                objectName: "settings_font_candidates_slot"
                                y: 34
                                active: view.font_candidates_open
                                sourceComponent: SettingsFontCandidateList {
                                    settings_page: view
                                    page: view.page
                                    onChosen: family => view.choose_font_candidate(family)
                                }
                            }
                            SelectableOptionButton {
                                id: font_open
                                objectName: "settings-font-open"
                                enabled: view.controls_enabled
                                x: parent.width - 38
                                width: 38
                                height: 32
                                text: view.font_candidates_open ? "▲" : "▼"
                                accessible_label: view.font_candidates_open ? "フォント候補を閉じる" : "フォント候補を開く"
                                onClicked: {
                                    if (view.font_candidates_open)
                                        view.close_font_candidates()
                                    else
                                        view.open_font_candidates()
                                }
                            }
                        }
                        AppButton {
                            id: font_help_toggle
                            objectName: "settings-font-help-toggle"
                            text: checked ? "フォントの説明を閉じる" : "フォントの説明"
                            checkable: true
                            subtle: true
                            align_start: true
                        }
                        SettingsLink {
                            control: font_help_toggle; control_property: "checked"
                            holder: view.page; holder_property: "font_help_visible"
                        }
                        SettingsSlot {
                            objectName: "settings_font_help_slot"
                            active: view.page.font_help_visible
                            sourceComponent: SettingsHelpText {
                                objectName: "settings-font-help"
                                dark: view.dark
                                text: "入力すると候補を絞り込みます。候補を選択するかEnterで確定、Escで取消。既定: Cascadia Mono。未導入の保存済みフォントや未対応の文字は代替フォントで表示します。"
                            }
                        }
                        SettingsDisplaySection { settings_page: view; page: view.page }
                        SettingsWidgetSection { settings_page: view; page: view.page }
                        Repeater {
                            model: [
                                { caption: "メインウィンドウ表示 (ホットキー 1: 変換)", error_id: "settings-hotkey-error", property: "hotkey_main_error",
                                  capture_id: "hotkey", text_property: "hotkey_main_text", id_prefix: "settings-hotkey" },
                                { caption: "メインウィンドウ表示 (ホットキー 2: 履歴)", error_id: "settings-hotkey-secondary-error", property: "hotkey_history_error",
                                  capture_id: "hotkey-secondary", text_property: "hotkey_history_text", id_prefix: "settings-hotkey-secondary" },
                                { caption: "定型文メニュー (ホットキー)", error_id: "settings-hotkey-snippets-error", property: "hotkey_snippets_error",
                                  capture_id: "hotkey-snippets", text_property: "hotkey_snippets_text", id_prefix: "settings-hotkey-snippets" },
                                { caption: "コマンドパレット (ホットキー)", error_id: "settings-hotkey-command-palette-error", property: "hotkey_command_palette_error",
                                  capture_id: "hotkey-command-palette", text_property: "hotkey_command_palette_text", id_prefix: "settings-hotkey-command-palette" }
                            ]
                            delegate: Column {
                                required property var modelData
                                objectName: "settings_hotkey_block_" + modelData.property
                                width: parent.width
                                spacing: 12
                                Text {
                                    text: modelData.caption
                                    color: view.foreground
                                    width: parent.width
                                    wrapMode: Text.WordWrap
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: text
                                }
                                SettingsHotkeyRow {
                                    settings_page: view
                                    page: view.page
                                    caption: modelData.caption
                                    capture_id: modelData.capture_id
                                    text_property: modelData.text_property
                                    id_prefix: modelData.id_prefix
                                }
                                SettingsSlot {
                                    id: error_slot
                                    readonly property string message: view.page[modelData.property]
                                    objectName: "settings_hotkey_error_slot_" + modelData.property
                                    active: message !== ""
                                    readonly property string error_id: modelData.error_id
                                    sourceComponent: SettingsHotkeyError {
                                        objectName: error_slot.error_id
                                        dark: view.dark
                                        text: error_slot.message
                                    }
                                }
                            }
                        }
                        SettingsSystemSection { settings_page: view; page: view.page }
                    }

                    SettingsCard {
                        id: data_card
                        objectName: "settings_data_card"
                        Text {
                            text: "データ・履歴"
                            font.pixelSize: 18
                            font.weight: Font.DemiBold
                            color: view.foreground
                            width: parent.width
                            wrapMode: Text.WordWrap
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        SettingsDataCard { settings_page: view; page: view.page }
                    }

                    SettingsCard {
                        id: about_card
                        objectName: "settings_about_card"
                        Text {
                            text: "アプリ情報"
                            font.pixelSize: 18
                            font.weight: Font.DemiBold
                            color: view.foreground
                            width: parent.width
                            wrapMode: Text.WordWrap
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        SettingsInfoCard { settings_page: view }
                    }
                }
            }
        }
        }
    }

    // A card: a rounded rectangle whose children stack 12 px apart inside a 16 px padding.
    component SettingsCard: Rectangle {
        default property alias content: card_layout.data
        width: content_column.width
        height: card_layout.height + 32
        color: view.colors.card_background
        border.width: 1
        border.color: view.colors.card_border
        radius: 8

        Column {
            id: card_layout
            x: 16
            y: 16
            width: Math.max(parent.width - 32, 0)
            spacing: 12
        }
    }

    // A heading with the row's buttons at its right end.
    component SettingsTitleRow: Item {
        id: title_row
        property string title: ""
        property string title_id: ""
        property real padding: 0
        default property alias buttons: title_buttons.data
        width: parent ? parent.width : 0
        height: Math.max(title_text.implicitHeight, title_buttons.implicitHeight) + 2 * padding

        Text {
            id: title_text
            objectName: title_row.title_id
            x: 0
            y: title_row.padding
            height: parent.height - 2 * title_row.padding
            verticalAlignment: Text.AlignVCenter
            text: title_row.title
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: view.foreground
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Row {
            id: title_buttons
            anchors.right: parent.right
            y: title_row.padding
            spacing: 8
        }
    }

    // A slot in a card that holds its component only while `active`; an empty slot takes no room.
    // Only the width is set: the loader takes the item's height, and setting both would loop.
    component SettingsSlot: Loader {
        width: parent ? parent.width : 0
        visible: item !== null
    }

    // A focus request waits until no settings dialog covers the page, then is honoured once and cleared.
    Timer {
        objectName: "settings_custom_ai_focus_timer"
        interval: 1
        repeat: true
        running: !view.dialog_open && view.main_window.settings_focus_target === "custom-ai-add"
        onTriggered: {
            custom_ai_add.take_focus()
            view.main_window.settings_focus_target = ""
        }
    }
    Timer {
        objectName: "settings_macro_focus_timer"
        interval: 1
        repeat: true
        running: !view.dialog_open && view.main_window.settings_focus_target === "macro-add"
        onTriggered: {
            macro_add.take_focus()
            view.main_window.settings_focus_target = ""
        }
    }

    Connections {
        target: view.Window.window
        function onActiveFocusItemChanged(): void {
            if (view.Window.window.activeFocusItem)
                view.reveal_focused(view.Window.window.activeFocusItem)
        }
    }

    // The font field follows the applied family; leaving the field, its toggle and the candidates closes
    // the candidate list and puts the applied family back.
    Connections {
        target: view.page
        function onFont_family_inputChanged(): void {
            font_input.text = view.page.font_family_input
            view.close_font_candidates()
        }
    }
    Timer {
        objectName: "settings_font_close_timer"
        interval: 50
        running: view.font_blur_pending
        onTriggered: {
            view.font_blur_pending = false
            if (font_input.activeFocus || font_open.focused || view.font_candidate_focus_index !== -1)
                return
            font_input.text = view.page.font_family_input
            view.close_font_candidates()
        }
    }
    Component.onCompleted: font_input.text = page.font_family_input
}
