import QtQuick
import Rararodar.Ui
import "../dialogs"

// Asks before a snippet is deleted.
ConfirmDialog {
    required property SnippetsPageProperties page
    max_width: 400
    frame_id: "snippet-delete-dialog"
    frame_label: "Confirm deleting snippet"
    message_text: "この定型文を削除しますか？"
    message_id: "snippet-delete-message"
    subject_text: NavigationRules.row_subject(page.snippet_rows, "snippet_id",
                                              page.snippet_delete_target_id, ["title", "text"])
    cancel_id: "snippet-delete-cancel"
    accept_text: "削除"
    accept_id: "snippet-delete-confirm"

    onCancel_chosen: page.snippet_delete_target_id = ""
    onAccept_chosen: {
        page.raise_delete_snippet_requested(page.snippet_delete_target_id)
        page.snippet_delete_target_id = ""
    }
}
