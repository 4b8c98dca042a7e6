import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"

// The custom AI editor's form column: name, description and prompt template linked both ways with their
// page model properties, the three choosers, and the error lines between them. It calls nothing.
ColumnLayout {
    id: form
    objectName: "custom_ai_editor_form"
    required property CustomAiPageProperties page
    property color foreground: WindowPalette.fallback.palette_text
    readonly property alias name_field: name_field

    spacing: 12

    // The chooser lists: a stored "Html" or "FilePaths" stays offered only for the command that has it.
    function input_entries(value: string): list<string> {
        return value === "Html" || value === "FilePaths" ? ["Text", "Image", value] : ["Text", "Image"]
    }
    function output_entries(value: string): list<string> {
        return value === "Html" ? ["Text", "Image", "Html"] : ["Text", "Image"]
    }
    readonly property var icon_names: ["Bot", "Edit", "Translate", "Code", "Document", "Star", "Wand"]
    function icon_index(value: string): int {
        const index = icon_names.indexOf(value)
        return index < 0 ? 0 : index
    }
    function input_index(value: string): int {
        return value === "Text" ? 0 : value === "Image" ? 1 : 2
    }
    function output_index(value: string): int {
        return value === "Image" ? 1 : value === "Html" ? 2 : 0
    }

    // 16 px padding on every side: the column's own margins.
    Item { Layout.preferredHeight: 4; Layout.fillWidth: true }

    component FormLabel: Text {
        textFormat: Text.PlainText
        color: form.foreground
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    FormLabel { text: "コマンド名" }
    AppTextField {
        id: name_field
        objectName: "custom-ai-name"
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        placeholderText: "例: 関西弁に変換"
        text: form.page.custom_ai_editor_name
        onTextChanged: if (text !== form.page.custom_ai_editor_name) form.page.custom_ai_editor_name = text
        Accessible.name: "Custom AI command name"
    }
    CustomAiErrorLine {
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        line_id: "custom-ai-name-error"
        text: form.page.custom_ai_name_error
    }
    FormLabel { text: "説明" }
    AppTextField {
        objectName: "custom-ai-description"
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        placeholderText: "例: テキストを関西弁に変換します"
        text: form.page.custom_ai_editor_description
        onTextChanged: if (text !== form.page.custom_ai_editor_description)
                           form.page.custom_ai_editor_description = text
        Accessible.name: "Custom AI command description"
    }
    FormLabel { text: "プロンプトテンプレート"; font.weight: 600 }
    ScrollView {
        objectName: "custom_ai_prompt_scroll"
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.minimumHeight: 120
        Layout.maximumHeight: 120
        Layout.preferredHeight: 120
        contentWidth: availableWidth
        // The prompt wraps: a horizontal bar would only lie unseen along the lower edge and take its clicks.
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        // The vertical bar is there only while the content runs past the view: unseen, it would take the clicks
        // on the strip along the right edge.
        ScrollBar.vertical.visible: ScrollBar.vertical.size < 1
        AppTextArea {
            objectName: "custom-ai-prompt"
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            // Drawn like the single-line fields above it, in both schemes.
            color: WindowPalette.of(Window.window).palette_editor_text
            background: Rectangle {
                color: WindowPalette.of(Window.window).palette_editor_field
                border.width: 1
                border.color: parent.activeFocus ? WindowPalette.of(Window.window).palette_editor_focus
                                                 : WindowPalette.of(Window.window).palette_editor_border
            }
            text: form.page.custom_ai_editor_prompt
            onTextChanged: if (text !== form.page.custom_ai_editor_prompt)
                               form.page.custom_ai_editor_prompt = text
            tab_moves_focus: true
            Accessible.name: "Custom AI prompt template"
        }
    }
    CustomAiErrorLine {
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        line_id: "custom-ai-prompt-error"
        text: form.page.custom_ai_prompt_error
    }
    FormLabel {
        objectName: "custom_ai_prompt_help"
        text: "入力テキストは {0} の部分に挿入されます。{0} がない場合は末尾に追加されます。"
        font.pixelSize: 12
        wrapMode: Text.WordWrap
    }
    FormLabel { text: "アイコン" }
    AppComboBox {
        objectName: "custom-ai-icon"
        Accessible.name: "アイコン"
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        model: form.icon_names
        currentIndex: form.icon_index(form.page.custom_ai_editor_icon)
        onActivated: (index) => {
            form.page.custom_ai_editor_icon = form.icon_names[index]
            currentIndex = Qt.binding(() => form.icon_index(form.page.custom_ai_editor_icon))
        }
    }
    RowLayout {
        objectName: "custom_ai_format_row"
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        spacing: 10
        ColumnLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            spacing: 4
            FormLabel { text: "入力形式"; Layout.leftMargin: 0; Layout.rightMargin: 0 }
            AppComboBox {
                id: input_chooser
                objectName: "custom-ai-input-type"
                Accessible.name: "入力形式"
                Layout.fillWidth: true
                Layout.minimumWidth: 160
                Layout.minimumHeight: 32
                model: form.input_entries(form.page.custom_ai_editor_input_type)
                currentIndex: form.input_index(form.page.custom_ai_editor_input_type)
                onActivated: (index) => {
                    form.page.custom_ai_editor_input_type = model[index]
                    currentIndex = Qt.binding(() => form.input_index(form.page.custom_ai_editor_input_type))
                }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            spacing: 4
            FormLabel { text: "出力形式"; Layout.leftMargin: 0; Layout.rightMargin: 0 }
            AppComboBox {
                objectName: "custom-ai-output-type"
                Accessible.name: "出力形式"
                Layout.fillWidth: true
                Layout.minimumWidth: 160
                Layout.minimumHeight: 32
                model: form.output_entries(form.page.custom_ai_editor_output_type)
                currentIndex: form.output_index(form.page.custom_ai_editor_output_type)
                onActivated: (index) => {
                    form.page.custom_ai_editor_output_type = model[index]
                    currentIndex = Qt.binding(() => form.output_index(form.page.custom_ai_editor_output_type))
                }
            }
        }
    }
    CustomAiErrorLine {
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        line_id: "custom-ai-form-error"
        text: form.page.custom_ai_form_error
    }
    Item { Layout.preferredHeight: 4; Layout.fillWidth: true }
}
