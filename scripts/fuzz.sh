# Builds the libFuzzer targets with clang and runs each one briefly. Sourced by test.sh.

# kelvaro_run_fuzzers <build folder> <runs>: every fuzz program found in the build, with a fixed seed and input count.
kelvaro_run_fuzzers() {
  local build=$1 runs=$2
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELVARO_FUZZ=ON -DKELVARO_TESTS=OFF -DKELVARO_BENCH=OFF >/dev/null
  cmake --build "$build" --target fuzzers
  local fuzzer count=0
  for fuzzer in "$build"/testing/fuzz/*Fuzz; do
    [ -x "$fuzzer" ] || continue
    echo "Fuzzing $(basename "$fuzzer") for $runs inputs"
    "$fuzzer" -runs="$runs" -seed=1 -max_len=4096 -print_final_stats=0 2>"$build/$(basename "$fuzzer").log" || {
      tail -n 60 "$build/$(basename "$fuzzer").log"
      return 1
    }
    count=$((count + 1))
  done
  echo "Fuzz targets run: $count"
}
