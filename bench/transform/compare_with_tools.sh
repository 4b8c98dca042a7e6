#!/usr/bin/env bash
# Times coreutils base64 and jq on the same inputs as transform_text_bench (best of five runs, output to
# /dev/null). Usage: bench/transform/compare_with_tools.sh BUILD_DIR
set -euo pipefail
build="${1:?build folder}"
inputs="$(mktemp -d)"
trap 'rm -rf "$inputs"' EXIT
"$build/bench/transform/write_text_bench_inputs" "$inputs"

best_of_five() {
  local best=""
  for _ in 1 2 3 4 5; do
    local start end ms
    start=$(date +%s%N)
    "$@" > /dev/null
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    if [[ -z "$best" || "$ms" -lt "$best" ]]; then best=$ms; fi
  done
  echo "$best ms"
}

echo "base64 -w0 (encode 4 MiB):   $(best_of_five base64 -w0 "$inputs/random.bin")"
echo "base64 -d (decode 4 MiB, text):   $(best_of_five base64 -d "$inputs/base64.txt")"
echo "base64 -d (decode 4 MiB, binary): $(best_of_five base64 -d "$inputs/base64-binary.txt")"
if command -v jq > /dev/null; then
  echo "jq . (4 MiB JSON):           $(best_of_five jq . "$inputs/document.json")"
else
  echo "jq not installed"
fi
