#pragma once

// Evaluation of one macro script in the embedded JavaScript engine, with the host API objects whose every
// function becomes one host operation handed to a `ScriptHostCaller`. Runs only in the worker process: the
// engine needs a QCoreApplication and never a display.

#include "macro/channel/host_operation.h"
#include "macro/channel/rpc_frame.h"
#include "macro/channel/script_worker_frames.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

class QString;

namespace rararodar {

struct HostCallFailed {};

// Where the host functions send their operations: the answer value (none when the answer carried none),
// or a failure, which the script sees as the Error "host call rejected".
class ScriptHostCaller {
 public:
  virtual ~ScriptHostCaller() = default;
  [[nodiscard]] virtual std::expected<std::optional<HostValue>, HostCallFailed> call(const HostOperation& operation) = 0;
};

struct ScriptEngineLimits {
  int call_depth = 64;
  // Time the engine may spend computing, not counting the time spent waiting for host calls; a script that
  // is still running then is interrupted (this bounds endless loops that never call the host).
  std::chrono::milliseconds evaluation_budget{2000};
};

inline constexpr std::string_view kDefaultMessageTitle = "マクロのメッセージ";

// The output text: the input when the script's value is undefined or null, else the value's string. A
// thrown exception, a syntax error, a limit or a value that cannot become a string gives EvaluationFailed.
// The caller owns the QCoreApplication.
[[nodiscard]] std::expected<std::string, ScriptErrorCode> evaluate_macro_script(std::string_view script,
                                                                                std::string_view input,
                                                                                ScriptHostCaller& host,
                                                                                ScriptEngineLimits limits = {});

// A script string as UTF-8; an unpaired surrogate becomes "\u" and its four upper-case hex digits.
[[nodiscard]] std::string script_string_to_utf8(const QString& text);

}  // namespace rararodar
