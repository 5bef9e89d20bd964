#!/usr/bin/env bash
# Times the viewer the way a user sees it, side by side with the installed peer viewers, in one
# run: the whole process from fork() to the picture's centre on screen, the key press to the next
# (preloaded) picture, and the peak RSS. Uses the viewer-timing harness (first.sh / page.sh).
#
#   bench/viewer-timing.sh [-r RUNS] [-n STEPS] [-p "PEER ..."] [PELMORA_BINARY]
#
# PELMORA_BINARY defaults to build-release/pelmora (what ./run.sh builds). Peers default to
# refview (the harness's minimal Xlib viewer, from its bin folder) and gpicview qimgv geeqie,
# those installed. Environment: VIEWER_TIMING (the harness folder,
# default ../shared/tools/viewer-timing next to the repository), VT_WORK (its work folder, with
# the pictures its setup.sh makes), DISPLAY_OVERRIDE (the harness's display, default :91).
# Prints a Markdown table and the ratios of ours against each peer; raw logs go to
# $VT_WORK/results/bench-*.log.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
runs=5 steps=10 peers="refview gpicview qimgv geeqie"
while getopts r:n:p: o; do
  case $o in r) runs=$OPTARG;; n) steps=$OPTARG;; p) peers=$OPTARG;; *) exit 2;; esac
done
shift $((OPTIND - 1))
ours=$(realpath "${1:-$repo/build-release/pelmora}")
[ -x "$ours" ] || { echo "no viewer binary at $ours (build it with ./run.sh or give its path)" >&2; exit 2; }
vt=$(realpath "${VIEWER_TIMING:-$repo/../shared/tools/viewer-timing}")
[ -x "$vt/first.sh" ] || { echo "no viewer-timing harness at $vt (set VIEWER_TIMING)" >&2; exit 2; }
export VT_WORK=${VT_WORK:-${TMPDIR:-/tmp}/viewer-timing}
work=$VT_WORK
if [ ! -f "$work/img/folder/p20.jpg" ] || [ ! -x "$work/bin/vmeasure" ]; then "$vt/setup.sh" >/dev/null; fi

# Start the harness's display unless it runs already; stop only what this run started.
started=0
if ! DISPLAY=${DISPLAY_OVERRIDE:-:91} xdpyinfo >/dev/null 2>&1; then started=1; fi
"$vt/start-x.sh" >/dev/null
trap '[ $started = 1 ] && "$vt/stop-x.sh" >/dev/null 2>&1 || true' EXIT

# name|next key|command (absolute path of the binary)
rows=("pelmora|Right|$ours")
for p in $peers; do
  if [ "$p" = refview ]; then bin="$work/bin/refview"; [ -x "$bin" ] || bin=; else bin=$(command -v "$p" || true); fi
  [ -n "$bin" ] || { echo "peer $p not installed, left out" >&2; continue; }
  key=Right; [ "$p" = geeqie ] && key=space
  rows+=("$p|$key|$bin")
done

stamp=$(date +%Y%m%d-%H%M%S)
sum="$work/results/bench-$stamp.txt"
mkdir -p "$work/results"; : > "$sum"
for row in "${rows[@]}"; do
  IFS='|' read -r name key bin <<<"$row"
  line="viewer=$name"
  for t in a:img/a/a.jpg b:img/b/b.png c:img/c/c.jpg; do
    tag=${t%%:*} f=${t#*:}
    r=$("$vt/first.sh" -r "$runs" -T 60 -l "$work/results/bench-$stamp-$name-first-$tag.log" -- "$bin" "$f" </dev/null)
    echo "$name $tag: $r" >&2
    line="$line $tag:$r"
  done
  # The reference viewer pages through the files it is given; the others list the folder.
  if [ "$name" = refview ]; then files=$(cd "$work" && echo img/folder/p*.jpg); else files=img/folder/p01.jpg; fi
  # shellcheck disable=SC2086
  r=$("$vt/page.sh" -K "$key" -N "$steps" -i 3 -l "$work/results/bench-$stamp-$name-page.log" -- "$bin" $files </dev/null)
  echo "$name page: $r" >&2
  echo "$line page:$r" >> "$sum"
done

python3 - "$sum" <<'PY'
import re, sys
rows = []
for line in open(sys.argv[1]):
    name = re.search(r'viewer=(\S+)', line).group(1)
    v = {}
    for tag in 'abc':
        m = re.search(tag + r':first_ms_median=(\S+) .*?hwm_kb_median=(\S+)', line)
        if m and m.group(1) != 'NA':
            v[tag] = float(m.group(1))
            v['rss_' + tag] = float(m.group(2)) / 1024
    m = re.search(r'page:next_ms_median=(\S+) .*?paged_hwm_kb=(\S+)', line)
    if m and m.group(1) != 'NA':
        v['next'] = float(m.group(1))
        if m.group(2) != 'NA':
            v['rss_page'] = float(m.group(2)) / 1024
    rows.append((name, v))
cols = [('a', 'first JPEG (ms)'), ('b', 'first PNG (ms)'), ('c', 'first 96 MP (ms)'),
        ('next', 'next, preloaded (ms)'), ('rss_a', 'peak RSS open (MB)'),
        ('rss_page', 'peak RSS paging (MB)')]
def cell(v, k):
    return f"{v[k]:.0f}" if k in v else 'failed'
print('| viewer | ' + ' | '.join(c[1] for c in cols) + ' |')
print('|---' * (len(cols) + 1) + '|')
for name, v in rows:
    print(f'| {name} | ' + ' | '.join(cell(v, k) for k, _ in cols) + ' |')
ours = rows[0][1]
if len(rows) > 1:
    print()
    print('Ratios, ours / peer (below 1 = ours is faster or smaller):')
    print()
    print('| peer | ' + ' | '.join(c[1].split(' (')[0] for c in cols) + ' |')
    print('|---' * (len(cols) + 1) + '|')
    for name, v in rows[1:]:
        r = [f"{ours[k] / v[k]:.2f}" if k in ours and k in v and v[k] > 0 else '—' for k, _ in cols]
        print(f'| {name} | ' + ' | '.join(r) + ' |')
PY
echo "(raw: $sum)" >&2
