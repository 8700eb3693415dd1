#!/usr/bin/env bash
# Times every command as a user runs it, each a whole process under
# /usr/bin/time (wall, CPU = user + system, peak resident memory), on the
# example grid-3x2 and on covered tanks of 6×6 and 20×20 cells of 6 m, and
# prints the medians with the ratios that matter: the whole chain and `draw`
# on grid-3x2, each command from 6×6 to 20×20, and `draw` on 20×20.
#
#   scripts/bench.sh [--exe PATH] [--rounds N] [--large-rounds N] [--quick]
#                    [--out DIR]
#
#   --exe PATH          the tankdesign to time (default build/app/tankdesign)
#   --rounds N          rounds per command (default 3; the median is printed)
#   --large-rounds N    rounds on the 20×20 tank (default: as --rounds)
#   --quick             leave out the 20×20 tank (and its ratios)
#   --tanks LIST        only these tanks (grid-3x2, 6x6, 20x20; comma-separated)
#   --out DIR           where the tanks' files go (default a temporary
#                       folder, removed afterwards)
#
# The chain per tank: new → analyse → design → book → draw → export
# --rebar3d, each command reading the design the one before wrote.  Every
# round runs the whole chain again, so that each command finds the same
# input.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exe="$root/build/app/tankdesign"
rounds=3
large=""
quick=0
only=""
out=""
while [ "$#" -gt 0 ]; do
  case "$1" in
    --exe) exe=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --large-rounds) large=$2; shift 2 ;;
    --quick) quick=1; shift ;;
    --tanks) only=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    -h|--help) sed -n '2,22p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done
[ -x "$exe" ] || { echo "bench.sh: $exe is not an executable (build first)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "bench.sh: /usr/bin/time is missing (Debian package time)" >&2; exit 1; }
large=${large:-$rounds}
for n in "$rounds" "$large"; do
  case "$n" in ''|*[!0-9]*|0) echo "bench.sh: --rounds and --large-rounds take a positive number" >&2; exit 2 ;; esac
done
if [ -z "$out" ]; then
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi
mkdir -p "$out"

# A covered tank of N×N cells of 6 m, otherwise as grid-3x2.
grid_json() {
  local n=$1
  sed -e "s/\"length_x_mm\": [0-9]*/\"length_x_mm\": $((6000 * n))/" \
      -e "s/\"length_y_mm\": [0-9]*/\"length_y_mm\": $((6000 * n))/" \
      -e "s/\"cells_x\": [0-9]*/\"cells_x\": $n/" \
      -e "s/\"cells_y\": [0-9]*/\"cells_y\": $n/" "$root/examples/grid-3x2.json"
}

tanks=("grid-3x2" "6x6")
[ "$quick" = 1 ] || tanks+=("20x20")
if [ -n "$only" ]; then
  IFS=, read -r -a tanks <<<"$only"
  for t in "${tanks[@]}"; do
    case "$t" in grid-3x2|6x6|20x20) ;; *) echo "bench.sh: unknown tank $t (grid-3x2, 6x6, 20x20)" >&2; exit 2 ;; esac
  done
fi
has() { [[ " ${tanks[*]} " == *" $1 "* ]]; }
commands=(new analyse design book draw export)

# results[tank:command] = "wall cpu mem" lines of every round
declare -A results

# One command of the chain as a whole process; appends "wall cpu kB".
run_timed() {
  local key=$1; shift
  local stats="$out/time.txt"
  local status=0
  /usr/bin/time -o "$stats" -f "%e %U %S %M" "$@" >"$out/last.out" 2>"$out/last.err" || status=$?
  # Exit codes 3, 4 and 5 are results (failed check, unsatisfied groups,
  # parts not drawn), not failures of the run.
  if [ "$status" -ne 0 ] && [ "$status" -ne 3 ] && [ "$status" -ne 4 ] && [ "$status" -ne 5 ]; then
    echo "bench.sh: $key failed (exit $status):" >&2
    tail -5 "$out/last.err" >&2
    exit 1
  fi
  local line
  line=$(tail -1 "$stats")
  read -r wall user sys mem <<<"$line"
  results[$key]+="$wall $(echo "$user + $sys" | bc -l) $mem"$'\n'
}

for tank in "${tanks[@]}"; do
  dir="$out/$tank"
  if [ "$tank" = grid-3x2 ]; then input=(--example grid-3x2); else
    n=${tank%%x*}
    grid_json "$n" >"$out/$tank.json"
    input=("$out/$tank.json")
  fi
  n_rounds=$rounds
  [ "$tank" = 20x20 ] && n_rounds=$large
  for ((r = 1; r <= n_rounds; r++)); do
    echo "bench.sh: $tank round $r of $n_rounds" >&2
    rm -rf "$dir"
    run_timed "$tank:new" "$exe" new "${input[@]}" -o "$dir"
    run_timed "$tank:analyse" "$exe" analyse "$dir/tank.tkd" -o "$dir"
    run_timed "$tank:design" "$exe" design "$dir/tank.tkd" -o "$dir"
    run_timed "$tank:book" "$exe" book "$dir/tank.tkd" -o "$dir"
    run_timed "$tank:draw" "$exe" draw "$dir/tank.tkd" -o "$dir/drawings"
    run_timed "$tank:export" "$exe" export "$dir/tank.tkd" --rebar3d "$dir/rebar3d.dxf" --png "$dir/rebar3d.png"
  done
done

# The median of column C (1 wall, 2 CPU, 3 memory) of a key's rounds.
median() {
  printf '%s' "${results[$1]}" | awk -v c="$2" 'NF { print $c }' | sort -g |
    awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo
echo "$exe on $(nproc) cores, medians of $rounds round(s) ($large on 20x20)"
printf '%-9s %-8s %9s %9s %9s\n' tank command "wall s" "CPU s" "peak MB"
for tank in "${tanks[@]}"; do
  for c in "${commands[@]}"; do
    printf '%-9s %-8s %9.2f %9.2f %9.0f\n' "$tank" "$c" "$(median "$tank:$c" 1)" "$(median "$tank:$c" 2)" \
      "$(echo "$(median "$tank:$c" 3) / 1024" | bc -l)"
  done
done

echo
if has grid-3x2; then
  chain=0
  for c in "${commands[@]}"; do chain=$(echo "$chain + $(median "grid-3x2:$c" 2)" | bc -l); done
  printf 'grid-3x2 whole chain, CPU: %.2f s (target < 1.5 s)\n' "$chain"
  printf 'grid-3x2 draw, CPU: %.2f s (target < 0.4 s)\n' "$(median "grid-3x2:draw" 2)"
fi
if has 6x6 && has 20x20; then
  for c in draw new design book export; do
    printf '6x6 -> 20x20 %-7s CPU %.1fx (target <= 12x)\n' "$c" \
      "$(echo "$(median "20x20:$c" 2) / $(median "6x6:$c" 2)" | bc -l)"
  done
fi
if has 20x20; then
  printf '20x20 draw: %.1f s wall, %.1f s CPU, %.0f MB (target < 20 s wall, < 500 MB)\n' \
    "$(median "20x20:draw" 1)" "$(median "20x20:draw" 2)" "$(echo "$(median "20x20:draw" 3) / 1024" | bc -l)"
fi
