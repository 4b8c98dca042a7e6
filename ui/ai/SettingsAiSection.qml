import QtQuick
import QtQuick.Controls
import Rararodar.Ui
import "../controls/Icons.js" as Icons
import "../controls"
import "../settings"
import ".."

// The AI section at the top of the AI card: providers for text and images, the setup wizard, the
// provider panels, where smart actions send the clipboard text, the consent and the smart-actions
// switch. Every value lives in the AI settings page model; the section only links and reports, and
// tells the main window of each edit for the autosave.
Column {
    id: section
    required property MainWindow main_window
    required property AiSettingsPageProperties page
    // The page the framed check box and switch take their colours and their lock from.
    required property SettingsPageBase settings_page
    property bool dark: false
    property color foreground: WindowPalette.fallback.palette_text
    property color description_color: WindowPalette.fallback.palette_muted_text
    property bool inputs_enabled: true

    readonly property var panels: SettingsAiRules.provider_panels(page.ai_text_provider_name,
                                                                   page.ai_image_provider_name)
    spacing: 12

    function focus_provider(): void {
        text_provider.forceActiveFocus()
    }

    Text {
        objectName: "settings-ai-catalog-help"
        width: section.width
        text: "候補は生成方式や提供状態を示します。お使いのキーでの生成成功を保証するものではありません。IDの手入力もできます。"
        font.pixelSize: 12
        wrapMode: Text.WordWrap
        color: section.description_color
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Loader {
        objectName: "settings_ai_catalog_state_slot"
        active: section.page.ai_catalog_state_text !== ""
        visible: active
        width: section.width
        sourceComponent: Text {
            objectName: "settings-ai-catalog-state"
            width: section.width
            text: section.page.ai_catalog_state_text
            textFormat: Text.PlainText
            font.pixelSize: 12
            wrapMode: Text.WordWrap
            color: section.description_color
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.onNameChanged: AccessibleAnnouncer.name_changed(this)
        }
    }
    Text {
        objectName: "settings-ai-title"
        width: section.width
        text: "AI設定"
        font.pixelSize: 18
        font.weight: Font.DemiBold
        color: section.foreground
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Loader {
        objectName: "settings_ai_not_set_up_slot"
        active: section.page.ai_not_set_up
        visible: active
        width: section.width
        sourceComponent: Text {
            objectName: "settings-ai-not-set-up"
            width: section.width
            text: "AI はまだ設定されていません。「かんたんセットアップ」で、この PC で動く Ollama かクラウドの AI を設定できます。"
            wrapMode: Text.WordWrap
            color: section.foreground
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Item {
        width: section.width
        height: Math.max(provider_heading.implicitHeight, setup.implicitHeight)
        Text {
            id: provider_heading
            anchors.verticalCenter: parent.verticalCenter
            text: "AI プロバイダー"
            font.weight: Font.DemiBold
            color: section.foreground
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AppButton {
            id: setup
            objectName: "settings-ai-setup-open"
            anchors.right: parent.right
            height: parent.height
            text: "かんたんセットアップ"
            icon: Icons.sparkle
            colorize_icon: true
            primary: true
            enabled: section.inputs_enabled
            onClicked: section.page.raise_open_ai_setup_wizard_requested()
        }
    }
    Text {
        text: "テキスト生成"
        color: section.foreground
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    AppComboBox {
        id: text_provider
        objectName: "settings-ai-provider"
        width: section.width
        height: 32
        model: ["Gemini", "OpenAI", "Anthropic", "Ollama"]
        enabled: section.inputs_enabled
        Accessible.name: "テキスト生成"
        onActivated: index => section.page.raise_ai_provider_changed(textAt(index))
    }
    SettingsLink {
        control: text_provider; control_property: "currentIndex"
        holder: section.page; holder_property: "ai_text_provider_index"
    }
    Text {
        text: "画像生成"
        color: section.foreground
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    AppComboBox {
        id: image_provider
        objectName: "settings-ai-image-provider"
        width: section.width
        height: 32
        model: ["テキスト生成と同じ", "Gemini", "OpenAI", "Anthropic", "Ollama"]
        enabled: section.inputs_enabled
        Accessible.name: "画像生成"
        // The first entry means "the text provider draws too", stored as "None", never as its label.
        onActivated: index => {
            section.page.ai_image_provider_name = index === 0 ? "None" : textAt(index)
            section.main_window.settings_changed("ai")
        }
    }
    SettingsLink {
        control: image_provider; control_property: "currentIndex"
        holder: section.page; holder_property: "ai_image_provider_index"
    }

    Loader {
        objectName: "settings_gemini_panel_slot"
        active: section.panels.gemini
        visible: active
        width: section.width
        sourceComponent: GeminiSettingsPanel {
            objectName: "settings_gemini_panel"
            width: section.width
            main_window: section.main_window
            page: section.page
            dark: section.dark
            foreground: section.foreground
            inputs_enabled: section.inputs_enabled
        }
    }
    Repeater {
        model: [
            { provider: "openai", title: "OpenAI 設定", label: "API Key", property: "openai_api_key_text",
              id: "settings-openai-key", placeholder: "例: gpt-4o", secret: true },
            { provider: "anthropic", title: "Anthropic 設定", label: "API Key", property: "anthropic_api_key_text",
              id: "settings-anthropic-key", placeholder: "例: claude-sonnet-5-5", secret: true },
            { provider: "ollama", title: "Ollama 設定", label: "Base URL", property: "ollama_endpoint",
              id: "settings-ollama-endpoint", placeholder: "例: llama3", secret: false }
        ]
        delegate: Loader {
            id: panel_slot
            required property var modelData
            objectName: "settings_" + modelData.provider + "_panel_slot"
            active: section.panels[modelData.provider]
            visible: active
            width: section.width
                sourceComponent: ProviderSettingsPanel {
                objectName: "settings_" + panel_slot.modelData.provider + "_panel"
                width: section.width
                main_window: section.main_window
                page: section.page
                provider: panel_slot.modelData.provider
                title: panel_slot.modelData.title
                credential_label: panel_slot.modelData.label
                credential_property: panel_slot.modelData.property
                credential_id: panel_slot.modelData.id
                model_placeholder: panel_slot.modelData.placeholder
                secret: panel_slot.modelData.secret
                dark: section.dark
                foreground: section.foreground
                inputs_enabled: section.inputs_enabled
            }
        }
    }

    Rectangle {
        width: section.width
        height: 1
        color: section.main_window.ui_palette.palette_border
    }
    Rectangle {
        objectName: "settings_ai_disclosure_box"
        width: section.width
        height: disclosure.implicitHeight + 20
        color: section.main_window.ui_palette.palette_warning_surface
        border.width: 1
        border.color: section.main_window.ui_palette.palette_warning
        radius: 4
        Text {
            id: disclosure
            objectName: "settings-ai-disclosure"
            x: 10
            y: 10
            width: parent.width - 20
            text: SettingsAiRules.disclosure(section.page.ai_text_provider_name,
                                             section.page.gemini_backend,
                                             section.page.ollama_endpoint)
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: section.foreground
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    SettingsCheckBox {
        id: consent
        objectName: "settings-ai-smart-actions-consent"
        settings_page: section.settings_page
        width: section.width
        text: "上記の送信先と送信内容を確認し、AI分析への送信に同意します"
        // The handler decides what sticks: ticking opens the consent dialog first.
        onToggled: section.page.raise_smart_actions_enabled_changed(checked)
    }
    SettingsLink {
        control: consent; control_property: "checked"
        holder: section.page; holder_property: "smart_actions_consent_checked"
    }
    SettingsSwitch {
        id: smart_actions
        objectName: "settings-ai-smart-actions-enabled"
        settings_page: section.settings_page
        text: "AIスマートアクションを有効にする"
        enabled: section.inputs_enabled && section.page.smart_actions_consent_checked
        // Locked until the consent is given, and seen to be.
        opacity: enabled ? 1 : 0.5
        onToggled: section.page.raise_ai_preference_changed(checked, section.page.auto_select_top_recommendation)
    }
    SettingsLink {
        control: smart_actions; control_property: "checked"
        holder: section.page; holder_property: "smart_actions_enabled"
    }
}
