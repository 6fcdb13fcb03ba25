#!/usr/bin/env bash
# bench.sh [BUILD_DIR] [BENCHMARK_ARGS...]: runs every bench_* program of a
# build and prints one table: per benchmark its time per iteration (real and
# CPU), its throughput, its own counters, and a ratio.
#
# The ratio is the benchmark's own "ratio" counter when it has one (the
# library's call against the plain system call); otherwise, in a family of
# benchmarks named NAME/variant (or NAMEVariant), each variant's time over
# that of the reference variant: NAME/table, NAME/plain, NAME/baseline, or
# NAMETable, NAMEPlain, NAMEBaseline.
#
# BUILD_DIR defaults to build/bench, which is configured (the preset bench)
# and built first when it holds no benchmark yet. Arguments after it go to every
# program, e.g. --benchmark_filter=CRC or --benchmark_min_time=0.1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib/packages.sh"
. "$root/scripts/lib/jobs.sh"
build=${1:-$root/build/bench}
shift || true

# jq reads the benchmarks' JSON.
install_missing jq
find_programs() { find "$build/bench" -maxdepth 1 -type f -executable -name 'bench_*' 2>/dev/null | sort; }
if [ -z "$(find_programs)" ]; then
    if [ "$build" != "$root/build/bench" ]; then
        echo "bench.sh: no bench_* program in $build/bench" >&2
        exit 2
    fi
    (cd "$root" && cmake --preset bench >/dev/null && cmake --build --preset bench -j "$MF_JOBS")
fi

build=$(cd "$build" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failed=()
for program in $(find_programs); do
    name=$(basename "$program")
    echo "running $name ..." >&2
    # The JSON goes to a file: some programs bring their own console reporter.
    # A program that hangs is stopped after BENCH_TIMEOUT seconds.
    if ! (cd "$out" && timeout "${BENCH_TIMEOUT:-600}" "$program" \
            --benchmark_out="$out/$name.json" --benchmark_out_format=json \
            "$@" >"$out/$name.console" 2>&1); then
        echo "bench.sh: $name failed; its output:" >&2
        cat "$out/$name.console" >&2
        rm -f "$out/$name.json"
        failed+=("$name")
    fi
done
if ! ls "$out"/*.json >/dev/null 2>&1; then
    echo "bench.sh: no benchmark ran" >&2
    exit 1
fi

# One tab-separated row per benchmark: its iteration run, or the median of
# its repetitions when it has them.
jq -r -s '
  def ns: . as $r | {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[$r.time_unit] as $k
          | {real: ($r.real_time * $k), cpu: ($r.cpu_time * $k)};
  def known: ["name","family_index","per_family_instance_index","run_name","run_type",
              "repetitions","repetition_index","threads","iterations","real_time","cpu_time",
              "time_unit","bytes_per_second","items_per_second","label","error_occurred",
              "error_message","aggregate_name","aggregate_unit","program","t","ratio"];
  def suffix: "(?<v>Library|Plain|Baseline|Table)$";
  def family: .run_name | if test("/") then sub("/[^/]*$"; "") else sub(suffix; "") end;
  def variant: .run_name | if test("/") then split("/") | last
                           else ((capture(suffix) | .v) // .) end;
  def reference: variant | ascii_downcase | . == "table" or . == "plain" or . == "baseline";
  def rate($x; $unit): if $x >= 1e9 then "\($x / 1e9 * 100 | round / 100) G\($unit)/s"
                       elif $x >= 1e6 then "\($x / 1e6 * 100 | round / 100) M\($unit)/s"
                       elif $x >= 1e3 then "\($x / 1e3 * 100 | round / 100) k\($unit)/s"
                       else "\($x * 100 | round / 100) \($unit)/s" end;
  [ .[] | .context.executable as $exe | .benchmarks
    | ([.[] | select(.run_type == "aggregate") | .run_name] | unique) as $repeated
    | .[]
    | select(.error_occurred | not)
    | select((.run_type == "iteration" and ((.run_name as $n | $repeated | index($n)) | not))
             or (.run_type == "aggregate" and .aggregate_name == "median"))
    | . + {program: ($exe | split("/") | last), t: ns} ] as $rows
  | ($rows | map(select(reference)) | map({key: "\(.program) \(family)", value: {t: .t.real, v: variant}})
    | from_entries) as $refs
  | $rows[]
  | ([to_entries[] | select((.key as $k | known | index($k) | not) and (.value | type == "number"))
      | "\(.key)=\(.value)"] | join(" ")) as $counters
  | $refs["\(.program) \(family)"] as $ref
  | (if .ratio then "\(.ratio * 100 | round / 100)x"
     elif (reference | not) and $ref != null
     then "\(.t.real / $ref.t * 100 | round / 100)x \(variant) vs \($ref.v)"
     else "" end) as $ratio
  | [.program, (if .run_type == "aggregate" then "\(.run_name) (median of \(.repetitions))" else .name end),
     .t.real, .t.cpu, .iterations,
     (if .bytes_per_second then rate(.bytes_per_second; "B")
      elif .items_per_second then rate(.items_per_second; "item") else "" end),
     $counters, $ratio] | @tsv
' "$out"/*.json >"$out/rows.tsv"

# Times with their unit, columns aligned.
awk -F'\t' '
  function human(ns) {
      if (ns >= 1e9) return sprintf("%.3f s", ns / 1e9)
      if (ns >= 1e6) return sprintf("%.3f ms", ns / 1e6)
      if (ns >= 1e3) return sprintf("%.3f us", ns / 1e3)
      return sprintf("%.1f ns", ns)
  }
  # Counters in four significant digits, whatever their unit.
  function counters(text,    parts, k, i, out) {
      k = split(text, parts, " ")
      for (i = 1; i <= k; i++) {
          split(parts[i], kv, "=")
          out = out (i > 1 ? " " : "") kv[1] "=" sprintf("%.4g", kv[2])
      }
      return out
  }
  { n++; for (i = 1; i <= 8; i++) cell[n, i] = $i
    cell[n, 3] = human($3); cell[n, 4] = human($4); cell[n, 7] = counters($7) }
  END {
      split("program|benchmark|time|CPU|iterations|throughput|counters|ratio", head, "|")
      for (i = 1; i <= 8; i++) { cell[0, i] = head[i]; w[i] = length(head[i]) }
      for (r = 1; r <= n; r++) for (i = 1; i <= 8; i++) if (length(cell[r, i]) > w[i]) w[i] = length(cell[r, i])
      for (r = 0; r <= n; r++) {
          line = ""
          for (i = 1; i <= 8; i++) {
              fmt = (i >= 3 && i <= 5) ? "%" w[i] "s" : "%-" w[i] "s"
              line = line sprintf(fmt, cell[r, i]) (i < 8 ? "  " : "")
          }
          sub(/ +$/, "", line); print line
      }
  }' "$out/rows.tsv"

if [ ${#failed[@]} -ne 0 ]; then
    echo "FAILED: ${failed[*]}" >&2
    exit 1
fi
