.pragma library

// The two ways into the custom AI editor. Both write every field and empty the three error texts, so the
// editor never opens with another command's values or an old error; the property that shows it comes last.

function open_new(window, page) {
    window.custom_ai_editor_command_id = ""
    page.custom_ai_editor_name = ""
    page.custom_ai_editor_description = ""
    page.custom_ai_editor_prompt = ""
    page.custom_ai_editor_icon = "Bot"
    page.custom_ai_editor_input_type = "Text"
    page.custom_ai_editor_output_type = "Text"
    page.custom_ai_editor_enabled = true
    page.custom_ai_form_error = ""
    page.custom_ai_name_error = ""
    page.custom_ai_prompt_error = ""
    page.custom_ai_editor_visible = true
}

// `row` is a row of custom_ai_command_rows.
function open_for_row(window, page, row) {
    window.custom_ai_editor_command_id = row.id
    page.custom_ai_editor_name = row.name
    page.custom_ai_editor_description = row.description
    page.custom_ai_editor_prompt = row.prompt
    page.custom_ai_editor_icon = row.icon
    page.custom_ai_editor_input_type = row.input_type
    page.custom_ai_editor_output_type = row.output_type
    page.custom_ai_editor_enabled = row.enabled
    page.custom_ai_editor_visible = true
    page.custom_ai_form_error = ""
    page.custom_ai_name_error = ""
    page.custom_ai_prompt_error = ""
}
