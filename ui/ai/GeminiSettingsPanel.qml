import QtQuick
import QtQuick.Controls
import Rararodar.Ui
import "../controls"
import "../settings"
import ".."

// The Gemini block of the AI card: back end, key help, masked key, model. Only "VertexAi" selects the
// Vertex AI texts; the key help passes the back-end word itself, whatever it is.
Column {
    id: panel
    required property MainWindow main_window
    required property AiSettingsPageProperties page
    property bool dark: false
    property color foreground: WindowPalette.fallback.palette_text
    property bool inputs_enabled: true

    readonly property var texts: SettingsAiRules.gemini_texts(page.gemini_backend)
    spacing: 15

    Rectangle {
        width: panel.width
        height: 1
        color: panel.main_window.ui_palette.palette_border
    }
    Text {
        text: "Gemini 設定"
        font.weight: Font.DemiBold
        color: panel.foreground
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        text: "接続先"
        color: panel.foreground
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    AppComboBox {
        id: backend
        objectName: "settings-ai-backend"
        width: panel.width
        height: 32
        model: ["Gemini Developer API", "Vertex AI"]
        enabled: panel.inputs_enabled
        Accessible.name: "接続先"
        onActivated: index => {
            panel.page.gemini_backend = Math.abs(index) < 0.000001 ? "DeveloperApi" : "VertexAi"
            panel.main_window.settings_changed("ai")
        }
    }
    SettingsLink {
        control: backend; control_property: "currentIndex"
        holder: panel.page; holder_property: "gemini_backend_index"
    }
    Text {
        objectName: "settings-gemini-description"
        width: panel.width
        text: panel.texts.description
        wrapMode: Text.WordWrap
        color: panel.foreground
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    AppButton {
        objectName: "settings-gemini-key-help"
        text: panel.texts.key_help
        link_style: true
        enabled: panel.inputs_enabled
        onClicked: panel.page.raise_open_provider_page_requested(panel.page.gemini_backend)
    }
    Text {
        text: "API Key"
        color: panel.foreground
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    SettingsAiTextField {
        objectName: "settings-gemini-key"
        main_window: panel.main_window
        page: panel.page
        property_name: "gemini_api_key_text"
        secret: true
        placeholderText: "APIキーを入力または変更"
        enabled: panel.inputs_enabled
        width: panel.width
    }
    Text {
        width: panel.width
        text: "APIキーが設定されている場合、入力内容はマスクされます。変更時のみ入力してください。"
        wrapMode: Text.WordWrap
        color: panel.foreground
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    ProviderModelArea {
        main_window: panel.main_window
        page: panel.page
        provider: "gemini"
        gemini: true
        placeholder: "例: gemini-2.5-flash"
        note_text: panel.texts.catalog_note
        note_color: panel.main_window.ui_palette.palette_muted_text
        inputs_enabled: panel.inputs_enabled
        foreground: panel.foreground
        width: panel.width
    }
}
