#!/usr/bin/env bash
# Builds the libFuzzer targets of the text transformations, the history readers, the HTTP answer reader, the AI answer readers and the macro channel's wire decoders with clang (ASan + UBSan) into fuzz/build/.
# Needs a clang whose C++23 mode compiles libstdc++'s <expected> (clang 16 or newer) and its fuzzer
# runtime (Debian: clang-16 libclang-rt-16-dev). Run a target with: fuzz/build/fuzz_html -max_total_time=60
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
out="$here/build"

# libstdc++ 12 offers <expected> only when __cpp_concepts says 202002; clang 16 implements what it needs
# (conditionally trivial special members) but still reports 201907, so the macro is raised by hand.
expected_flags=(-Wno-macro-redefined -D__cpp_concepts=202002L)
compiler=""
for candidate in ${CXX_FUZZ:-} clang++-19 clang++-18 clang++-17 clang++-16 clang++; do
  if command -v "$candidate" >/dev/null 2>&1 &&
     printf '#include <expected>\n#include <cstddef>\n#include <cstdint>\nextern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t n) {\n  std::expected<int, int> e = 1;\n  return *e - 1 + int(n & 0);\n}\n' |
       "$candidate" -std=c++2b "${expected_flags[@]}" -x c++ - -fsanitize=fuzzer -o /dev/null 2>/dev/null; then
    compiler="$candidate"
    break
  fi
done
if [[ -z "$compiler" ]]; then
  echo "no clang with <expected> and libFuzzer found (install clang-16 and libclang-rt-16-dev)" >&2
  exit 1
fi

mkdir -p "$out/objects"
common_flags=(-std=c++2b "${expected_flags[@]}" -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined
              -fno-sanitize-recover=undefined -I"$root/src")
sources=(
  "$root"/src/common/{base64,clock,json,text_trim,utf}.cpp
  "$root"/src/transform/{text_encodings,json_text_format,case_conversion,color_code,proleptic_calendar}.cpp
  "$root"/src/transform/{unix_timestamp,html_tokenizer,html_extraction,html_to_markdown,markdown_to_html}.cpp
  "$root"/src/transform/unicode_whitespace_scan.cpp
  "$root"/src/store/history_json_parser.cpp
  "$root"/src/ai/{json_record_reader,response_records,answer_decoding,provider_error_answer}.cpp
  "$root"/src/ai/{model_catalog,model_id_rules,recommendation_answer}.cpp
  "$root"/src/common/{digest,hex,display_text,secret_buffer}.cpp
  "$root"/src/macro/channel/{wire_reader,wire_names,host_operation,rpc_frame,host_session,broker_packet}.cpp
  "$root"/src/macro/channel/{broker_digest,script_worker_frames}.cpp
  "$root"/src/net/{http_response_reader,transport_stream,resolved_address,network_error}.cpp
)
# Library sources are compiled once (at most three at a time), with coverage but without libFuzzer's main.
export compiler out
printf '%s\n' "${sources[@]}" | xargs -P 3 -I{} sh -c \
  'f="{}"; o="$out/objects/$(basename "$(dirname "$f")")_$(basename "$f" .cpp).o"; '"$compiler"' '"${common_flags[*]}"' -fsanitize=fuzzer-no-link -c "$f" -o "$o"'
for target in fuzz_html fuzz_json fuzz_text_functions fuzz_history_readers fuzz_http_response fuzz_ai_answers fuzz_macro_wire; do
  echo "building $target with $compiler"
  "$compiler" "${common_flags[@]}" -fsanitize=fuzzer "$here/$target.cpp" "$out"/objects/*.o -licuuc -lcrypto -o "$out/$target"
done
