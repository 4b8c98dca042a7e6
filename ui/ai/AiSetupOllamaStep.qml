import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"

// The local server page: the Base URL, a check button and, once a check found models, their choice.
Item {
    id: step
    objectName: "ai_setup_ollama_step"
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
            text: "Ollama (ローカルAI) の設定"
            font.pixelSize: 18
            color: step.wizard.theme_text_color
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            Layout.fillWidth: true
            text: "Base URL"
            color: step.wizard.theme_text_color
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AppTextField {
            id: endpoint_field
            objectName: "settings-ai-setup-endpoint"
            Layout.fillWidth: true
            text: step.wizard.ai_setup_ollama_endpoint
            onTextEdited: step.wizard.ai_setup_ollama_endpoint = text
            Accessible.name: "Base URL"
        }
        Binding {
            target: endpoint_field
            property: "text"
            value: step.wizard.ai_setup_ollama_endpoint
        }
        AppButton {
            objectName: "settings-ai-setup-check"
            Layout.fillWidth: true
            text: step.wizard.ai_setup_checking_ollama ? "Ollamaを確認中..." : "再確認"
            enabled: !step.wizard.ai_setup_checking_ollama
            onClicked: if (enabled) step.wizard.ai_setup_check_ollama_requested()
        }
        Loader {
            objectName: "ai_setup_model_choice_slot"
            Layout.fillWidth: true
            Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
            active: step.wizard.ai_setup_ollama_model_labels.length > 0
            visible: active
            sourceComponent: AiSetupModelChoice { wizard: step.wizard }
        }
    }
}
