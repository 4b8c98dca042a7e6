/*
 * Turns typed hotkey text into one canonical spelling, a lenient comparison key or a trigger. The
 * strict path runs through normalize_hotkey_text, which trims, tries the double-press spellings,
 * then splits at '+', checks the modifiers and key, and rejoins them in sorted order.
 * parse_hotkey_combination builds on that canonical text to get flags and a virtual key, and
 * parse_double_tap_trigger wraps it with the double-press case. hotkey_comparison_key shares the
 * helpers but accepts more.
 */
#include "settings/hotkey_text.h"

#include "common/ascii.h"
#include "common/text_trim.h"
#include "common/utf.h"

#include <algorithm>
#include <array>
#include <vector>

namespace rararodar {

namespace {

// Counted in bytes after trimming, and equal to the limit in the settings table's hotkey checks.
constexpr size_t kMaxHotkeyBytes = 128;

struct DoublePressSpelling {
  std::string_view spelling;  // upper case, without spaces
  HotkeyModifierIndex modifier;
};

// Input is compared after its spaces are removed and its ASCII letters raised, so a new spelling
// has to be entered in that form or it will never match.
constexpr std::array<DoublePressSpelling, 10> kEnglishDoublePress{{
    {"CTRL*2", HotkeyModifierIndex::Ctrl},
    {"CONTROL*2", HotkeyModifierIndex::Ctrl},
    {"CTRLDOUBLECLICK", HotkeyModifierIndex::Ctrl},
    {"DOUBLECLICKCONTROL", HotkeyModifierIndex::Ctrl},
    {"SHIFT*2", HotkeyModifierIndex::Shift},
    {"SHIFTDOUBLECLICK", HotkeyModifierIndex::Shift},
    {"DOUBLECLICKSHIFT", HotkeyModifierIndex::Shift},
    {"ALT*2", HotkeyModifierIndex::Alt},
    {"ALTDOUBLECLICK", HotkeyModifierIndex::Alt},
    {"DOUBLECLICKALT", HotkeyModifierIndex::Alt},
}};

constexpr std::array<DoublePressSpelling, 4> kJapaneseDoublePress{{
    {"CTRLダブルクリック", HotkeyModifierIndex::Ctrl},
    {"CONTROLダブルクリック", HotkeyModifierIndex::Ctrl},
    {"SHIFTダブルクリック", HotkeyModifierIndex::Shift},
    {"ALTダブルクリック", HotkeyModifierIndex::Alt},
}};

// Indexed by the number of a HotkeyModifierIndex, so the order here has to follow that enum. Each
// text is also listed in kEnglishDoublePress, so normalising a canonical text again returns it
// unchanged.
constexpr std::array<std::string_view, 3> kDoublePressCanonical{"CTRL*2", "SHIFT*2", "ALT*2"};

// Shift+Tab moves the focus back in every program: a global hotkey on it would take that from all of them.
constexpr std::array<std::string_view, 8> kReservedCombinations{
    "ALT+F4", "ALT+TAB", "ALT+SPACE", "ALT+ESCAPE", "CTRL+ESCAPE", "ALT+CTRL+DELETE", "CTRL+SHIFT+ESCAPE", "SHIFT+TAB",
};

struct NamedKey {
  std::string_view name;
  uint32_t virtual_key;
};

// The codes are Windows virtual-key codes. Names are matched exactly, in upper case, and double as
// the canonical spelling.
constexpr std::array<NamedKey, 20> kNamedKeys{{
    {"UP", 38},       {"DOWN", 40},      {"LEFT", 37},     {"RIGHT", 39},    {"TAB", 9},
    {"END", 35},      {"HOME", 36},      {"BACK", 8},      {"APPS", 93},     {"SPACE", 32},
    {"ENTER", 13},    {"PAUSE", 19},     {"ESCAPE", 27},   {"DELETE", 46},   {"INSERT", 45},
    {"PAGEUP", 33},   {"PAGEDOWN", 34},  {"SCROLL", 145},  {"CAPITAL", 20},  {"PRINTSCREEN", 44},
}};

enum class ModifierWord { Ctrl, Alt, Shift, Win, Unknown };

ModifierWord modifier_word(std::string_view upper) {
  if (upper == "CTRL" || upper == "CONTROL") return ModifierWord::Ctrl;
  if (upper == "ALT") return ModifierWord::Alt;
  if (upper == "SHIFT") return ModifierWord::Shift;
  if (upper == "WIN" || upper == "WINDOWS") return ModifierWord::Win;
  return ModifierWord::Unknown;
}

std::string_view canonical_modifier(ModifierWord word) {
  switch (word) {
    case ModifierWord::Ctrl: return "CTRL";
    case ModifierWord::Alt: return "ALT";
    case ModifierWord::Shift: return "SHIFT";
    case ModifierWord::Win: return "WIN";
    case ModifierWord::Unknown: break;
  }
  return "";
}

// WIN needs no flag here because normalize_hotkey_text rejects it before a combination is parsed.
uint32_t modifier_flag(std::string_view canonical) {
  if (canonical == "ALT") return kModAlt;
  if (canonical == "CTRL") return kModControl;
  if (canonical == "SHIFT") return kModShift;
  return 0;
}

bool all_digits(std::string_view text) { return !text.empty() && std::ranges::all_of(text, is_ascii_digit); }

// The canonical key name and its virtual key, or nothing for a name outside the key table.
std::optional<std::pair<std::string, uint32_t>> canonical_key(std::string_view upper) {
  // For letters and digits the virtual-key code equals the ASCII code: "V" gives 86.
  if (upper.size() == 1 && ((upper[0] >= 'A' && upper[0] <= 'Z') || is_ascii_digit(upper[0]))) {
    return std::pair{std::string(upper), static_cast<uint32_t>(upper[0])};
  }
  // "D5" is another name for the digit key: it becomes "5" with code 53.
  if (upper.size() == 2 && upper[0] == 'D' && is_ascii_digit(upper[1])) {
    return std::pair{std::string(1, upper[1]), static_cast<uint32_t>(upper[1])};
  }
  // A lone "F" was already taken as a letter above.
  if (upper.size() >= 2 && upper[0] == 'F' && all_digits(upper.substr(1))) {
    uint32_t number = 0;
    for (char c : upper.substr(1)) {
      number = number * 10 + static_cast<uint32_t>(c - '0');
      // Stopping inside the loop keeps a long run of digits from overflowing the number.
      if (number > 24) return std::nullopt;
    }
    if (number < 1) return std::nullopt;
    // The name is rebuilt from the number, which drops leading zeros: "F05" becomes "F5" with code
    // 111 + 5 = 116.
    std::string name(1, 'F');
    name.append(std::to_string(number));
    return std::pair{std::move(name), 111 + number};
  }
  if (upper.size() == 7 && upper.starts_with("NUMPAD") && is_ascii_digit(upper[6])) {
    // "NUMPAD3" gives 0x60 + 3 = 0x63.
    return std::pair{std::string(upper), 0x60u + static_cast<uint32_t>(upper[6] - '0')};
  }
  for (const auto& key : kNamedKeys) {
    if (key.name == upper) return std::pair{std::string(upper), key.virtual_key};
  }
  return std::nullopt;
}

// Empty parts are kept, so "Ctrl++" yields "Ctrl" and two empty parts, and the empty modifier is
// then refused. The views point into the given text, which has to outlive them.
std::vector<std::string_view> split_trimmed(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t plus = text.find('+', start);
    std::string_view part = text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    parts.push_back(trim_unicode_whitespace(part));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  return parts;
}

std::string join_combination(std::vector<std::string_view> modifiers, std::string_view key) {
  // Sorting makes the typed order irrelevant: "Shift+Ctrl+V" and "Ctrl+Shift+V" both give
  // "CTRL+SHIFT+V". The entries of kReservedCombinations rely on this order.
  std::ranges::sort(modifiers);
  std::string out;
  for (auto modifier : modifiers) {
    out += modifier;
    out += '+';
  }
  out += key;
  return out;
}

SettingsError invalid_hotkey() { return SettingsError::invalid_value("UiHotKey"); }
// parse_hotkey_combination recognises a reserved hotkey by this exact detail text, so the two have
// to change together.
SettingsError reserved_hotkey() { return SettingsError::invalid_value("UiHotKeyReserved"); }

}  // namespace

// Removes only the ASCII space; tabs and other Unicode spaces stay.
std::string remove_spaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != ' ') out += c;
  }
  return out;
}

// Spaces and ASCII case do not matter: "Double Click Shift" is compacted to "DOUBLECLICKSHIFT" and
// returned as "SHIFT*2".
std::optional<std::string> double_press_canonical_text(std::string_view text) {
  std::string key = ascii_uppercase(remove_spaces(text));
  for (const auto& entry : kEnglishDoublePress) {
    if (entry.spelling == key) return std::string(kDoublePressCanonical[static_cast<size_t>(entry.modifier)]);
  }
  for (const auto& entry : kJapaneseDoublePress) {
    if (entry.spelling == key) return std::string(kDoublePressCanonical[static_cast<size_t>(entry.modifier)]);
  }
  return std::nullopt;
}

std::expected<std::string, SettingsError> normalize_hotkey_text(std::string_view text) {
  if (!is_valid_utf8(text)) return std::unexpected(invalid_hotkey());
  std::string_view trimmed = trim_unicode_whitespace(text);
  if (trimmed.size() > kMaxHotkeyBytes || contains_control_character(trimmed)) return std::unexpected(invalid_hotkey());
  // Blank text is a valid value and stays empty, unlike in hotkey_comparison_key, which returns
  // nothing for it.
  if (trimmed.empty()) return std::string();
  // Has to come before the split: a double press contains no '+', so it would be refused below for
  // having fewer than two parts.
  if (auto double_press = double_press_canonical_text(trimmed)) return *double_press;

  auto parts = split_trimmed(trimmed);
  if (parts.size() < 2) return std::unexpected(invalid_hotkey());
  std::vector<std::string_view> modifiers;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    ModifierWord word = modifier_word(ascii_uppercase(parts[i]));
    // Modifiers are judged from left to right and the first bad one decides the error: "Win+Foo+A"
    // is reserved, "Foo+Win+A" is invalid.
    if (word == ModifierWord::Win) return std::unexpected(reserved_hotkey());
    if (word == ModifierWord::Unknown) return std::unexpected(invalid_hotkey());
    std::string_view canonical = canonical_modifier(word);
    // Compared in canonical form, so "Ctrl+Control+A" counts as a repeated modifier.
    if (std::ranges::find(modifiers, canonical) != modifiers.end()) return std::unexpected(invalid_hotkey());
    modifiers.push_back(canonical);
  }
  auto key = canonical_key(ascii_uppercase(parts.back()));
  if (!key) return std::unexpected(invalid_hotkey());

  std::string result = join_combination(std::move(modifiers), key->first);
  // Works only on the joined result, where aliases and order are settled: "Control + Alt + Delete"
  // has become "ALT+CTRL+DELETE" and is found.
  if (std::ranges::find(kReservedCombinations, result) != kReservedCombinations.end()) {
    return std::unexpected(reserved_hotkey());
  }
  return result;
}

// Unlike normalize_hotkey_text, this accepts WIN, reserved combinations and keys outside the key
// table, and sets no length limit: "Win + V" gives "WIN+V". A result therefore does not mean that
// the hotkey can be registered.
std::optional<std::string> hotkey_comparison_key(std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  std::string_view trimmed = trim_unicode_whitespace(text);
  if (trimmed.empty()) return std::nullopt;
  if (auto double_press = double_press_canonical_text(trimmed)) return double_press;

  auto parts = split_trimmed(trimmed);
  if (parts.size() < 2) return std::nullopt;
  std::vector<std::string_view> modifiers;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    ModifierWord word = modifier_word(ascii_uppercase(parts[i]));
    if (word == ModifierWord::Unknown) return std::nullopt;
    std::string_view canonical = canonical_modifier(word);
    if (std::ranges::find(modifiers, canonical) != modifiers.end()) return std::nullopt;
    modifiers.push_back(canonical);
  }
  if (parts.back().empty()) return std::nullopt;
  std::string key = ascii_uppercase(parts.back());
  // "D5" registers the same key as "5", so both must compare equal.
  if (key.size() == 2 && key[0] == 'D' && is_ascii_digit(key[1])) key.erase(0, 1);
  return join_combination(std::move(modifiers), key);
}

// Handles modifier-plus-key combinations only. Blank text and double presses normalise
// successfully but have no key that canonical_key knows, so they end as Invalid.
std::expected<HotkeyCombination, HotkeyErrorCode> parse_hotkey_combination(std::string_view text) {
  auto canonical = normalize_hotkey_text(text);
  if (!canonical) {
    return std::unexpected(canonical.error().detail == "UiHotKeyReserved" ? HotkeyErrorCode::Reserved
                                                                           : HotkeyErrorCode::Invalid);
  }
  auto parts = split_trimmed(*canonical);
  // The no-repeat flag is part of every combination, in addition to the typed modifiers.
  uint32_t modifiers = kModNoRepeat;
  for (size_t i = 0; i + 1 < parts.size(); ++i) modifiers |= modifier_flag(parts[i]);
  // The canonical text is already in upper case, so its parts go to the lookups as they are.
  auto key = canonical_key(parts.back());
  if (!key) return std::unexpected(HotkeyErrorCode::Invalid);
  return HotkeyCombination{modifiers, key->second};
}

// Reports failure through the trigger's kind instead of an error: blank text gives a default
// trigger, and unusable text gives Invalid with the HotkeyErrorCode in the second field. Double
// presses are tried first because parse_hotkey_combination refuses them.
HotkeyTrigger parse_double_tap_trigger(std::string_view text) {
  std::string_view trimmed = is_valid_utf8(text) ? trim_unicode_whitespace(text) : text;
  if (trimmed.empty()) return HotkeyTrigger{};

  std::string compact = ascii_uppercase(remove_spaces(trimmed));
  for (const auto& entry : kEnglishDoublePress) {
    if (entry.spelling == compact) {
      return HotkeyTrigger{HotkeyTriggerKind::DoublePress, static_cast<uint8_t>(entry.modifier), 0, 0};
    }
  }
  // Spaces are dropped here too, so every text the normalisation accepts as a double press parses as one.
  for (const auto& entry : kJapaneseDoublePress) {
    if (entry.spelling == compact) {
      return HotkeyTrigger{HotkeyTriggerKind::DoublePress, static_cast<uint8_t>(entry.modifier), 0, 0};
    }
  }
  auto combination = parse_hotkey_combination(trimmed);
  if (!combination) {
    return HotkeyTrigger{HotkeyTriggerKind::Invalid, static_cast<uint8_t>(combination.error()), 0, 0};
  }
  // "Ctrl + Shift + V" arrives here with the control, shift and no-repeat flags and virtual key
  // 86.
  return HotkeyTrigger{HotkeyTriggerKind::Combination, 0, combination->modifiers, combination->virtual_key};
}

}  // namespace rararodar
