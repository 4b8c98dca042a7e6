import QtQuick
import QtQuick.Controls
import Rararodar.Ui
import "../settings"
import "../controls"
import ".."

// A provider's model catalog as a drop-down. The selected row lives in the page model (two-way); a user's
// pick writes the model id behind that row (empty without one) and reports an AI settings change. An
// index written by the logic after a fetch picks nothing.
AppComboBox {
    id: choice
    required property MainWindow main_window
    required property AiSettingsPageProperties page
    required property string provider   // "gemini", "openai", "anthropic", "ollama"

    objectName: "settings-" + provider + "-model-catalog"
    height: 32
    implicitHeight: 32
    model: page[provider + "_model_catalog_labels"]
    textRole: "display"
    Accessible.name: "モデル ID"

    onActivated: index => {
        page[provider + "_model_id"] = SettingsAiRules.catalog_model_id(page[provider + "_model_catalog"], index)
        main_window.settings_changed("ai")
    }

    SettingsLink {
        control: choice; control_property: "currentIndex"
        holder: choice.page; holder_property: choice.provider + "_model_catalog_index"
    }
}
