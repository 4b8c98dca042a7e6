#pragma once

#include <optional>
#include <string_view>

namespace rararodar {

// The snippet editor's fields before a save: the first rule they break, as the text the editor shows, or
// nothing when they may be saved. `content_may_be_empty` is set when the stored content is kept.
std::optional<std::string_view> validate_snippet_form(std::string_view title, std::string_view group,
                                                      std::string_view memo, std::string_view content,
                                                      bool content_may_be_empty);

}  // namespace rararodar
