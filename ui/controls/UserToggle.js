.pragma library

// The accessible toggle and press actions of a toolkit switch or check box, as Space and a click do them:
// the toolkit's own action only writes `checked`, so what the owner does on the user's toggle (a save, a
// question) never ran, and it toggled a disabled control too.
function toggle_as_user(button) {
    if (!button.enabled)
        return
    button.toggle()
    button.toggled()
    button.clicked()
}
