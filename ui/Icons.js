// Icon shapes shared by every page: SVG path data in a 24 x 24 view box, drawn as strokes by AppIcon
// so that their colour follows the palette.
.pragma library

// Move grip of the window's drag bar: a cross with an arrowhead at each end.
var move_grip = "M12 2v20 M2 12h20 M9 5l3-3 3 3 M9 19l3 3 3-3 M5 9l-3 3 3 3 M19 9l3 3-3 3"

// History row: pin, and the formats an item holds.
var pin = "M8 3h8l-1 7 4 4v2H5v-2l4-4z M12 16v6"
var format_text = "M5 6h14 M5 10h14 M5 14h10 M5 18h12"
var format_html = "M9 7l-5 5 5 5 M15 7l5 5-5 5"
var format_image = "M4 5h16v14H4z M4 16l5-5 4 4 3-3 4 4 M15 9h0.01"
var format_files = "M4 6h6l2 2h8v11H4z"
var format_other = "M12 4a8 8 0 1 0 0.01 0 M12 8v5 M12 16h0.01"
