#pragma once

// The first-run approval question a macro run may open. The macro editor's prompt asks it and repeats the
// run once approved (app/macro_editor/macro_approval_prompt.h: MacroApprovalPrompt).

#include <string>

#include "app/home_page/home_page_services.h"
#include "ui/macro_approval_dialog.h"

namespace rararodar {

class MacroApprovalQuestion {
 public:
  virtual ~MacroApprovalQuestion() = default;
  // Asks about `definition_id` in `dialog`, answering on the services' status line; the run to repeat is
  // `transformation_id` on `argument` or, with `use_loaded_content`, on the loaded content.
  virtual void ask_before_run(MacroApprovalDialog dialog, const HomePageServices& services,
                              const std::string& definition_id, const std::string& transformation_id,
                              const std::string& argument, bool use_loaded_content) = 0;
};

}  // namespace rararodar
