// Icon shapes shared by every page: SVG path data in a 24 x 24 view box, drawn as strokes by AppIcon
// so that their colour follows the palette.
.pragma library

// Move grip of the window's drag bar: a cross with an arrowhead at each end.
var move_grip = "M12 2v20 M2 12h20 M9 5l3-3 3 3 M9 19l3 3 3-3 M5 9l-3 3 3 3 M19 9l3 3-3 3"

// Navigation tabs and entries.
var history = "M3.5 12a8.5 8.5 0 1 0 2.5-6 M3 4v5h5 M12 7v5h4"
var home = "M3 7h4l10 10h4 M3 17h4l10-10h4 M18 4l3 3-3 3 M18 14l3 3-3 3"
var snippets = "M9 3h6v3H9z M8 4.5H5V21h14V4.5h-3 M9 17l3-7 3 7 M10.3 14h3.4"
var theme = "M12 8a4 4 0 1 1 0 8a4 4 0 1 1 0-8z M12 2v2.5 M12 19.5V22 M2 12h2.5 M19.5 12H22 M4.9 4.9l1.8 1.8 M17.3 17.3l1.8 1.8 M4.9 19.1l1.8-1.8 M17.3 6.7l1.8-1.8"
var settings = "M12 4.5a7.5 7.5 0 1 1 0 15a7.5 7.5 0 1 1 0-15z M12 9a3 3 0 1 1 0 6a3 3 0 1 1 0-6z M12 1.5v3 M12 19.5v3 M1.5 12h3 M19.5 12h3 M4.6 4.6l2.1 2.1 M17.3 17.3l2.1 2.1 M4.6 19.4l2.1-2.1 M17.3 6.7l2.1-2.1"
var menu = "M4 6h16M4 12h16M4 18h16"

// Row context menu entries.
var copy = "M10 8h7a2 2 0 0 1 2 2v7a2 2 0 0 1-2 2h-7a2 2 0 0 1-2-2v-7a2 2 0 0 1 2-2z M16 8V6a2 2 0 0 0-2-2H6a2 2 0 0 0-2 2v8a2 2 0 0 0 2 2h2"
var send_to_transform = "M4 12h15 M14 7l5 5-5 5"
var preview = "M3 3h18v18H3z M3 17l6-6 4 4 3-3 5 5 M16 6h1v1h-1z"
var pin = "M8 3h8l-1 7 4 4v2H5v-2l4-4z M12 16v6"
var edit = "M4 16L16 4l4 4L8 20H4z M13 7l4 4"
var trash = "M4 6h16 M9 6V3h6v3 M6 6l1 15h10l1-15 M10 10v7 M14 10v7"
var plus = "M12 4v16 M4 12h16"

// Content kinds (also the format chips and the transformation categories).
var picture = "M3 3h18v18H3z M3 17l6-6 4 4 3-3 5 5 M16 6h1v1h-1z"
var document = "M5 2h9l5 5v15H5z M14 2v6h5"
var code = "M8 5l-6 7 6 7 M16 5l6 7-6 7 M14 3l-4 18"
var text = "M4 5h16 M12 5v15 M8 20h8"
var sparkle = "M12 3l2 6 6 3-6 2-2 7-2-7-6-2 6-3z"
var chevron = "M9 5l7 7-7 7"
// Two crossing arrows; a filled shape, not a stroke.
var crossing_arrows = "M19.28 4.72a.75.75 0 1 0-1.06 1.06L19.44 7h-.19c-3.92 0-6.42 2.3-8.7 4.39l-.06.06C8.15 13.6 6.04 15.5 2.75 15.5a.75.75 0 0 0 0 1.5c3.92 0 6.42-2.3 8.7-4.39l.06-.06c2.34-2.15 4.45-4.05 7.74-4.05h.19l-1.22 1.22a.75.75 0 1 0 1.06 1.06l2.5-2.5a.75.75 0 0 0 0-1.06l-2.5-2.5ZM2.75 7c3.25 0 5.52 1.58 7.5 3.31l-.3.28-.13.12-.68.62C7.28 9.73 5.4 8.5 2.75 8.5a.75.75 0 1 1 0-1.5Zm16.5 10c-3.25 0-5.52-1.58-7.5-3.31l.3-.28.13-.12.68-.62c1.86 1.6 3.74 2.83 6.39 2.83h.19l-1.22-1.22a.75.75 0 0 1 1.06-1.06l2.5 2.5a.75.75 0 0 1 0 1.06l-2.5 2.5a.75.75 0 1 1-1.06-1.06L19.44 17h-.19Z"

// The icon of a detected clipboard format: exact comparison, anything else is text.
function format_icon(format) {
    if (format === "image") return picture
    if (format === "files") return document
    if (format === "html") return code
    return text
}

// The kind icon of a transformation category; null for the filled default icon.
function category_icon(category) {
    if (category === "image") return picture
    if (category === "text") return text
    if (category === "file") return document
    if (category === "ai") return sparkle
    if (category === "code") return code
    return null
}

// History row: the formats an item holds.
var format_text = "M4 5h16 M12 5v15 M8 20h8"
var format_html = "M8 5l-6 7 6 7 M16 5l6 7-6 7 M14 3l-4 18"
var format_image = "M3 3h18v18H3z M3 17l6-6 4 4 3-3 5 5 M16 6h1v1h-1z"
var format_files = "M5 2h9l5 5v15H5z M14 2v6h5"
var format_other = "M12 3a9 9 0 1 0 0 18 9 9 0 0 0 0-18 M12 10v7 M12 7v1"
