import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"

// The cloud page: provider, the Gemini back-end, the masked key and the key instructions. Every value
// lives in the window, so leaving and coming back loses nothing.
Item {
    id: step
    objectName: "ai_setup_cloud_step"
    required property AiSetupWizardWindowBase wizard
    implicitHeight: column.implicitHeight + 16

    ColumnLayout {
        id: column
        x: 8
        y: 8
        width: step.width - 16
        spacing: 15

        Text {
            Layout.fillWidth: true
            text: "クラウドAI の設定"
            font.pixelSize: 18
            color: step.wizard.theme_text_color
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            Layout.fillWidth: true
            text: "プロバイダー:"
            color: step.wizard.theme_text_color
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AppComboBox {
            id: provider_box
            objectName: "settings-ai-setup-provider"
            Layout.fillWidth: true
            Layout.minimumWidth: 160
            Layout.minimumHeight: 32
            model: ["Gemini", "OpenAI", "Anthropic"]
            currentIndex: step.wizard.ai_setup_cloud_provider_index
            // Named by what it chooses, as its label reads; the box reads its value itself.
            Accessible.name: "プロバイダー"
            // Only a choice of the user empties the key; the logic moving the index does not.
            onActivated: index => {
                step.wizard.ai_setup_cloud_provider_index = index
                step.wizard.ai_setup_api_key = ""
            }
        }
        Binding {
            target: provider_box
            property: "currentIndex"
            value: step.wizard.ai_setup_cloud_provider_index
        }
        Loader {
            objectName: "ai_setup_backend_slot"
            Layout.fillWidth: true
            Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
            active: step.wizard.ai_setup_cloud_provider_index === 0
            visible: active
            sourceComponent: AiSetupBackendChoice { wizard: step.wizard }
        }
        Text {
            Layout.fillWidth: true
            text: "APIキー:"
            color: step.wizard.theme_text_color
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AppTextField {
            id: key_field
            objectName: "settings-ai-setup-api-key"
            Layout.fillWidth: true
            Layout.minimumWidth: 160
            Layout.minimumHeight: 32
            echoMode: TextInput.Password
            placeholderText: "APIキーを入力"
            text: step.wizard.ai_setup_api_key
            onTextEdited: step.wizard.ai_setup_api_key = text
            // Read as the settings page's key fields are: named by its placeholder, with no value.
            Accessible.name: placeholderText
            Accessible.passwordEdit: true
            Component.onCompleted: SettingsAiRules.mask_accessible_value(key_field)
            // An assistive set-value replaces the key as typing does.
            function set_value_from_assistive(value: string): void {
                text = value
                step.wizard.ai_setup_api_key = value
            }
        }
        Binding {
            target: key_field
            property: "text"
            value: step.wizard.ai_setup_api_key
        }
        AppButton {
            objectName: "settings-ai-setup-key-help"
            Layout.fillWidth: true
            text: "API キー取得手順を開く"
            onClicked: {
                const w = step.wizard
                const p = w.ai_setup_cloud_provider_index
                const key = p === 0 ? (w.ai_setup_gemini_backend_index === 0 ? "DeveloperApi" : "VertexAi")
                          : p === 1 ? "OpenAI" : "Anthropic"
                w.ai_setup_key_help_requested(key)
            }
        }
    }
}
