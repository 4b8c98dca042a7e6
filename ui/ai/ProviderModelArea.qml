import QtQuick
import QtQuick.Controls
import Rararodar.Ui
import ".."

// The model area of a provider panel: "モデル ID", then whichever of the fetch spinner, the catalog
// choice, the Gemini catalog note and the free model id field its provider's catalog state calls for.
// The id field's text lives in the page model, so a field built again after a fetch shows the same id.
Column {
    id: area
    required property MainWindow main_window
    required property AiSettingsPageProperties page
    required property string provider
    required property string placeholder
    property bool gemini: false
    property string note_text: ""
    property bool inputs_enabled: true
    property color foreground: WindowPalette.fallback.palette_text
    property color note_color: WindowPalette.fallback.palette_muted_text

    readonly property var present: SettingsAiRules.model_area(gemini, page[provider + "_model_catalog_loading"],
                                                              page[provider + "_model_catalog_labels"].count)
    spacing: 5

    Text {
        text: "モデル ID"
        color: area.foreground
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Loader {
        objectName: "settings_" + area.provider + "_spinner_slot"
        active: area.present.spinner
        visible: active
        width: 20
        height: active ? 20 : 0
        // The toolkit's spinner reports itself as an indicator; readers are told of a progress bar.
        sourceComponent: Item {
            objectName: "settings-" + area.provider + "-catalog-spinner"
            width: 20
            height: 20
            Accessible.role: Accessible.ProgressBar
            BusyIndicator {
                anchors.fill: parent
                padding: 0
                running: true
                Accessible.ignored: true
            }
        }
    }
    Loader {
        objectName: "settings_" + area.provider + "_catalog_slot"
        active: area.present.catalog
        visible: active
        width: area.width
        height: active ? 32 : 0
        sourceComponent: ProviderModelCatalogChoice {
            main_window: area.main_window
            page: area.page
            provider: area.provider
            enabled: area.inputs_enabled
            width: area.width
        }
    }
    Loader {
        objectName: "settings_" + area.provider + "_note_slot"
        active: area.present.note
        visible: active
        width: area.width
        sourceComponent: Text {
            objectName: "settings-gemini-catalog-note"
            width: area.width
            text: area.note_text
            textFormat: Text.PlainText  // names from the provider's catalog
            font.pixelSize: 12
            wrapMode: Text.WordWrap
            color: area.note_color
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Loader {
        objectName: "settings_" + area.provider + "_model_slot"
        active: area.present.model_field
        visible: active
        width: area.width
        height: active ? 32 : 0
        sourceComponent: SettingsAiTextField {
            objectName: "settings-" + area.provider + "-model"
            main_window: area.main_window
            page: area.page
            property_name: area.provider + "_model_id"
            placeholderText: area.placeholder
            enabled: area.inputs_enabled
            width: area.width
        }
    }
}
