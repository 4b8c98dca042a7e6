#pragma once

#include <string_view>

#include "settings/settings_value_text.h"

namespace rararodar {

// The model id a configuration may carry: 1 to 128 bytes of letters, digits and "-./:_", not starting
// with "/", without "..".
bool is_configuration_model_id(std::string_view id);

// The stricter rule for saved settings and catalog entries: no separator at either end and only the
// provider's own alphabet (Ollama ids may hold one "/", as in "library/llama3").
bool is_valid_model_id(AiProviderKind kind, std::string_view id);

// A catalog id: 1 to 256 bytes of letters, digits and "-./:_", not starting with "/", without "..".
bool is_catalog_model_id(std::string_view id);

// The one comparison of model ids: ASCII case-insensitive; for Ollama a trailing ":latest" is dropped from
// either side first, so llama3 equals llama3:latest.
bool model_ids_equal(AiProviderKind kind, std::string_view a, std::string_view b);

}  // namespace rararodar
