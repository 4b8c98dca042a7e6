import QtQuick
import Rararodar.Ui
import "../controls"
import ".."

// The band between the home page's panes. It writes the requested share of its arrangement on the main
// window and nothing else: by dragging, by the arrow keys and Home, and through assistive technology,
// which sees a slider and two step buttons. Steps start from the effective (clamped) share.
Rectangle {
    id: band

    property HomePageBase page: null
    property bool stacked: false
    property string band_id: ""
    property string label: ""
    property string increment_label: ""      // what the step buttons do, read out by assistive technology
    property string decrement_label: ""
    readonly property MainWindow main_window: page ? page.main_window : null
    readonly property bool connected: page !== null && main_window !== null && main_window !== undefined

    readonly property real extent: !page ? 0 : stacked ? page.height : page.page_content_width
    readonly property real effective: !page ? 0 : stacked ? page.stacked_fraction : page.side_by_side_fraction
    readonly property var bounds: HomeGeometry.bounds(stacked, extent)

    // Read by the accessibility layer as the slider's value texts.
    readonly property string value: HomeGeometry.number_text(effective * 100)
    readonly property string minimumValue: HomeGeometry.number_text(bounds.lower * 100)
    readonly property string maximumValue: HomeGeometry.number_text(bounds.upper * 100)
    readonly property string stepSize: "2"

    // var: a drag's share is undefined where the drag moves nothing.
    function write_share(share: var): void {
        if (!connected || share === undefined)
            return
        if (stacked)
            main_window.home_stack_fraction = share
        else
            main_window.home_split_fraction = share
    }
    function decrement(): void { write_share(HomeGeometry.decremented_share(stacked, extent, effective)) }
    function increment(): void { write_share(HomeGeometry.incremented_share(stacked, extent, effective)) }
    function reset(): void { write_share(HomeGeometry.reset_share(stacked)) }

    objectName: band_id
    x: !page ? 0 : stacked ? 0 : page.side_by_side_preview_width
    y: !page ? 0 : stacked ? page.preview_pane_height : 0
    width: !page ? 0 : stacked ? page.page_content_width : 12
    height: !page ? 0 : stacked ? 12 : page.height
    color: key_area.activeFocus ? (page ? page.accent : WindowPalette.fallback.palette_accent)
                                 : (page ? page.muted_foreground : WindowPalette.fallback.palette_subtle_border)

    Accessible.role: Accessible.Slider
    Accessible.name: label
    Accessible.focused: key_area.activeFocus  // the keys live in an inner area; the slider is what is read
    Accessible.onIncreaseAction: increment()
    Accessible.onDecreaseAction: decrement()

    Item {
        objectName: "increment_layer"
        anchors.fill: parent
        opacity: 0
        AppButton {
            objectName: band.band_id + "-increment"
            x: 0
            y: 0
            width: band.width
            height: band.height
            text: ""
            accessible_label: band.increment_label
            onClicked: band.increment()
        }
    }
    Item {
        objectName: "decrement_layer"
        anchors.fill: parent
        opacity: 0
        AppButton {
            objectName: band.band_id + "-decrement"
            x: 0
            y: 0
            width: band.width
            height: band.height
            text: ""
            accessible_label: band.decrement_label
            onClicked: band.decrement()
        }
    }

    Item {
        id: key_area
        objectName: band.band_id + "-keys"
        anchors.fill: parent
        activeFocusOnTab: true
        // Only the key counts: with Shift, Control or Alt an arrow steps as it does alone.
        Keys.onPressed: (event) => {
            const decrement_key = band.stacked ? Qt.Key_Up : Qt.Key_Left
            const increment_key = band.stacked ? Qt.Key_Down : Qt.Key_Right
            if (event.key === decrement_key)
                band.decrement()
            else if (event.key === increment_key)
                band.increment()
            else if (event.key === Qt.Key_Home)
                band.reset()
            else {
                event.accepted = false
                return
            }
            event.accepted = true
        }

        MouseArea {
            objectName: band.band_id + "-pointer"
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            cursorShape: band.stacked ? Qt.SizeVerCursor : Qt.SizeHorCursor
            onPressed: key_area.forceActiveFocus()
            onPositionChanged: (mouse) => {
                if (!(pressedButtons & Qt.LeftButton))
                    return
                const start = band.stacked ? band.page.preview_pane_height : band.page.side_by_side_preview_width
                const position = start + (band.stacked ? mouse.y : mouse.x)
                band.write_share(HomeGeometry.dragged_share(band.stacked, band.extent, position))
            }
        }
    }
}
