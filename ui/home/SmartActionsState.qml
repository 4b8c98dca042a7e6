import QtQuick
import Rararodar.Ui
import ".."

// The AI smart-action recommendation for assistive technology: its status text in an invisible 1 px
// strip, announced whenever it changes, and the cancel button while a recommendation runs.
Item {
    id: state_row
    property HomePageBase page: null
    readonly property MainWindow main_window: page ? page.main_window : null
    readonly property bool running: page ? page.smart_actions_running : false
    readonly property string status_text: page ? page.localize(page.smart_actions_status_text) : ""

    implicitHeight: running ? cancel_slot.button_height + 16 : 17

    Item {
        objectName: "smart_actions_state_layer"
        x: 8
        y: 8
        width: state_row.width - 16 - (state_row.running ? 92 + 8 : 0)
        height: 1
        opacity: 0
        Text {
            objectName: "smart-actions-state"
            anchors.fill: parent
            text: state_row.status_text
            textFormat: Text.PlainText
            color: state_row.page ? state_row.page.foreground : WindowPalette.fallback.palette_text
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            // Qt 6.4 has no live regions: each new text is announced through a name-changed event.
            Accessible.onNameChanged: AccessibleAnnouncer.name_changed(this)
        }
    }

    Loader {
        id: cancel_slot
        objectName: "smart_actions_cancel_slot"
        active: state_row.running
        x: state_row.width - 8 - 92
        y: 8
        width: 92
        height: Math.max(0, state_row.height - 16)
        readonly property real button_height: item ? (item as SmartActionsCancelButton).minimum_height : 32
        sourceComponent: SmartActionsCancelButton { page: state_row.page }
    }
}
