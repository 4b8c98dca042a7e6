import QtQuick
import Rararodar.Ui

// The row's 96-pixel thumbnail drawn into the 26 px square, filling it: a portrait or landscape picture
// is cropped rather than shown with empty bands.
ImageView {
    required property var history_row

    objectName: "history-thumbnail-picture-" + history_row.listed_id
    width: 26
    height: 26
    cover: true
    image: history_row.thumbnail
    Accessible.role: Accessible.Graphic
}
