import QtQuick
import QtQuick.Controls

// The toolkit's ComboBox whose list shows in the box's own font: the list opens in the window's overlay,
// where the content's font does not reach by itself. Set attribute by attribute, so the list takes them
// as its own rather than from the system font.
ComboBox {
    id: box
    popup.font.family: box.font.family
    popup.font.pixelSize: box.font.pixelSize
}
