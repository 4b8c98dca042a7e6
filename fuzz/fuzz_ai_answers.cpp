// libFuzzer target: the AI answer readers (strict records, error documents, model catalog pages and the
// recommendation answer) give a result or their own error kind on every input, and what they accept keeps
// its promises.
#include "ai/answer_decoding.h"
#include "ai/model_catalog.h"
#include "ai/model_id_rules.h"
#include "ai/provider_error_answer.h"
#include "ai/recommendation_answer.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace rararodar;

// Feeds one input to one AI answer reader and aborts, which libFuzzer reports as a crash, when the
// outcome breaks a promise. The first byte picks the reader, the next two form a status that a
// single branch uses, and the rest is the answer body. Accepted values are tested with check and
// check_catalog, while most refusals go through check_kind.
void check(bool condition) {
  if (!condition) std::abort();
}

// Kinds are compared by their numeric value, so renumbering NetworkErrorKind means updating the
// lists at the calls below.
void check_kind(NetworkErrorKind kind, std::initializer_list<int> allowed) {
  for (int value : allowed) {
    if (static_cast<int>(kind) == value) return;
  }
  std::abort();
}

void check_catalog(const std::vector<ModelCatalogEntry>& entries) {
  check(entries.size() <= kMaxCatalogEntries);
  for (const auto& entry : entries) check(is_catalog_model_id(entry.id));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Selector and status take three bytes; an input of exactly three still runs, with an empty
  // body.
  if (size < 3) return 0;
  const uint8_t selector = data[0] % 11;
  // High byte first: the bytes 0x00 0xC8 give 200. Values up to 65535 occur, far beyond real HTTP
  // statuses.
  const uint16_t status = static_cast<uint16_t>(data[1] << 8 | data[2]);
  const std::string_view body(reinterpret_cast<const char*>(data + 3), size - 3);

  switch (selector) {
    case 0:
    case 1:
    case 2:
    case 3: {
      // The selector doubles as the provider's enum value, so the labels 0 to 3 are tied to the
      // numbering of AiProviderKind.
      auto text = decode_text_answer(static_cast<AiProviderKind>(selector), body);
      if (text) {
        check(!text->text.empty() && text->text.size() <= kMaxAnswerTextBytes &&
              text->text.find('\0') == std::string::npos);
      } else {
        check_kind(text.error(), {8, 31});
      }
      break;
    }
    case 4: {
      auto image = decode_image_answer(body);
      if (image) {
        // The size test comes first, so the first byte is read only when there is one.
        check(image->size() >= 8 && image->size() <= kMaxGeneratedImageBytes && (*image)[0] == std::byte{0x89});
      } else {
        check_kind(image.error(), {8, 31});
      }
      break;
    }
    case 5: {
      auto classified = classify_provider_answer(status, body);
      if (classified) {
        // Checked in one direction only: success requires a status from 200 to 299, but such a
        // status may still end in an error kind.
        check(status >= 200 && status <= 299);
      } else {
        check_kind(classified.error(), {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31});
      }
      break;
    }
    case 6:
    case 7:
    case 8: {
      auto list = selector == 6 ? parse_gemini_model_list(body)
                  : selector == 7 ? parse_openai_model_list(body)
                                  : parse_ollama_tags(body);
      if (list) {
        check_catalog(*list);
        // Runs on whichever list was accepted, always as Ollama; ids and labels must stay the same
        // length because they pair up by position.
        auto choices = model_deprecation_notes(AiProviderKind::Ollama, false, *list, "llama3:latest");
        check(choices.ids.size() == choices.labels.size());
      } else {
        check_kind(list.error(), {8, 31});
      }
      break;
    }
    case 9: {
      auto page = parse_anthropic_model_page(body);
      if (page) {
        check_catalog(page->entries);
        // A page that announces more must carry a non-empty last_id; without has_more it may be
        // missing.
        check(!page->has_more || (page->last_id && !page->last_id->empty()));
      } else {
        check_kind(page.error(), {8, 31});
      }
      break;
    }
    case 10: {
      const std::set<std::string, std::less<>> allowed = {"text.case.snake", "text.trim"};
      auto recommendation = check_recommendation_answer(body, allowed);
      if (recommendation) {
        // The answer may name only an id from the allowed set. A refusal is accepted here without
        // looking at its error.
        check(allowed.contains(recommendation->transformation_id));
        check(std::isfinite(recommendation->confidence) && recommendation->confidence >= 0 &&
              recommendation->confidence <= 1);
      }
      break;
    }
  }
  return 0;
}
