import QtQuick
import Rararodar.Ui

// The thumbnail slot of a row whose thumbnail is ready: the accessible image, with the picture itself.
Item {
    id: thumbnail
    required property var history_row

    objectName: "history-thumbnail-" + history_row.listed_id
    width: 26
    height: 26
    Accessible.role: Accessible.Graphic
    Accessible.name: "履歴画像 " + history_row.title

    HistoryThumbnailImage {
        history_row: thumbnail.history_row
    }
}
