#pragma once

// The first-run approval question. One definition is asked about at a time: a question that arrives
// while another is shown waits its turn. The dialog shows the definition's capabilities and hash, and
// approving grants exactly that definition: a definition that changed since the question is refused.

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "app/home_page/macro_approval_question.h"
#include "app/macro_editor/macro_run_port.h"
#include "ui/macro_approval_dialog.h"
#include "ui/main_window.h"

namespace rararodar {

struct MacroApprovalRequest {
  std::string definition_id;
  std::string transformation_id;  // the run to repeat after approval
  std::string argument;
  bool use_loaded_content = false;
  bool operator==(const MacroApprovalRequest&) const = default;
};

inline constexpr std::string_view kApprovalTargetChangedText = "承認対象が変更されたため実行を中止しました。";
inline constexpr std::string_view kApprovalNotStoredText = "マクロ定義の承認を保存できませんでした。";

// Repeats the run that waited for an approval; the wiring's is the home page's run on its window
// (app/wiring/handler_table.cpp: HomePageRunRepeat).
class ApprovedRunRepeat {
 public:
  virtual ~ApprovedRunRepeat() = default;
  virtual void repeat_run(const std::string& transformation_id, const std::string& argument,
                          bool use_loaded_content) = 0;
};

// What follows an approval. Their handlers live above this folder (the settings page's approvals list, the
// home page's runs), so the wiring hands them in; an empty one is skipped.
struct MacroApprovalFollowUp {
  std::function<void()> refresh_approvals;
  std::shared_ptr<ApprovedRunRepeat> run;
};

// What the prompt uses besides the dialog's model: the window's status line.
struct MacroApprovalServices {
  std::function<void(std::string_view)> show_status;
};

// The services on one window.
MacroApprovalServices macro_approval_services(MainWindow window);

class MacroApprovalPrompt final : public MacroApprovalQuestion {
 public:
  explicit MacroApprovalPrompt(std::shared_ptr<MacroRunPort> runs) : runs_(std::move(runs)) {}
  // A home page run's question, answered on the home page's status line.
  void ask_before_run(MacroApprovalDialog dialog, const HomePageServices& services, const std::string& definition_id,
                      const std::string& transformation_id, const std::string& argument,
                      bool use_loaded_content) override;

  // Shows the question, or queues it behind the one shown; a repeat for the shown definition only
  // replaces the run to repeat.
  void ask(MacroApprovalDialog dialog, const MacroApprovalServices& services, MacroApprovalRequest request);
  // The dialog closed (approved or cancelled): the next queued question, if any.
  void dialog_closed(MacroApprovalDialog dialog, const MacroApprovalServices& services);
  // approve_macro_definition_requested: on success the approvals are read again and the waiting run repeats.
  void approve(MacroApprovalDialog dialog, const MacroApprovalServices& services, const std::string& definition_id,
               const MacroApprovalFollowUp& after);

  size_t waiting() const { return queue_.size(); }

 private:
  void show(MacroApprovalDialog dialog, const MacroApprovalServices& services, const MacroApprovalRequest& request);

  std::shared_ptr<MacroRunPort> runs_;
  std::deque<MacroApprovalRequest> queue_;
};

// Connects the prompt to the dialog: the next question follows whenever the dialog closes.
void install_macro_approval_prompt(MacroApprovalDialog dialog, MacroApprovalServices services,
                                   const std::shared_ptr<MacroApprovalPrompt>& prompt, MacroApprovalFollowUp after);

}  // namespace rararodar
