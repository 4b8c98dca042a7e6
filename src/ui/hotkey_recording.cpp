#include "ui/hotkey_recording.h"

#include <QList>

#include <array>
#include <utility>
#include <vector>

#include "common/ascii.h"
#include "settings/hotkey_slots.h"
#include "ui/key_text.h"

namespace rararodar {
namespace {

constexpr char32_t kFirstFunctionKey = 0xF704;  // F1; F24 is 0xF71B
constexpr char32_t kLastFunctionKey = 0xF71B;

constexpr std::array<std::pair<char32_t, std::string_view>, 20> kNamedKeys{{
    {0x20, "SPACE"},      {0x08, "BACK"},     {0x09, "TAB"},      {0x0A, "ENTER"},    {0x1B, "ESCAPE"},
    {0x14, "CAPITAL"},    {0x7F, "DELETE"},   {0xF700, "UP"},     {0xF701, "DOWN"},   {0xF702, "LEFT"},
    {0xF703, "RIGHT"},    {0xF727, "INSERT"}, {0xF729, "HOME"},   {0xF72B, "END"},    {0xF72C, "PAGEUP"},
    {0xF72D, "PAGEDOWN"}, {0xF72F, "SCROLL"}, {0xF730, "PAUSE"},  {0xF731, "PRINTSCREEN"}, {0xF735, "APPS"},
}};

constexpr std::array<std::pair<int, char32_t>, 9> kQtSpecialKeys{{
    {Qt::Key_Space, 0x20},
    {Qt::Key_CapsLock, 0x14},
    {Qt::Key_Insert, 0xF727},
    {Qt::Key_ScrollLock, 0xF72F},
    {Qt::Key_Pause, 0xF730},
    {Qt::Key_Print, 0xF731},
    {Qt::Key_SysReq, 0xF731},
    {Qt::Key_Menu, 0xF735},
    {Qt::Key_Return, 0x0A},
}};

QString text_of(char32_t code) { return QString::fromUcs4(&code, 1); }

}  // namespace

std::optional<std::string> virtual_key_name(std::string_view raw_key_utf8) {
  const QString raw = QString::fromUtf8(raw_key_utf8.data(), static_cast<qsizetype>(raw_key_utf8.size()));
  if (raw.isEmpty()) return std::nullopt;
  const QList<uint> code_points = raw.toUcs4();
  const char32_t first = code_points.front();
  if (code_points.size() == 1 && first < 0x80) {
    const char c = static_cast<char>(first);
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return std::string(1, c);
    if (c >= 'a' && c <= 'z') return std::string(1, ascii_upper(c));
  }
  if (first >= kFirstFunctionKey && first <= kLastFunctionKey) {
    return "F" + std::to_string(first - (kFirstFunctionKey - 1));
  }
  for (const auto& [code, name] : kNamedKeys) {
    if (code == first) return std::string(name);
  }
  return std::nullopt;
}

QString hotkey_raw_key_text(int key, Qt::KeyboardModifiers modifiers, const QString& event_text) {
  if (key == Qt::Key_Backtab) return {};
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
    return text_of(kFirstFunctionKey + static_cast<char32_t>(key - Qt::Key_F1));
  }
  for (const auto& [qt_key, code] : kQtSpecialKeys) {
    if (qt_key == key) return text_of(code);
  }
  return normalize_key(key, modifiers, event_text, false).text;
}

HotkeyModifiers hotkey_held_modifiers(int key, Qt::KeyboardModifiers modifiers) {
  HotkeyModifiers held{modifiers.testFlag(Qt::ControlModifier), modifiers.testFlag(Qt::ShiftModifier),
                       modifiers.testFlag(Qt::AltModifier), modifiers.testFlag(Qt::MetaModifier)};
  if (key == Qt::Key_Meta) {
    held.alt = true;
    held.win = false;
  }
  if (key == Qt::Key_Super_L || key == Qt::Key_Super_R) held.win = true;
  return held;
}

bool is_hotkey_field(std::string_view field_id) { return hotkey_slot_of_capture_field(field_id).has_value(); }

HotkeyRecordingOutcome record_hotkey_key(std::string_view raw_key_utf8, HotkeyModifiers held,
                                         std::string_view capture_field,
                                         const std::function<bool(std::string_view)>& accepts) {
  std::vector<std::string_view> names;
  if (held.ctrl) names.emplace_back("Ctrl");
  if (held.shift) names.emplace_back("Shift");
  if (held.alt) names.emplace_back("Alt");
  if (held.win) return {HotkeyRecordingStep::win_refused, {}, {}};
  const auto join = [&](std::string_view separator) {
    std::string joined;
    for (const std::string_view name : names) {
      if (!joined.empty()) joined += separator;
      joined += name;
    }
    return joined;
  };
  const std::optional<std::string> key_name = virtual_key_name(raw_key_utf8);
  if (!key_name) return {HotkeyRecordingStep::keep_going, join(" + "), {}};
  names.emplace_back(*key_name);
  std::string text = join("+");
  if (!accepts(text)) return {HotkeyRecordingStep::refused, {}, {}};
  if (!is_hotkey_field(capture_field)) return {HotkeyRecordingStep::no_field, {}, std::move(text)};
  return {HotkeyRecordingStep::stored, {}, std::move(text)};
}

}  // namespace rararodar
