#pragma once

#include <QString>
#include <Qt>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace rararodar {

// The hotkey name of a raw key text: letters (upper case) and digits as themselves, the special keys
// by the names the hotkey grammar knows; none for modifiers alone, punctuation and unknown keys.
std::optional<std::string> virtual_key_name(std::string_view raw_key_utf8);

// The raw key text of a key press for hotkey recording: the shared key normaliser's text, plus the
// function keys and the other special keys it leaves without text. Shift+Tab (Backtab) has no text: it is not
// Tab with Shift, and a hotkey on it would take the focus-back key from every program.
QString hotkey_raw_key_text(int key, Qt::KeyboardModifiers modifiers, const QString& event_text);

inline constexpr std::string_view kWinHotkeyText = "Win hotkeys are not supported.";
inline constexpr std::string_view kRefusedHotkeyText = "That hotkey is unsupported or reserved.";

enum class HotkeyRecordingStep {
  win_refused,   // recording ends
  keep_going,    // `preview` shows the modifiers held so far
  refused,       // recording ends
  stored,        // `hotkey_text` goes into `field`; recording ends
  no_field,      // accepted text, but the field is none of the four hotkey fields; recording continues
};

struct HotkeyRecordingOutcome {
  HotkeyRecordingStep step = HotkeyRecordingStep::keep_going;
  std::string preview;
  std::string hotkey_text;
};

struct HotkeyModifiers {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool win = false;
};

// The modifiers held at a key press for hotkey recording, the same whatever order they were pressed in. The
// toolkit counts a modifier key's own press as held; on the usual keymaps Alt pressed with Shift held is
// Meta_L, which shares Alt's modifier, so that press is Alt, not the Super key. A Super key press is.
HotkeyModifiers hotkey_held_modifiers(int key, Qt::KeyboardModifiers modifiers);

// One key press while a hotkey field records. `accepts` is the hotkey grammar.
HotkeyRecordingOutcome record_hotkey_key(std::string_view raw_key_utf8, HotkeyModifiers held,
                                         std::string_view capture_field,
                                         const std::function<bool(std::string_view)>& accepts);

// Whether the field id names one of the four hotkey fields.
bool is_hotkey_field(std::string_view field_id);

}  // namespace rararodar
