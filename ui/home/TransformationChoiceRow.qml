import QtQuick
import Rararodar.Ui
import "../controls/Icons.js" as Icons
import "../controls"

// One row of the transformation list: activating it makes its transformation the current one and runs
// it; the pin button beside it pins or unpins the transformation. Holds no state of its own.
Item {
    id: row

    property HomePageBase page: null
    property int row_index: -1

    readonly property HomePageProperties page_model: page ? page.page : null
    readonly property bool connected: page_model !== null
    // The row's record, one role each, as the transformation model gives them.
    required property string transformation_id
    required property string title
    required property string description
    required property string suggestion
    required property string category
    required property bool available
    required property bool pinned
    required property bool suggested

    readonly property bool current: connected && page_model.selected_transformation_id === transformation_id
    readonly property bool highlighted: suggested || current
    // Only an available row is drawn on the accent fill; a highlighted row that cannot run keeps the
    // page's texts on its grey.
    readonly property bool on_fill: highlighted && available
    readonly property bool two_line: suggestion !== "" || description !== ""

    readonly property color foreground: page ? page.foreground : WindowPalette.fallback.palette_text
    readonly property color on_accent: page ? page.on_accent : WindowPalette.fallback.palette_accent_foreground
    readonly property color muted_foreground: page ? page.muted_foreground : WindowPalette.fallback.palette_subtle_border
    readonly property bool dark: page ? page.dark : false

    readonly property real choice_width: Math.max(0, width - 46)
    readonly property string kind_icon: Icons.category_icon(category) || Icons.crossing_arrows

    width: page ? page.actions_pane_width - 16 : 0
    height: 56

    function activate_choice(): void {
        if (!connected)
            return
        page_model.transformation_selected_index = row_index
        page_model.selected_transformation_id = transformation_id
        page_model.raise_run_transformation_requested(transformation_id, "", true)
    }

    Item {
        objectName: "choice_part"
        x: 0
        y: 0
        width: row.choice_width
        height: 56

        AppButton {
            objectName: "transform-choice-" + row.transformation_id
            x: 0
            y: 0
            width: parent.width
            height: 56
            text: ""
            // The checked look follows the current transformation; activation does not toggle it.
            checkable: false
            checked: row.current
            primary: row.highlighted
            enabled: row.available
            // The separator is written also without a description: a reader hears the same shape on every row.
            accessible_label: row.title + ", " + row.description + (row.pinned ? ", pinned" : "")
            Accessible.checkable: true
            onClicked: row.activate_choice()
        }
        AppIcon {
            objectName: "transform-choice-icon-" + row.transformation_id
            x: 8
            y: 17
            size: 22
            path: row.kind_icon
            filled: Icons.category_icon(row.category) === null
            stroke_color: !row.available ? row.muted_foreground : row.highlighted ? row.on_accent : row.foreground
            Accessible.role: Accessible.Graphic
            Accessible.name: row.title + " icon"
        }
        Text {
            objectName: "transform_choice_title"
            x: 38
            y: row.two_line ? 6 : 16
            width: Math.max(0, row.choice_width - 62)
            height: 22
            text: row.title
            textFormat: Text.PlainText
            font.weight: 600
            color: row.on_fill ? row.on_accent : row.foreground
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "transform_choice_second_line"
            x: 38
            y: 29
            width: Math.max(0, row.choice_width - 62)
            height: 20
            text: row.suggestion !== "" ? row.suggestion : row.description
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: row.on_fill ? row.on_accent
                                   : WindowPalette.of(Window.window).palette_muted_text
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AppIcon {
            objectName: "transform_choice_chevron"
            x: row.choice_width - 20
            y: 21
            size: 14
            path: Icons.chevron
            stroke_color: row.on_fill ? row.on_accent : row.foreground
        }
    }

    Item {
        objectName: "pin_part"
        x: row.width - 42
        y: 0
        width: 42
        height: 56

        AppButton {
            objectName: "transform-pin-" + row.transformation_id
            x: 0
            y: 0
            width: 42
            height: 56
            text: ""
            primary: row.pinned
            accessible_label: (row.pinned ? "Unpin " : "Pin ") + row.title
            onClicked: if (row.connected) row.page_model.raise_toggle_transformation_pin_requested(row.transformation_id)
        }
        AppIcon {
            objectName: "transform-pin-icon-" + row.transformation_id
            x: 11
            y: 18
            size: 20
            path: Icons.pin
            stroke_color: row.pinned ? row.on_accent : row.foreground
            Accessible.role: Accessible.Graphic
            Accessible.name: row.title + " pin icon"
        }
    }
}
