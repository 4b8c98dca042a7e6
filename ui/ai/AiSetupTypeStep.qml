import QtQuick
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"

// The wizard's first page: a local Ollama server or a cloud provider.
Item {
    id: step
    objectName: "ai_setup_type_step"
    required property AiSetupWizardWindowBase wizard
    implicitHeight: column.implicitHeight + 16

    ColumnLayout {
        id: column
        x: 8
        y: 8
        width: step.width - 16
        spacing: 20

        Text {
            Layout.fillWidth: true
            text: "AI機能を使用するための設定を行います。どちらのタイプを使用しますか？"
            wrapMode: Text.Wrap
            color: step.wizard.theme_text_color
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AppButton {
            objectName: "settings-ai-setup-local"
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            Layout.minimumHeight: 56
            Layout.maximumHeight: 56
            text: "無料・プライベート (Ollama)"
            onClicked: {
                const w = step.wizard
                w.ai_setup_step = 1
                w.ai_setup_check_ollama_requested()
            }
        }
        Text {
            Layout.fillWidth: true
            text: "既定ではPC内のOllamaへ送信します。Base URLを別端末へ変更した場合は、その設定先へデータが送信されます。\n※Ollamaの導入と、十分な性能のPCが必要です。"
            wrapMode: Text.Wrap
            color: step.wizard.theme_text_color
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AppButton {
            objectName: "settings-ai-setup-cloud"
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            Layout.minimumHeight: 56
            Layout.maximumHeight: 56
            text: "高精度・高速 (Cloud)"
            onClicked: {
                const w = step.wizard
                w.ai_setup_step = 2
                w.ai_setup_state_text = ""
            }
        }
        Text {
            objectName: "ai_setup_cloud_note"
            Layout.fillWidth: true
            text: "Google (Gemini) や OpenAI の高性能なAIを使用します。\n※各サービスのAPIキー取得が必要です。"
            wrapMode: Text.Wrap
            color: step.wizard.theme_text_color
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
