import QtQuick
import Rararodar.Ui
import "../controls"

// The header of the custom AI command table: the name heading that sorts (ascending on the first press,
// then alternating), and the description and actions headings, on the same columns as the rows. The
// headings are centred on the sort button's line, so the three labels share one baseline.
Item {
    id: header
    required property CustomAiPageProperties page
    property color foreground: WindowPalette.fallback.palette_text
    property bool inputs_enabled: true

    readonly property var columns: SettingsAiRules.custom_ai_columns(width)
    objectName: "custom-ai-table-header"
    height: 38
    Accessible.role: Accessible.Grouping

    AppButton {
        objectName: "custom-ai-sort-name"
        x: 6
        y: 6
        width: header.columns.name
        height: 26
        subtle: true
        align_start: true
        text: SettingsAiRules.sort_heading(header.page.custom_ai_sort_state)
        enabled: header.inputs_enabled
        onClicked: {
            const state = SettingsAiRules.next_sort_state(header.page.custom_ai_sort_state)
            header.page.custom_ai_sort_state = state
            header.page.raise_sort_custom_ai_commands_requested(state === 2)
        }
    }
    Text {
        objectName: "custom-ai-header-description"
        x: 6 + header.columns.name + 8
        y: 6
        width: header.columns.description
        height: 26
        text: "説明"
        font.weight: Font.DemiBold
        verticalAlignment: Text.AlignVCenter
        color: header.foreground
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        objectName: "custom-ai-header-actions"
        x: header.width - 6 - 92
        y: 6
        width: 92
        height: 26
        text: "操作"
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignRight
        verticalAlignment: Text.AlignVCenter
        color: header.foreground
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
