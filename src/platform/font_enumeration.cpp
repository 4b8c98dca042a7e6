/*
 * Asks fontconfig for the installed fonts with an empty pattern, which matches every font, and
 * flattens their family names into one list. Each fontconfig object sits in a unique_ptr with its
 * own destroy call, so an early return frees what was already made.
 */
#include "platform/font_enumeration.h"

#include "common/utf.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace rararodar {

namespace {

struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct ObjectSetDeleter {
  void operator()(FcObjectSet* set) const { FcObjectSetDestroy(set); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

}  // namespace

std::vector<std::string> list_font_families() {
  std::vector<std::string> names;
  std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
  std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(FcObjectSetBuild(FC_FAMILY, nullptr));
  if (!pattern || !objects) return names;
  std::unique_ptr<FcFontSet, FontSetDeleter> fonts(FcFontList(nullptr, pattern.get(), objects.get()));
  if (!fonts) return names;
  for (int font = 0; font < fonts->nfont; ++font) {
    FcChar8* family = nullptr;
    // A font can hold several names; the first index past the last one no longer gives
    // FcResultMatch and ends the loop.
    for (int index = 0; FcPatternGetString(fonts->fonts[font], FC_FAMILY, index, &family) == FcResultMatch; ++index) {
      std::string name(reinterpret_cast<const char*>(family));
      if (is_valid_utf8(name)) names.push_back(std::move(name));
    }
  }
  return names;
}

}  // namespace rararodar
