#include "app/startup/hotkey_refusal.h"

#include "settings/hotkey_slots.h"
#include "settings/hotkey_text.h"

namespace rararodar {

namespace {

StartRefusalText without_slot(ResidentError reason) {
  switch (reason) {
    case ResidentError::HotkeyAlreadyRegistered:
      return {"a hotkey is already taken by another program", "ホットキーが他のプログラムに使われています。"};
    case ResidentError::HotkeyRegistrationFailed:
      return {"a hotkey could not be registered", "ホットキーを登録できませんでした。"};
    case ResidentError::ResidentWindowFailed: break;
  }
  return {"the resident window could not be started", "常駐ウィンドウを開始できませんでした。"};
}

}  // namespace

StartRefusalText hotkey_refusal_text(const HotkeyGrabFailure& failure, const AppSettings& settings,
                                     const std::filesystem::path& settings_path) {
  if (!failure.slot || failure.reason == ResidentError::ResidentWindowFailed) return without_slot(failure.reason);
  const std::string setting(hotkey_slot_key(*failure.slot));
  const std::string key = remove_spaces(hotkey_slot_text(settings, *failure.slot));
  const std::string file = settings_path.string();
  const std::string quoted = "\"" + setting + "\"";
  if (failure.reason == ResidentError::HotkeyAlreadyRegistered) {
    return {"the hotkey " + key + " (" + setting + ") is already taken by another program; to start anyway, set " +
                quoted + " in " + file + " to another combination, or to \"\" for no hotkey, and start again",
            "ホットキー " + key + "（" + setting + "）は他のプログラムに使われているため、起動できません。" + file +
                " の " + quoted +
                " を別の組み合わせ（ホットキーなしは \"\"）に書き換えてから、もう一度起動してください。"};
  }
  return {"the hotkey " + key + " (" + setting + ") could not be registered; set " + quoted + " in " + file +
              " to another combination, or to \"\" for no hotkey, and start again",
          "ホットキー " + key + "（" + setting + "）を登録できませんでした。" + file + " の " + quoted +
              " を別の組み合わせ（ホットキーなしは \"\"）に書き換えてから、もう一度起動してください。"};
}

}  // namespace rararodar
