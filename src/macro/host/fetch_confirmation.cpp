#include "macro/host/fetch_confirmation.h"

#include "common/clock.h"
#include "common/hex.h"
#include "common/random.h"

#include <array>
#include <string>

namespace rararodar {
namespace {

// The window's text has a bound; a longer path is shown cut, with a mark that it was cut.
constexpr size_t kShownPathBytes = 1024;

std::string shown_path(std::string_view path) {
  if (path.size() <= kShownPathBytes) return std::string(path);
  return std::string(path.substr(0, kShownPathBytes)) + "…";
}

}  // namespace

MessagePayload fetch_confirmation_message(const MacroFetchTarget& target, std::string_view method) {
  const bool literal_v6 = target.host.find(':') != std::string::npos;
  const std::string host = literal_v6 ? "[" + target.host + "]" : target.host;
  MessagePayload payload;
  payload.title = "マクロのネットワーク接続の確認";
  payload.text = "マクロが次の宛先へ接続しようとしています。\n\n";
  payload.text += "メソッド: " + std::string(method) + "\n";
  payload.text += "スキーム: " + target.scheme + "\n";
  payload.text += "ホスト: " + host + "\n";
  payload.text += "ポート: " + std::to_string(target.port) + "\n";
  payload.text += "パス: " + shown_path(target.path_and_query) + "\n\n";
  payload.text += "この 1 回の要求を許可しますか? 「OK」で許可し、それ以外は拒否します。";
  payload.buttons = MessageButtons::OkCancel;
  return payload;
}

bool MessageSlotFetchConfirmation::operator()(std::string_view url, const CancelFlagByte& cancel,
                                              uint64_t deadline_tick_ms) const {
  const auto target = check_macro_fetch_url(url);
  if (!target || !slot_) return false;
  // The question is a request of its own in the slot: a fresh id, so no answer meant for another fits it.
  std::array<std::byte, 32> id{};
  if (!fill_random(id)) return false;
  const MacroMessageKey key{hex_encode_lower(id), 1, 1};
  const UserInteractionGate stop_check = [&] {
    if (is_cancel_flag_set(cancel)) return UserInteractionVerdict::CallGone;
    if (deadline_tick_ms != 0 && tick_count_now_ms() >= deadline_tick_ms) return UserInteractionVerdict::CallGone;
    return UserInteractionVerdict::GoOn;
  };
  const auto [failed, code] =
      submit_macro_message_request(slot_, key, fetch_confirmation_message(*target, "GET"), stop_check);
  return !failed && code == kMacroMessageOk;
}

}  // namespace rararodar
