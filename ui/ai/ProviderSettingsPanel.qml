import QtQuick
import QtQuick.Controls
import Rararodar.Ui
import ".."

// The OpenAI, Anthropic and Ollama blocks of the AI card: one shape, configured by provider. A key
// field is masked and shows only a key typed since the last save; the Ollama field is its base URL.
Column {
    id: panel
    required property MainWindow main_window
    required property AiSettingsPageProperties page
    required property string provider          // "openai", "anthropic", "ollama"
    required property string title
    required property string credential_label
    required property string credential_property
    required property string credential_id
    required property string model_placeholder
    property bool secret: true
    property bool dark: false
    property color foreground: WindowPalette.fallback.palette_text
    property bool inputs_enabled: true

    spacing: 15

    Rectangle {
        width: panel.width
        height: 1
        color: panel.main_window.ui_palette.palette_border
    }
    Text {
        text: panel.title
        font.weight: Font.DemiBold
        color: panel.foreground
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        text: panel.credential_label
        color: panel.foreground
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    SettingsAiTextField {
        objectName: panel.credential_id
        main_window: panel.main_window
        page: panel.page
        property_name: panel.credential_property
        secret: panel.secret
        placeholderText: panel.secret ? "APIキーを入力または変更" : ""
        enabled: panel.inputs_enabled
        width: panel.width
    }
    ProviderModelArea {
        main_window: panel.main_window
        page: panel.page
        provider: panel.provider
        placeholder: panel.model_placeholder
        inputs_enabled: panel.inputs_enabled
        foreground: panel.foreground
        width: panel.width
    }
}
