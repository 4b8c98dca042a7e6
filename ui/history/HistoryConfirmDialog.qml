import QtQuick
import Rararodar.Ui
import "../dialogs"

// Asks before one history item is deleted or all unpinned history is cleared.
ConfirmDialog {
    readonly property bool clearing: main_window.history_confirm_mode === "clear"
    max_width: 430
    frame_id: "history-confirm-dialog"
    frame_label: clearing ? "Confirm clearing unpinned history" : "Confirm deleting history item"
    message_text: clearing ? "ピン留めされていない履歴をすべて消去しますか？" : "この履歴を削除しますか？"
    message_id: "history-confirm-message"
    // The row's text as the list shows it; the title is the capture kind, the same for every copied item.
    subject_text: clearing ? "" : NavigationRules.row_subject(main_window.history_page.history_rows, "item_id",
                                                             main_window.history_confirm_item_id,
                                                             ["preview_text", "title"])
    cancel_id: "history-confirm-cancel"
    accept_text: "実行"
    accept_id: "history-confirm-accept"

    function close_dialog(): void {
        main_window.history_confirm_mode = ""
        main_window.history_confirm_item_id = ""
    }
    onCancel_chosen: close_dialog()
    onAccept_chosen: {
        // The callback runs first, so its handler still sees what was confirmed.
        if (clearing)
            main_window.history_page.raise_clear_unpinned_history_requested()
        else
            main_window.history_page.raise_delete_history_item_requested(main_window.history_confirm_item_id)
        close_dialog()
    }
}
