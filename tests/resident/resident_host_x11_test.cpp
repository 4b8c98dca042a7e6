#include "resident/resident_host.h"

#include "x11_desktop.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

using namespace std::chrono_literals;
using test::collect_commands;
using test::next_command;
using test::run_program;
using LockKey = X11DesktopTestClient::LockKey;
using ModifierKey = X11DesktopTestClient::ModifierKey;

constexpr uint32_t kCtrlShift = kModControl | kModShift;

// The sleeps between key presses below are the taps' timing under test (the double press is a matter of time),
// and the ones between hotkeys keep their Ctrl presses from making a double press.

std::unique_ptr<X11DesktopTestClient> other_client() {
  auto client = X11DesktopTestClient::open();
  if (!client) std::abort();
  return client;
}

HotkeyConfig config_of(const char* main, const char* second, const char* snippets, const char* palette) {
  return {parse_double_tap_trigger(main), parse_double_tap_trigger(second), parse_double_tap_trigger(snippets),
          parse_double_tap_trigger(palette)};
}

const HotkeyConfig kDefaults = config_of("Ctrl+Shift+V", "Ctrl+Shift+Alt+V", "Ctrl+Shift+S", "Ctrl+Shift+P");

struct HostRig {
  std::shared_ptr<HotkeyGeneration> generation = std::make_shared<HotkeyGeneration>();
  std::pair<ResidentCommandSender, ResidentCommandReceiver> channel = make_resident_command_channel();
  ResidentCommandReceiver& receiver() { return channel.second; }

  std::unique_ptr<ResidentHost> start(const HotkeyConfig& config) {
    auto host = ResidentHost::start(config, channel.first, generation);
    EXPECT_TRUE(host.has_value()) << (host ? 0 : int(host.error().reason));
    return host ? std::move(*host) : nullptr;
  }
};

TEST(ResidentHostX11, ARegisteredCombinationShowsItsPageWhateverTheLockKeys) {
  HostRig rig;
  auto host = rig.start(kDefaults);
  ASSERT_NE(host, nullptr);

  ASSERT_TRUE(run_program("xdotool key ctrl+shift+v"));
  auto command = next_command(rig.receiver());
  ASSERT_TRUE(command.has_value());
  EXPECT_EQ(command->generation, 1u);
  EXPECT_EQ(command->from_hotkey, 1);
  EXPECT_EQ(command->command, kResidentShow);
  EXPECT_EQ(command->page, kPageHome);

  // With NumLock and CapsLock on, the same combination still reaches us.
  ASSERT_TRUE(run_program("xdotool key Num_Lock Caps_Lock"));
  ASSERT_TRUE(run_program("xdotool key ctrl+shift+s"));
  command = next_command(rig.receiver());
  ASSERT_TRUE(run_program("xdotool key Num_Lock Caps_Lock"));
  ASSERT_TRUE(command.has_value());
  EXPECT_EQ(command->page, kPageSnippets);

  // A combination of no slot, and a held key, give nothing more than their one press.
  ASSERT_TRUE(run_program("xdotool key ctrl+alt+v"));
  ASSERT_TRUE(run_program("xdotool keydown ctrl+shift+p sleep 0.6 keyup ctrl+shift+p"));
  auto later = collect_commands(rig.receiver(), 1, 300ms);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].page, kPageCommandPalette);
  EXPECT_EQ(host->stop(), ResidentResult{});
}

TEST(ResidentHostX11, ACombinationAnotherClientHoldsFailsTheStartAndLeavesNothingGrabbed) {
  auto rival = other_client();
  ASSERT_TRUE(rival->grab_key(kCtrlShift, 'S'));
  HostRig rig;
  auto host = ResidentHost::start(kDefaults, rig.channel.first, rig.generation);
  ASSERT_FALSE(host.has_value());
  EXPECT_EQ(host.error(), (HotkeyGrabFailure{ResidentError::HotkeyAlreadyRegistered, HotkeySlot::Snippets}));
  // The slots grabbed before the refused one were let go.
  auto checker = other_client();
  EXPECT_TRUE(checker->grab_key(kCtrlShift, 'V'));
  EXPECT_TRUE(checker->grab_key(kCtrlShift, 'V', LockKey::NumLock));
  EXPECT_TRUE(checker->grab_key(kCtrlShift | kModAlt, 'V'));
}

TEST(ResidentHostX11, TwoCtrlTapsWithin400MsSendOneShowAndAHeldKeyIsOnePress) {
  HostRig rig;
  auto host = rig.start(config_of("ctrl*2", "", "", ""));
  ASSERT_NE(host, nullptr);
  auto keyboard = other_client();

  keyboard->press(ModifierKey::LeftControl);
  std::this_thread::sleep_for(100ms);
  keyboard->release(ModifierKey::LeftControl);
  std::this_thread::sleep_for(100ms);
  keyboard->press(ModifierKey::RightControl);  // the right key counts as the same modifier
  std::this_thread::sleep_for(100ms);
  keyboard->release(ModifierKey::RightControl);
  auto commands = collect_commands(rig.receiver(), 1, 500ms);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].page, kPageHome);
  EXPECT_EQ(commands[0].generation, 1u);

  keyboard->press(ModifierKey::LeftControl);
  std::this_thread::sleep_for(700ms);
  keyboard->release(ModifierKey::LeftControl);
  EXPECT_TRUE(collect_commands(rig.receiver(), 200ms).empty());

  // Taps 600 ms apart are two single presses.
  keyboard->press(ModifierKey::LeftControl);
  std::this_thread::sleep_for(100ms);
  keyboard->release(ModifierKey::LeftControl);
  std::this_thread::sleep_for(500ms);
  keyboard->press(ModifierKey::LeftControl);
  std::this_thread::sleep_for(100ms);
  keyboard->release(ModifierKey::LeftControl);
  EXPECT_TRUE(collect_commands(rig.receiver(), 200ms).empty());
}

// With no double press configured the watcher sleeps; the settings save's commit must wake it, so the new
// double press works from the first taps after the save.
TEST(ResidentHostX11, ADoublePressSavedWhileNoneWasConfiguredWorksAtOnce) {
  HostRig rig;
  auto host = rig.start(kDefaults);
  ASSERT_NE(host, nullptr);
  std::this_thread::sleep_for(200ms);  // the watcher has found nothing to watch and sleeps
  HotkeyConfig changed = kDefaults;
  changed[1] = parse_double_tap_trigger("ctrl*2");
  auto pending = PendingHotkeyChange::begin(host->control(), changed);
  ASSERT_TRUE(pending.has_value());
  ASSERT_EQ(pending->commit(), ResidentResult{});

  auto keyboard = other_client();
  for (int tap = 0; tap < 2; ++tap) {
    keyboard->press(ModifierKey::LeftControl);
    std::this_thread::sleep_for(100ms);
    keyboard->release(ModifierKey::LeftControl);
    std::this_thread::sleep_for(80ms);
  }
  auto commands = collect_commands(rig.receiver(), 1, 500ms);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].page, kPageHistory);
  EXPECT_EQ(commands[0].generation, 2u);
  EXPECT_EQ(host->stop(), ResidentResult{});
}

TEST(ResidentHostX11, AHotkeyChangeHoldsBothUntilTheCommitThenOnlyTheNewOne) {
  HostRig rig;
  auto host = rig.start(kDefaults);
  ASSERT_NE(host, nullptr);
  HotkeyConfig changed = kDefaults;
  changed[0] = parse_double_tap_trigger("Ctrl+Alt+V");

  auto pending = PendingHotkeyChange::begin(host->control(), changed);
  ASSERT_TRUE(pending.has_value());
  ASSERT_TRUE(run_program("xdotool key ctrl+alt+v"));  // grabbed, but no slot's yet
  ASSERT_TRUE(run_program("xdotool key ctrl+shift+v"));
  auto before_commit = collect_commands(rig.receiver(), 1, 300ms);
  ASSERT_EQ(before_commit.size(), 1u);
  EXPECT_EQ(before_commit[0].generation, 1u);

  ASSERT_EQ(pending->commit(), ResidentResult{});
  EXPECT_EQ(rig.generation->current(), 2u);
  ASSERT_TRUE(run_program("xdotool key ctrl+shift+v"));
  ASSERT_TRUE(run_program("xdotool key ctrl+alt+v"));
  auto after_commit = collect_commands(rig.receiver(), 1, 300ms);
  ASSERT_EQ(after_commit.size(), 1u);
  EXPECT_EQ(after_commit[0].page, kPageHome);
  EXPECT_EQ(after_commit[0].generation, 2u);
  // The old combination is free again for other programs.
  auto checker = other_client();
  EXPECT_TRUE(checker->grab_key(kCtrlShift, 'V'));
  checker->ungrab_key(kCtrlShift, 'V');

  // A second change that would take a combination another program holds is refused.
  auto rival = other_client();
  ASSERT_TRUE(rival->grab_key(kModControl | kModAlt, 'H'));
  HotkeyConfig taken = changed;
  taken[1] = parse_double_tap_trigger("Ctrl+Alt+H");
  auto refused = PendingHotkeyChange::begin(host->control(), taken);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), (HotkeyGrabFailure{ResidentError::HotkeyAlreadyRegistered, HotkeySlot::History}));
  EXPECT_EQ(host->stop(), ResidentResult{});
}

TEST(ResidentHostX11, StopLetsEveryCombinationGoAndMakesQueuedPressesStale) {
  HostRig rig;
  auto host = rig.start(kDefaults);
  ASSERT_NE(host, nullptr);
  auto control = host->shared_control();
  EXPECT_EQ(host->stop(), ResidentResult{});
  EXPECT_EQ(rig.generation->current(), 2u);
  EXPECT_EQ(host->stop(), std::unexpected(ResidentError::ResidentWindowFailed));
  // A settings save that still holds the control after the host went gets a refusal, not a hang.
  host.reset();
  auto late = PendingHotkeyChange::begin(*control, kDefaults);
  ASSERT_FALSE(late.has_value());
  EXPECT_EQ(late.error(), HotkeyGrabFailure{});
  auto checker = other_client();
  EXPECT_TRUE(checker->grab_key(kCtrlShift, 'V'));
  EXPECT_TRUE(checker->grab_key(kCtrlShift, 'P', LockKey::CapsLock));
}

// While a hotkey field records, its keys must reach the window: the grabs are let go and double presses do
// not count; a change saved meanwhile holds when the hotkeys come back.
TEST(ResidentHostX11, SuspendedHotkeysLetTheirKeysPassAndComeBackWithAChangeMadeMeanwhile) {
  HostRig rig;
  auto host = rig.start(config_of("Ctrl+Shift+V", "Ctrl+Shift+Alt+V", "ctrl*2", "Ctrl+Shift+P"));
  ASSERT_NE(host, nullptr);
  host->suspend_hotkeys(true);
  ASSERT_TRUE(run_program("xdotool key ctrl+shift+v"));
  auto keyboard = other_client();
  for (int tap = 0; tap < 2; ++tap) {
    keyboard->press(ModifierKey::LeftControl);
    std::this_thread::sleep_for(100ms);
    keyboard->release(ModifierKey::LeftControl);
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(collect_commands(rig.receiver(), 400ms).empty()) << "a suspended hotkey fired";
  {
    // Nothing holds the combination now: another client could take it, so a focused window gets it.
    auto checker = other_client();
    EXPECT_TRUE(checker->grab_key(kCtrlShift, 'V'));
    checker->ungrab_key(kCtrlShift, 'V');
  }

  // A change saved while suspended is checked against other programs and held once the hotkeys resume.
  auto rival = other_client();
  ASSERT_TRUE(rival->grab_key(kModControl | kModAlt, 'H'));
  HotkeyConfig taken = config_of("Ctrl+Alt+H", "Ctrl+Shift+Alt+V", "ctrl*2", "Ctrl+Shift+P");
  auto refused = PendingHotkeyChange::begin(host->control(), taken);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), (HotkeyGrabFailure{ResidentError::HotkeyAlreadyRegistered, HotkeySlot::Main}));
  HotkeyConfig changed = config_of("Ctrl+Alt+V", "Ctrl+Shift+Alt+V", "ctrl*2", "Ctrl+Shift+P");
  auto pending = PendingHotkeyChange::begin(host->control(), changed);
  ASSERT_TRUE(pending.has_value());
  ASSERT_EQ(pending->commit(), ResidentResult{});
  ASSERT_TRUE(run_program("xdotool key ctrl+alt+v"));
  EXPECT_TRUE(collect_commands(rig.receiver(), 500ms).empty());

  host->suspend_hotkeys(false);
  // Apart by more than the double-press window, so that their Ctrl presses do not make a double press.
  ASSERT_TRUE(run_program("xdotool key ctrl+shift+v"));  // the old main hotkey, let go by the change
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(run_program("xdotool key ctrl+alt+v"));
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(run_program("xdotool key ctrl+shift+p"));
  auto resumed = collect_commands(rig.receiver(), 2, 500ms);
  ASSERT_EQ(resumed.size(), 2u);
  EXPECT_EQ(resumed[0].page, kPageHome);
  EXPECT_EQ(resumed[1].page, kPageCommandPalette);
  for (int tap = 0; tap < 2; ++tap) {
    keyboard->press(ModifierKey::LeftControl);
    std::this_thread::sleep_for(100ms);
    keyboard->release(ModifierKey::LeftControl);
    std::this_thread::sleep_for(100ms);
  }
  auto double_press = collect_commands(rig.receiver(), 1, 400ms);
  ASSERT_EQ(double_press.size(), 1u);
  EXPECT_EQ(double_press[0].page, kPageSnippets);
  EXPECT_EQ(host->stop(), ResidentResult{});
}

TEST(ResidentHostX11, NoDisplayOrAnUnreadableTriggerFailsTheStart) {
  HostRig rig;
  // No server runs on this display number.
  auto unreachable = ResidentHost::start(kDefaults, rig.channel.first, rig.generation, {.display_name = ":249"});
  ASSERT_FALSE(unreachable.has_value());
  EXPECT_EQ(unreachable.error().reason, ResidentError::HotkeyRegistrationFailed);
  HotkeyConfig unreadable = kDefaults;
  unreadable[3] = parse_double_tap_trigger("Hyper+P");
  auto refused = ResidentHost::start(unreadable, rig.channel.first, rig.generation);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().reason, ResidentError::HotkeyRegistrationFailed);
  EXPECT_EQ(rig.generation->current(), 0u);
}

}  // namespace
}  // namespace rararodar
