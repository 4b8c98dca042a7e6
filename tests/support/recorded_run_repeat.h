#pragma once

// The run an approval repeats, recorded: each repeat as "id|argument", with "|paste" when it runs on the
// loaded content.

#include <string>
#include <vector>

#include "app/macro_editor/macro_approval_prompt.h"

namespace rararodar::test {

class RecordedRunRepeat final : public ApprovedRunRepeat {
 public:
  void repeat_run(const std::string& transformation_id, const std::string& argument,
                  bool use_loaded_content) override {
    repeated.push_back(transformation_id + "|" + argument + (use_loaded_content ? "|paste" : ""));
  }
  std::vector<std::string> repeated;
};

}  // namespace rararodar::test
