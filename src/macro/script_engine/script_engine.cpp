/*
 * Runs one macro script in a fresh QJSEngine and turns its value into the output text. A
 * JavaScript prelude defines the host objects, converts their arguments and passes numbered
 * operations to the native bridge, which hands a HostOperation to the caller's host and answers
 * with a status and perhaps a value. These calls are synchronous, so the script stands still until
 * the host has answered. A watchdog thread adds up the computing time and interrupts the engine
 * past the budget; an atomic flag raised by the bridge tells it which time to leave out. The
 * watchdog has to end before the engine is destroyed.
 */
#include "macro/script_engine/script_engine.h"

#include "common/display_text.h"

#include <QJSEngine>
#include <QJSValue>
#include <QObject>
#include <QString>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

namespace rararodar {
namespace {

// Answers handed back to the shims: [status] or [status, value].
constexpr int kAnswerValue = 0;
// Success without a value. `effect` accepts it, while `anyValue` and `textOnly` throw, since their
// callers need something to return.
constexpr int kAnswerEmpty = 1;
// The prelude compares with the literals 0, 1 and 3, so a change to these constants has to be made
// there too; 2 ends in the plain Error.
constexpr int kCallFailed = 2;
constexpr int kMessageRejected = 3;

// The shims: argument conversion and the thrown errors live here, in the engine's own terms (ToString
// through a template literal, so a Symbol throws); the host bridge only builds and sends the operation.
// The bridge reaches them through the closure alone and is not left on the global object.
constexpr const char* kHostApiPrelude = R"JS((function (host, inputText, global) {
"use strict";
const define = (name, value) => Object.defineProperty(global, name,
    { value: value, writable: false, enumerable: false, configurable: false });
const T = (v) => `${v}`;
const rejected = () => { throw new Error("host call rejected"); };
const messageRejected = () => { throw new TypeError("message request rejected"); };
const send = (kind, args) => {
  const answer = host.call(kind, args);
  if (answer[0] === 3) messageRejected();
  if (answer[0] !== 0 && answer[0] !== 1) rejected();
  return answer;
};
const anyValue = (kind, args) => { const a = send(kind, args); if (a[0] !== 0) rejected(); return a[1]; };
const textOnly = (kind, args) => { const v = anyValue(kind, args); if (typeof v !== "string") rejected(); return v; };
const effect = (kind, args) => { send(kind, args); return undefined; };
const texts = (list) => { const out = []; for (let i = 0; i < list.length; i++) out.push(T(list[i])); return out; };
const toLength = (v) => { const n = +v; if (!(n > 0)) return 0; return Math.min(Math.floor(n), 9007199254740991); };
const argumentList = (v) => {
  if (v === undefined || v === null) return [];
  if (!Array.isArray(v)) throw new TypeError("process arguments must be an array");
  const length = toLength(v.length);
  if (length > 64) throw new RangeError("process argument count rejected");
  const out = [];
  for (let i = 0; i < length; i++) out.push(T(v[i]));
  return out;
};
const timeoutOf = (count, v, fallback) => {
  if (count < 4 || v === undefined || v === null) return fallback;
  const n = +v;
  if (!Number.isFinite(n) || n < 0 || Math.floor(n) !== n) throw new TypeError("process timeout rejected");
  return n;
};
const processArguments = (args, fallback) => [
  T(args[0]),
  args.length < 2 ? [] : argumentList(args[1]),
  args.length < 3 || args[2] === undefined || args[2] === null ? null : T(args[2]),
  timeoutOf(args.length, args[3], fallback)];
define("input", inputText);
define("clip", {
  readText: function readText() { return textOnly(0, []); },
  formats: function formats() { return anyValue(1, []); },
  hasFormat: function hasFormat(name) { return anyValue(2, [T(name)]); },
  readHtml: function readHtml() { return anyValue(3, []); },
  readFilePaths: function readFilePaths() { return anyValue(4, []); },
  readImageFile: function readImageFile() { return anyValue(5, []); },
  writeText: function writeText(text) { return effect(6, [T(text)]); },
  saveImage: function saveImage(path) { return effect(16, [T(path)]); },
});
define("transform", {
  run: function run(id, input) {
    const idText = T(id);
    return anyValue(9, [idText, input === undefined || input === null ? null : T(input)]);
  },
});
define("ai", { prompt: function prompt(text) { return anyValue(10, [T(text)]); } });
define("browser", { open: function open(url) { return effect(11, [T(url)]); } });
define("ui", {
  message: function message(text, title, buttons) {
    const count = arguments.length;
    if (count < 1 || count > 3 || typeof text !== "string") messageRejected();
    if (count >= 2 && typeof title !== "string") messageRejected();
    if (count >= 3 && (typeof buttons !== "string" || (buttons !== "ok" && buttons !== "okCancel"))) messageRejected();
    const answer = anyValue(12, [text, count >= 2 ? title : null, count >= 3 ? buttons : "ok"]);
    if (answer !== "ok" && answer !== "cancel") messageRejected();
    return answer;
  },
  saveFile: function saveFile(a, b, c, d) { return anyValue(13, [texts(arguments)]); },
  selectFolder: function selectFolder(a, b) { return anyValue(14, [texts(arguments)]); },
});
define("fs", { writeText: function writeText(path, text) { const p = T(path); return effect(15, [p, T(text)]); } });
define("net", { fetch: function fetch(url) { return anyValue(20, [T(url)]); } });
define("process", {
  run: function run(target, args, workingDirectory, timeout, a, b) {
    return anyValue(17, processArguments(arguments, 15000));
  },
  runAdvanced: function runAdvanced(target, args, workingDirectory, timeout) {
    return anyValue(18, processArguments(arguments, 10000));
  },
  openAdvanced: function openAdvanced(target, args) {
    const t = T(target);
    return anyValue(19, [t, arguments.length < 2 ? [] : argumentList(args)]);
  },
});
define("path", { join: function join() { return textOnly(7, [texts(arguments)]); } });
const desktop = function () { return textOnly(8, []); };
Object.defineProperty(global, "env", {
  value: Object.freeze(Object.defineProperty({}, "desktop", { get: desktop, enumerable: true })),
  writable: false, enumerable: false, configurable: false });
}))JS";

// Pairs are skipped as a unit: D83D DE00 gives false, while DE00 D83D gives true at the first
// unit, because a low surrogate counts only straight after a high one.
bool has_unpaired_surrogate(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      ++i;
    } else if (c.isSurrogate()) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> string_list(const QJSValue& array) {
  std::vector<std::string> out;
  const auto length = array.property(QStringLiteral("length")).toUInt();
  out.reserve(length);
  for (quint32 i = 0; i < length; ++i) out.push_back(script_string_to_utf8(array.property(i).toString()));
  return out;
}

// Keeps an omitted argument apart from an empty one: null and undefined give no value, "" gives an
// empty string.
std::optional<std::string> optional_text(const QJSValue& value) {
  if (value.isNull() || value.isUndefined()) return std::nullopt;
  return script_string_to_utf8(value.toString());
}

// The compared constant is 2 to the power of 64, the first double that does not fit, and casting
// it or more would be undefined: 1e20 gives the largest uint64_t, 15000 stays 15000. The value
// must not be negative or NaN, which `timeoutOf` in the prelude makes sure of by throwing.
uint64_t saturating_u64(double value) {
  if (value >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(value);
}

}  // namespace

// The one native object the shims call. Everything it receives is already converted to strings, arrays of
// strings or a number.
class ScriptHostBridge : public QObject {
  Q_OBJECT

 public:
  ScriptHostBridge(QJSEngine& engine, ScriptHostCaller& host, std::atomic<bool>& in_host_call)
      : engine_(engine), host_(host), in_host_call_(in_host_call) {}

  // `kind` is the number written in the prelude and is cast straight to HostOperationKind, so the
  // enum's order and the prelude's numbers have to change together. Each case reads just the
  // argument positions its shim fills.
  Q_INVOKABLE QJSValue call(int kind, const QJSValue& args) {
    if (kind < 0 || kind >= static_cast<int>(kHostOperationNames.size())) return answer(kCallFailed);
    HostOperation op;
    op.kind = static_cast<HostOperationKind>(kind);
    using K = HostOperationKind;
    const auto text_at = [&](quint32 i) { return script_string_to_utf8(args.property(i).toString()); };
    switch (op.kind) {
      case K::ClipHasFormat:
      case K::ClipWriteText:
      case K::AiPrompt:
      case K::BrowserOpen:
      case K::ClipSaveImage:
      case K::NetFetch: op.text = text_at(0); break;
      case K::PathJoin:
      case K::UiSaveFile:
      case K::UiSelectFolder: op.texts = string_list(args.property(0)); break;
      case K::TransformRun:
        op.text = text_at(0);
        // A missing second argument stays absent here, and the host then takes the snapshot's text
        // as the input.
        op.second_text = optional_text(args.property(1));
        break;
      case K::FsWriteText:
        op.text = text_at(0);
        op.second_text = text_at(1);
        break;
      case K::ProcessRun:
      case K::ProcessRunAdvanced:
        op.text = text_at(0);
        op.texts = string_list(args.property(1));
        op.second_text = optional_text(args.property(2));
        op.timeout_ms = saturating_u64(args.property(3).toNumber());
        break;
      case K::ProcessOpenAdvanced:
        op.text = text_at(0);
        op.texts = string_list(args.property(1));
        break;
      case K::UiMessage: {
        const QString text = args.property(0).toString();
        const QJSValue title = args.property(1);
        // Looked for in the UTF-16 text, because the conversion below would turn a lone surrogate
        // into the six visible characters of its escape and the later check could not see it any
        // more.
        if (has_unpaired_surrogate(text) || (!title.isNull() && has_unpaired_surrogate(title.toString()))) {
          return answer(kMessageRejected);
        }
        op.payload.text = script_string_to_utf8(text);
        op.payload.title = title.isNull() ? std::string(kDefaultMessageTitle) : script_string_to_utf8(title.toString());
        op.payload.buttons =
            args.property(2).toString() == QStringLiteral("okCancel") ? MessageButtons::OkCancel : MessageButtons::Ok;
        if (!is_safe_display_text(op.payload.text, 16384, true) || !is_safe_display_text(op.payload.title, 256, false)) {
          return answer(kMessageRejected);
        }
        break;
      }
      // The remaining kinds carry no arguments: the kind alone tells the host what to read.
      default: break;
    }
    // Raised only around the host's own work, so converting arguments and answers still counts
    // against the script's budget.
    in_host_call_.store(true);
    auto result = host_.call(op);
    in_host_call_.store(false);
    if (!result) return answer(kCallFailed);
    if (!*result) return answer(kAnswerEmpty);
    return answer(kAnswerValue, to_script(**result));
  }

 private:
  QJSValue answer(int status, QJSValue value = QJSValue()) {
    QJSValue array = engine_.newArray(2);
    array.setProperty(0, status);
    array.setProperty(1, value);
    return array;
  }
  QJSValue to_script(const HostValue& value) {
    switch (value.kind) {
      case HostValueKind::Text: return QJSValue(QString::fromUtf8(value.text));
      case HostValueKind::Bool: return QJSValue(value.flag);
      case HostValueKind::TextArray: {
        QJSValue array = engine_.newArray(static_cast<uint>(value.texts.size()));
        for (size_t i = 0; i < value.texts.size(); ++i) {
          array.setProperty(static_cast<quint32>(i), QString::fromUtf8(value.texts[i]));
        }
        return array;
      }
    }
    // A kind without a case becomes undefined, which `textOnly` refuses and `anyValue` passes on.
    return {};
  }

  QJSEngine& engine_;
  ScriptHostCaller& host_;
  std::atomic<bool>& in_host_call_;
};

namespace {

// Interrupts the engine once it has computed for longer than the budget; time inside host calls is not
// counted.
class EvaluationWatchdog {
 public:
  EvaluationWatchdog(QJSEngine& engine, std::chrono::milliseconds budget, const std::atomic<bool>& in_host_call)
      : thread_([this, &engine, budget, &in_host_call] {
          using Clock = std::chrono::steady_clock;
          constexpr auto kStep = std::chrono::milliseconds(5);
          Clock::duration used{};
          auto last = Clock::now();
          std::unique_lock lock(mutex_);
          while (!stop_) {
            // The wait gives up the lock, so the destructor can set `stop_` and end the sleep
            // early. A spurious wake-up does no harm, as the time comes from the clock and not
            // from the number of steps.
            stopped_.wait_for(lock, kStep);
            const auto now = Clock::now();
            // The flag is sampled once a step, and the whole step is counted or left out by its
            // state at the end. Of two 5 ms steps, the second ending inside a host call, `used`
            // grows by 5 ms.
            if (!in_host_call.load()) used += now - last;
            // Moved on during host calls as well, or the first step after a long one would count
            // all of the waiting.
            last = now;
            if (used > budget && !fired_.load()) {
              // Set before the interrupt, so that once `evaluate` has returned because of it,
              // `fired` already says so.
              fired_.store(true);
              engine.setInterrupted(true);
            }
          }
        }) {}
  EvaluationWatchdog(const EvaluationWatchdog&) = delete;
  EvaluationWatchdog& operator=(const EvaluationWatchdog&) = delete;
  // The join is what lets the engine be destroyed afterwards: past it the thread can no longer
  // touch the engine or the flag.
  ~EvaluationWatchdog() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    stopped_.notify_all();
    thread_.join();
  }
  [[nodiscard]] bool fired() const { return fired_.load(); }

 private:
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stop_ = false;
  std::atomic<bool> fired_{false};
  // Declared last, so the mutex, the condition and both flags exist before the thread starts using
  // them.
  std::thread thread_;
};

}  // namespace

std::string script_string_to_utf8(const QString& text) {
  std::string out;
  out.reserve(static_cast<size_t>(text.size()));
  const auto append = [&](char32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i].unicode();
    if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
      append(QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
      ++i;
    } else if (QChar::isSurrogate(unit)) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
    } else {
      append(unit);
    }
  }
  return out;
}

namespace {

// Each evaluation gets its own engine, so globals that one script sets are gone for the next. The
// line breaks put round the script keep a `//` comment on its last line from swallowing the
// wrapper's end.
[[nodiscard]] std::expected<std::string, ScriptErrorCode> evaluate_in_new_engine(std::string_view script, std::string_view input,
                                                                   ScriptHostCaller& host, ScriptEngineLimits limits) {
  // The engine reads its call-depth limit when it is first made in the process.
  qputenv("QV4_MAX_CALL_DEPTH", QByteArray::number(limits.call_depth));
  const auto failed = std::unexpected(ScriptErrorCode::EvaluationFailed);
  std::atomic<bool> in_host_call{false};
  QJSEngine engine;
  ScriptHostBridge bridge(engine, host, in_host_call);
  QJSValue install = engine.evaluate(QString::fromUtf8(kHostApiPrelude));
  // The prelude evaluates to a function that has yet to be called; a syntax error in it would give
  // an error object, which is not callable.
  if (!install.isCallable()) return failed;
  QJSValue bridge_value = engine.newQObject(&bridge);
  // The bridge lives on the stack, so the engine's garbage collector must not delete it; an object
  // without a parent handed to `newQObject` would otherwise belong to the engine.
  QJSEngine::setObjectOwnership(&bridge, QJSEngine::CppOwnership);
  // Passes what the prelude names `host`, `inputText` and `global`, in this order. A script
  // exception inside comes back as an error value and not as a C++ exception.
  const QJSValue installed = install.call(
      {bridge_value, QString::fromUtf8(input.data(), static_cast<qsizetype>(input.size())), engine.globalObject()});
  if (installed.isError()) return failed;

  // The script is the body of a function, so a top-level return gives its value. The outer pair tells a
  // returned value from a thrown one, whatever the value is.
  const QString source = QStringLiteral("(function(){try{const v=(function(){\n") +
                         QString::fromUtf8(script.data(), static_cast<qsizetype>(script.size())) +
                         QStringLiteral("\n})();return v===undefined||v===null?[true]:[true,`${v}`];}catch(e){return[false];}})()");
  QJSValue result;
  bool interrupted = false;
  {
    // Starts after the prelude is installed, so the budget does not pay for that, and its scope
    // ends before the result is read.
    EvaluationWatchdog watchdog(engine, limits.evaluation_budget, in_host_call);
    result = engine.evaluate(source);
    interrupted = watchdog.fired();
  }
  // `fired` counts on its own: the interrupt may come just as the script finishes, and such a run
  // fails even with a usable result.
  if (interrupted || result.isError() || !result.isArray()) return failed;
  // `[false]` stands for an exception caught in the wrapper, including the one thrown when the
  // value cannot become a string.
  if (!result.property(0).isBool() || !result.property(0).toBool()) return failed;
  // `[true]` alone means undefined or null, so the input is returned byte for byte, without a trip
  // through UTF-16. An empty string gives `[true, ""]` and is output as it is.
  if (result.property(QStringLiteral("length")).toUInt() == 1) return std::string(input);
  const QString text = result.property(1).toString();
  // Every UTF-16 unit takes at least one byte: a longer text is over the limit without converting it.
  if (static_cast<uint64_t>(text.size()) > kScriptOutputMaxBytes) return std::unexpected(ScriptErrorCode::OutputTooLarge);
  return script_string_to_utf8(text);
}

}  // namespace

std::expected<std::string, ScriptErrorCode> evaluate_macro_script(std::string_view script, std::string_view input,
                                                                  ScriptHostCaller& host, ScriptEngineLimits limits) {
  try {
    return evaluate_in_new_engine(script, input, host, limits);
  } catch (const std::bad_alloc&) {
    // The process's data limit, reached inside the engine, ends the evaluation as its other limits do.
    return std::unexpected(ScriptErrorCode::EvaluationFailed);
  }
}

}  // namespace rararodar

#include "script_engine.moc"
