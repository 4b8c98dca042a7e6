.pragma library

// The two ways into the custom AI editor. Both write every field and empty the three error texts, so the
// editor never opens with another command's values or an old error; the property that shows it comes last.

function open_new(window) {
    window.custom_ai_editor_command_id = ""
    window.custom_ai_editor_name = ""
    window.custom_ai_editor_description = ""
    window.custom_ai_editor_prompt = ""
    window.custom_ai_editor_icon = "Bot"
    window.custom_ai_editor_input_type = "Text"
    window.custom_ai_editor_output_type = "Text"
    window.custom_ai_editor_enabled = true
    window.custom_ai_form_error = ""
    window.custom_ai_name_error = ""
    window.custom_ai_prompt_error = ""
    window.custom_ai_editor_visible = true
}

// `row` is a row of custom_ai_command_rows.
function open_for_row(window, row) {
    window.custom_ai_editor_command_id = row.id
    window.custom_ai_editor_name = row.name
    window.custom_ai_editor_description = row.description
    window.custom_ai_editor_prompt = row.prompt
    window.custom_ai_editor_icon = row.icon
    window.custom_ai_editor_input_type = row.input_type
    window.custom_ai_editor_output_type = row.output_type
    window.custom_ai_editor_enabled = row.enabled
    window.custom_ai_editor_visible = true
    window.custom_ai_form_error = ""
    window.custom_ai_name_error = ""
    window.custom_ai_prompt_error = ""
}
