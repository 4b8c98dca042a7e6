#include "app/settings_page/hotkey_save_refusal.h"

#include <optional>

#include "common/text_trim.h"
#include "settings/hotkey_slots.h"
#include "settings/hotkey_text.h"

namespace rararodar {

namespace {

std::string quoted(std::string_view caption) { return "「" + std::string(caption) + "」"; }

// The other slot whose stored combination is `key`: the grab that holds it until the save commits.
std::optional<HotkeySlot> slot_still_holding(HotkeySlot slot, std::string_view key, const AppSettings& stored) {
  const auto wanted = hotkey_comparison_key(key);
  if (!wanted) return std::nullopt;
  for (const HotkeySlotEntry& other : kHotkeySlots) {
    if (other.slot != slot && hotkey_comparison_key(stored.*other.text) == wanted) return other.slot;
  }
  return std::nullopt;
}

}  // namespace

std::string hotkey_save_refusal_text(const RuntimeRefusal::HotkeyGrab& refusal, const AppSettings& stored,
                                     const AppSettings& updated) {
  const std::string key(trim_unicode_whitespace(hotkey_slot_text(updated, refusal.slot)));
  const std::string caption = quoted(hotkey_slot_entry(refusal.slot).caption);
  if (!refusal.held_elsewhere) {
    return "保存できません。" + caption + "のホットキー " + key + " を登録できませんでした。別の組み合わせを選んでください。";
  }
  if (const auto holder = slot_still_holding(refusal.slot, key, stored)) {
    const std::string holder_caption = quoted(hotkey_slot_entry(*holder).caption);
    return "保存できません。ホットキー " + key + " はまだ" + holder_caption + "が使っているため、" + caption +
           "に移せません。先に" + holder_caption + "を変えて保存してください。";
  }
  return "保存できません。" + caption + "のホットキー " + key +
         " は他のプログラムに使われています。別の組み合わせを選んでください。";
}

}  // namespace rararodar
