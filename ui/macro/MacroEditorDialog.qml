import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"
import "../dialogs"

// The macro editor: one JavaScript macro's name, description, switch, data kinds, AI instruction and
// script, the input check and the review confirmation. Every value is a property of the editor's page
// model; the buttons only raise its callbacks, whose handlers answer through the same properties.
// While the host API reference covers it, the whole editor is disabled, its key handling included.
ModalFrame {
    id: dialog
    property MacroEditorPageProperties page: null
    readonly property bool window_alive: main_window !== null && page !== null
    readonly property bool controls_enabled: !window_alive || !page.host_api_dialog_visible
    readonly property bool confirm_enabled: window_alive && !page.host_api_dialog_visible
                                            && page.macro_input_check_current
    readonly property color frame_border: colors.card_border
    readonly property string status_text: !window_alive ? "未実行"
                                          : page.macro_input_check_current ? "OK"
                                          : page.macro_input_check_status === "入力チェック失敗" ? "要修正"
                                          : "未実行"

    card_name: "macro-editor"
    card_label: "クリップボード・マクロ"
    card_width: Math.min(width - 32, 900)
    card_height: height - 16
    first_focus: name_field
    onCancelled: close()

    // The kinds as the save handler reads them: every ticked kind with its trailing comma.
    function kinds_text(): string {
        const model = page
        return (model.macro_editor_accepts_text ? "Text," : "") + (model.macro_editor_accepts_html ? "Html," : "")
               + (model.macro_editor_accepts_image ? "Image," : "")
               + (model.macro_editor_accepts_files ? "FilePaths," : "")
    }
    // An edit makes the last check stale: the confirmation goes first, so it is never left ticked alone.
    function invalidate(): void {
        if (!window_alive)
            return
        page.macro_review_confirmed = false
        page.macro_input_check_current = false
        form_error_pending = false
    }
    // Set by any change of the form after opening (typing, a toggle, an applied AI draft); closing then
    // asks before the changes are discarded. A successful save closes from the logic without asking.
    property bool edited: false
    property bool discard_question: false
    property bool discard_clears_error: false
    function close(): void {
        if (!window_alive)
            return
        if (edited) {
            discard_clears_error = false
            discard_question = true
            return
        }
        page.macro_editor_visible = false
    }
    function cancel(): void {
        if (!window_alive)
            return
        if (edited) {
            discard_clears_error = true
            discard_question = true
            return
        }
        discard()
    }
    function discard(): void {
        const model = page
        const clear_error = discard_clears_error || !discard_question
        discard_question = false
        model.macro_editor_visible = false
        if (clear_error)
            model.macro_form_error = ""
    }
    function keep_editing(): void {
        discard_question = false
    }
    function check(): void {
        if (!window_alive)
            return
        const model = page
        model.raise_check_macro_input_requested(model.macro_editor_definition_id, model.macro_editor_name,
                                                model.macro_editor_description, model.macro_editor_script,
                                                kinds_text())
    }
    function save(): void {
        if (!window_alive)
            return
        const model = page
        model.raise_save_macro_requested(model.macro_editor_definition_id, model.macro_editor_name,
                                         model.macro_editor_description, model.macro_editor_script, kinds_text(),
                                         model.macro_editor_enabled, model.macro_review_confirmed)
    }
    // A new message is scrolled to, also once the form has grown to hold it; an edit lets the form be.
    property bool form_error_pending: false
    function show_form_error(): void {
        const flickable = scroll.contentItem as Flickable
        flickable.contentY = Math.max(0, flickable.contentHeight - flickable.height)
    }
    function generate(): void {
        if (window_alive)
            page.raise_generate_macro_with_ai_requested(page.macro_ai_instruction)
    }

    component Caption: Text {
        textFormat: Text.PlainText
        color: dialog.foreground
        Layout.fillWidth: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    component Note: Caption {
        wrapMode: Text.Wrap
    }
    // A single-line field bound one way to a main window text; a change that does not come from the
    // property (typing, or a value set by assistive technology) is written back and invalidates the
    // check, unless the editor is disabled: then the field returns to the property's value.
    // The two text areas are framed like the single-line fields around them.
    component AreaFrame: Rectangle {
        required property Item area
        color: WindowPalette.of(Window.window).palette_editor_field
        border.width: 1
        border.color: area.activeFocus ? WindowPalette.of(Window.window).palette_editor_focus
                                       : WindowPalette.of(Window.window).palette_editor_border
    }
    component LinkedField: AppTextField {
        id: field
        property string source_text: ""
        signal user_edit(string value)
        text: source_text
        Layout.fillWidth: true
        Layout.minimumHeight: 32
        enabled: dialog.controls_enabled
        selectByMouse: true
        onTextChanged: {
            if (text === source_text)
                return
            if (!enabled || readOnly) {
                text = Qt.binding(() => field.source_text)
                return
            }
            user_edit(text)
        }
        Accessible.role: Accessible.EditableText
        Accessible.readOnly: readOnly
    }

    ColumnLayout {
        enabled: dialog.controls_enabled && !dialog.discard_question
        x: 20
        y: 20
        width: dialog.card_width - 40
        height: dialog.card_height - 40
        spacing: 12

        RowLayout {
            objectName: "macro_editor_header"
            Layout.fillWidth: true
            spacing: 8
            Caption {
                objectName: "macro_editor_title"
                text: "クリップボード・マクロ"
                font.pixelSize: 20
                font.weight: 600
                Layout.fillWidth: false
            }
            Item { Layout.fillWidth: true }
            AppButton {
                id: close_button
                objectName: "macro-editor-close"
                text: "×"
                accessible_label: "閉じる"
                enabled: dialog.controls_enabled
                onClicked: dialog.close()
            }
        }

        ScrollView {
            id: scroll
            objectName: "macro-editor-scroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 50
            contentWidth: availableWidth
            contentHeight: form.implicitHeight + 8
            // Qt 6.4's description of the Qt object has callLater as a value, not a method: hence the disables.
            onContentHeightChanged: if (dialog.form_error_pending) Qt.callLater(dialog.show_form_error) // qmllint disable type
            // The form never scrolls sideways; a horizontal bar, unseen, would still take the clicks
            // on the strip along the form's lower edge.
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            // The vertical bar is there only while the content runs past the view: unseen, it would take the clicks
            // on the strip along the right edge.
            ScrollBar.vertical.visible: ScrollBar.vertical.size < 1
            clip: true
            Accessible.role: Accessible.Grouping

            ColumnLayout {
                id: form
                objectName: "macro_editor_form"
                x: 4
                width: scroll.availableWidth - 8
                y: 4
                spacing: 12

                Caption { text: "マクロ名" }
                LinkedField {
                    id: name_field
                    objectName: "macro-name"
                    placeholderText: "マクロ名"
                    Accessible.name: "マクロ名"
                    source_text: dialog.window_alive ? dialog.page.macro_editor_name : ""
                    onUser_edit: (value) => {
                        dialog.page.macro_editor_name = value
                        dialog.invalidate()
                    }
                }
                Caption { text: "説明" }
                LinkedField {
                    objectName: "macro-description"
                    placeholderText: "説明"
                    Accessible.name: "説明"
                    source_text: dialog.window_alive ? dialog.page.macro_editor_description : ""
                    onUser_edit: (value) => {
                        dialog.page.macro_editor_description = value
                        dialog.invalidate()
                    }
                }
                AppSwitch {
                    objectName: "macro-enabled"
                    text: "有効"
                    enabled: dialog.controls_enabled
                    checked: dialog.window_alive && dialog.page.macro_editor_enabled
                    onToggled: if (dialog.window_alive) dialog.page.macro_editor_enabled = checked
                }
                Rectangle {
                    objectName: "macro_editor_kinds_group"
                    Layout.fillWidth: true
                    Layout.preferredHeight: kinds_column.implicitHeight + 20
                    radius: 6
                    color: "transparent"
                    border.width: 1
                    border.color: dialog.frame_border
                    ColumnLayout {
                        id: kinds_column
                        x: 10
                        y: 10
                        width: parent.width - 20
                        spacing: 8
                        Caption {
                            text: "適用するデータタイプ"
                            font.weight: 600
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            Layout.topMargin: 8
                            Layout.bottomMargin: 8
                            Layout.leftMargin: 8
                            spacing: 8
                            Repeater {
                                model: [
                                    { id: "macro-input-text", label: "テキスト", property: "macro_editor_accepts_text" },
                                    { id: "macro-input-html", label: "HTML", property: "macro_editor_accepts_html" },
                                    { id: "macro-input-image", label: "画像", property: "macro_editor_accepts_image" },
                                    { id: "macro-input-files", label: "ファイル", property: "macro_editor_accepts_files" }
                                ]
                                AppCheckBox {
                                    required property var modelData
                                    objectName: modelData.id
                                    text: modelData.label
                                    enabled: dialog.controls_enabled
                                    checked: dialog.window_alive && dialog.page[modelData.property]
                                    onToggled: {
                                        if (!dialog.window_alive)
                                            return
                                        dialog.page[modelData.property] = checked
                                        dialog.invalidate()
                                    }
                                }
                            }
                            Item { Layout.fillWidth: true }
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    ColumnLayout {
                        spacing: 4
                        Layout.fillWidth: true
                        Caption { text: "入力チェック" }
                        LinkedField {
                            objectName: "macro-validation-status"
                            readOnly: true
                            Layout.minimumWidth: 160
                            source_text: dialog.status_text
                            Accessible.name: "入力チェック"
                        }
                    }
                    ColumnLayout {
                        spacing: 4
                        Layout.fillWidth: true
                        Caption { text: "リスク" }
                        LinkedField {
                            objectName: "macro-risk"
                            readOnly: true
                            Layout.minimumWidth: 160
                            source_text: dialog.window_alive ? dialog.page.macro_input_check_detail : ""
                            Accessible.name: "リスク"
                        }
                    }
                }
                Note { text: "リスクは使用する機能種別から自動表示される目安です。安全保証ではありません。" }
                Caption {
                    text: "AI に作らせる指示"
                    font.weight: 600
                }
                // The text areas grow with their text and the form scrolls as one: an area scrolling on
                // its own would take the wheel and leave the rest of the form out of reach.
                AppTextArea {
                    id: instruction_area
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.max(90, implicitHeight)
                    enabled: dialog.controls_enabled
                    objectName: "macro-ai-request"
                    placeholderText: "AIに作らせる指示"
                    placeholderTextColor: WindowPalette.of(Window.window).palette_editor_placeholder
                    color: WindowPalette.of(Window.window).palette_editor_text
                    background: AreaFrame { area: instruction_area }
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    text: dialog.window_alive ? dialog.page.macro_ai_instruction : ""
                    // The instruction is prose: Tab moves on.
                    tab_moves_focus: true
                    onTextChanged: {
                        if (dialog.window_alive && text !== dialog.page.macro_ai_instruction)
                            dialog.page.macro_ai_instruction = text
                    }
                    Accessible.role: Accessible.EditableText
                    Accessible.name: "AI に作らせる指示"
                }
                Note {
                    objectName: "macro-ai-disclosure"
                    text: "AIから生成すると、この指示をmacro-authoring目的で選択中のAIプロバイダーへ送信します。"
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.margins: 8
                    spacing: 8
                    AppButton {
                        objectName: "macro-ai-generate"
                        text: "AI から生成"
                        primary: true
                        enabled: dialog.controls_enabled
                        onClicked: dialog.generate()
                    }
                    AppButton {
                        objectName: "macro-ai-undo"
                        text: "AI 生成前に戻す"
                        visible: dialog.window_alive && dialog.page.macro_draft_undo_available
                        enabled: dialog.controls_enabled
                        onClicked: if (dialog.window_alive) dialog.page.raise_undo_macro_draft_requested()
                    }
                    AppButton {
                        objectName: "macro-review"
                        text: "入力チェック"
                        enabled: dialog.controls_enabled
                        onClicked: dialog.check()
                    }
                    Item { Layout.fillWidth: true }
                }
                Caption {
                    text: "JavaScript"
                    font.weight: 600
                }
                AppTextArea {
                    id: script_area
                    objectName: "macro-script"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.max(260, implicitHeight)
                    color: WindowPalette.of(Window.window).palette_editor_text
                    background: AreaFrame { area: script_area }
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    font.family: dialog.window_alive ? dialog.main_window.content_font_family : ""
                    enabled: dialog.controls_enabled
                    readonly property string source_text: dialog.window_alive ? dialog.page.macro_editor_script : ""
                    text: source_text
                    onTextChanged: {
                        if (text === source_text)
                            return
                        if (!enabled) {
                            text = Qt.binding(() => script_area.source_text)
                            return
                        }
                        dialog.page.macro_editor_script = text
                        dialog.invalidate()
                    }
                    Accessible.role: Accessible.EditableText
                    Accessible.name: "JavaScript"
                }
                Note {
                    text: "clip、ai、browser、fs、process、net、path、env、transform の同期 host API を使用できます。形式判定は clip.formats() / clip.hasFormat(...) を使います。await は不要です。"
                }
                AppButton {
                    id: host_api_button
                    objectName: "macro-host-api-help"
                    text: "Host API リファレンスを開く"
                    subtle: true
                    Layout.fillWidth: true
                    enabled: dialog.controls_enabled
                    onClicked: if (dialog.window_alive) dialog.page.host_api_dialog_visible = true
                }
                Note {
                    objectName: "macro-review-summary"
                    text: dialog.window_alive ? dialog.page.macro_input_check_status : ""
                    // No live regions in this toolkit: a changed summary announces itself.
                    Accessible.onNameChanged: AccessibleAnnouncer.name_changed(this)
                }
                AppCheckBox {
                    id: review_box
                    objectName: "macro-review-confirm"
                    text: "表示されたcapabilityとリスクを確認しました"
                    enabled: dialog.confirm_enabled
                    readonly property bool confirmed: dialog.window_alive && dialog.page.macro_review_confirmed
                    checked: confirmed
                    // A toggle writes the page's value and follows it again, so an edit that clears the
                    // confirmation clears the tick too.
                    onToggled: {
                        if (dialog.window_alive)
                            dialog.page.macro_review_confirmed = checked
                        checked = Qt.binding(() => review_box.confirmed)
                    }
                }
                Loader {
                    objectName: "macro_form_error_slot"
                    active: dialog.window_alive && dialog.page.macro_form_error !== ""
                    visible: active
                    Layout.fillWidth: true
                    sourceComponent: MacroFormError { page: dialog.page }
                }
            }
        }

        RowLayout {
            objectName: "macro_editor_footer"
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                id: save_button
                objectName: "macro-save"
                text: "保存"
                primary: true
                enabled: dialog.controls_enabled
                onClicked: dialog.save()
            }
            AppButton {
                id: cancel_button
                objectName: "macro-cancel"
                text: "キャンセル"
                enabled: dialog.controls_enabled
                onClicked: dialog.cancel()
            }
        }
    }

    // Tab and Shift+Tab never leave the focus on a control scrolled out of the form's view.
    FocusRevealer { flickable: scroll.contentItem as Flickable; content: form }

    Connections {
        target: dialog.page
        function onMacro_editor_nameChanged(): void { dialog.edited = true }
        function onMacro_editor_descriptionChanged(): void { dialog.edited = true }
        function onMacro_editor_scriptChanged(): void { dialog.edited = true }
        function onMacro_editor_enabledChanged(): void { dialog.edited = true }
        function onMacro_editor_accepts_textChanged(): void { dialog.edited = true }
        function onMacro_editor_accepts_htmlChanged(): void { dialog.edited = true }
        function onMacro_editor_accepts_imageChanged(): void { dialog.edited = true }
        function onMacro_editor_accepts_filesChanged(): void { dialog.edited = true }
        // The message sits at the form's end, below the buttons that caused it: it is scrolled to.
        function onMacro_form_errorChanged(): void {
            dialog.form_error_pending = dialog.window_alive && dialog.page.macro_form_error !== ""
            if (dialog.form_error_pending)
                Qt.callLater(dialog.show_form_error) // qmllint disable type
        }
    }
    Component.onCompleted: {
        if (!window_alive)
            return
        page.macro_draft_undo_available = false
        form_error_pending = page.macro_form_error !== ""
    }

    // The question before unsaved changes are discarded, on a frame of its own over the editor.
    Loader {
        objectName: "macro_editor_discard_layer"
        parent: dialog
        anchors.fill: parent
        active: dialog.discard_question
        visible: active
        sourceComponent: ModalFrame {
            main_window: dialog.main_window
            card_name: "macro-editor-discard"
            card_label: "変更の破棄"
            card_width: Math.min(width - 32, 420)
            card_height: discard_column.implicitHeight + 44
            first_focus: discard_keep
            onCancelled: dialog.keep_editing()
            ColumnLayout {
                id: discard_column
                x: 22
                y: 22
                width: parent.width - 44
                spacing: 14
                Caption {
                    objectName: "macro_editor_discard_message"
                    text: "保存していない変更があります。変更を破棄して閉じますか？"
                    wrapMode: Text.Wrap
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Item { Layout.fillWidth: true }
                    AppButton {
                        id: discard_keep
                        objectName: "macro-editor-discard-keep"
                        text: "編集を続ける"
                        onClicked: dialog.keep_editing()
                    }
                    AppButton {
                        objectName: "macro-editor-discard-confirm"
                        text: "破棄して閉じる"
                        danger: true
                        onClicked: dialog.discard()
                    }
                }
            }
        }
    }

    // Focus goes back to the reference button once the reference dialog has closed.
    Timer {
        objectName: "macro_editor_focus_return_timer"
        interval: 1
        running: dialog.window_alive && dialog.page.host_api_button_focus_request
                 && !dialog.page.host_api_dialog_visible
        onTriggered: {
            host_api_button.take_focus()
            dialog.page.host_api_button_focus_request = false
        }
    }
}
