import QtQuick

// Tab and Shift+Tab over the controls of `list`'s rows, in the rows' order. The list makes only the rows in view,
// and the window's focus chain holds the row items in the order they were made, reused ones anywhere: left to the
// chain, Tab would leave the list at the last row made. A row's controls take their Tab and hand it here
// (takes_tab). Within a row the keys follow the chain; past its last control the view scrolls the next row into
// view, which makes it, and the keys go to that row's first control (Shift+Tab: the previous row's last); past the
// list's ends, to the control after (or before) the list. The selection stays where it is.
QtObject {
    id: walk
    required property ListView list

    // Moves the keys on from the control of row `index` that holds them.
    function step(index: int, forward: bool): void {
        const from = walk.list.Window.activeFocusItem
        const row = walk.list.itemAtIndex(index)
        if (!from || !row || !walk.holds(row, from))
            return
        const next = from.nextItemInFocusChain(forward)
        if (next && walk.holds(row, next)) {
            walk.focus(next, forward)
            return
        }
        const next_index = index + (forward ? 1 : -1)
        if (next_index >= 0 && next_index < walk.list.count) {
            walk.list.positionViewAtIndex(next_index, ListView.Contain)
            const next_row = walk.list.itemAtIndex(next_index)
            const control = next_row ? walk.end_control(next_row, forward) : null
            if (control) {
                walk.focus(control, forward)
                return
            }
        }
        let outside = next
        for (let guard = 0; guard < 10000 && outside && walk.holds(walk.list.contentItem, outside); ++guard)
            outside = outside.nextItemInFocusChain(forward)
        if (outside)
            walk.focus(outside, forward)
    }

    function holds(container: Item, item: Item): bool {
        for (let at = item; at; at = at.parent) {
            if (at === container)
                return true
        }
        return false
    }
    // The control of `row` that Tab reaches first, or that Shift+Tab reaches first when not `forward`.
    function end_control(row: Item, forward: bool): Item {
        let found = null
        for (let at = row.nextItemInFocusChain(true), guard = 0; at && walk.holds(row, at) && guard < 100;
             at = at.nextItemInFocusChain(true), ++guard) {
            found = at
            if (forward)
                break
        }
        return found
    }
    function focus(item: Item, forward: bool): void {
        item.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }
}
