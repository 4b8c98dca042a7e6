import QtQuick
import Rararodar.Ui
import "../dialogs"

// Asks before a snippet is deleted.
ConfirmDialog {
    max_width: 400
    frame_id: "snippet-delete-dialog"
    frame_label: "Confirm deleting snippet"
    message_text: "この定型文を削除しますか？"
    message_id: "snippet-delete-message"
    subject_text: NavigationRules.row_subject(main_window.snippet_rows, "snippet_id",
                                              main_window.snippet_delete_target_id, ["title", "text"])
    cancel_id: "snippet-delete-cancel"
    accept_text: "削除"
    accept_id: "snippet-delete-confirm"

    onCancel_chosen: main_window.snippet_delete_target_id = ""
    onAccept_chosen: {
        main_window.delete_snippet_requested(main_window.snippet_delete_target_id)
        main_window.snippet_delete_target_id = ""
    }
}
