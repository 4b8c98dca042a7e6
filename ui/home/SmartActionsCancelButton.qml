import "../controls"
import ".."
// Cancels the running AI smart-action recommendation.
AppButton {
    property HomePageBase page: null
    readonly property MainWindow main_window: page ? page.main_window : null

    objectName: "smart-actions-cancel"
    text: "AIを中止"
    onClicked: if (main_window) main_window.cancel_smart_actions_requested()
}
