#!/usr/bin/env bash
# Many files in one call, documents' pages and large pictures, each beside its peers in the
# same hyperfine run (whole processes, medians; the machine is shared, so the ratios count):
#   small   2,000 PNG and 2,000 JPEG drawings: `tarvelon read` in one call against
#           ZXingReader as 15 parallel processes (xargs -P 15 -n 134), both on one core
#           (taskset -c 0), and the decode floor (libpng / libjpeg alone, row by row, one
#           thread); processor time (user + sys) of each from hyperfine's means
#   tiff    the 11 sample photos as TIFF in one call against the same photos as PNG
#   pdf     20 letter pages scanned at 300 dpi against pdftoppm + zbarimg as 15 parallel
#           processes, with the peak memory of each (/usr/bin/time; the pipeline's largest
#           process)
#   memory  peak memory reading a 16-megapixel grey PNG and the same as a 24-bit BMP, and
#           250-megapixel JPEG and PNG pages
#   bad     100,000 files in one folder with a socket (which no one can open), a FIFO and a
#           missing name among them: the messages, and the time of the whole call
# Usage: bench/read/pool_bench.sh [tarvelon [decode_floor [samples]]] [-- SECTION...]
set -euo pipefail
. "$(dirname "$(realpath "$0")")/../bench_common.sh"
here=$(dirname "$(realpath "$0")")
paths=()
while (($#)) && [ "$1" != "--" ]; do paths+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift
tarvelon=$(realpath "${paths[0]:-build/src/tarvelon}")
floor=$(realpath "${paths[1]:-$(dirname "$tarvelon")/../bench/read/decode_floor}")
samples=$(realpath "${paths[2]:-/work/shared/samples/real}")
sections=${*:-small tiff pdf memory bad}
need_tools pool_bench hyperfine ZXingReader zbarimg pdftoppm pdfinfo convert python3 taskset
enter_work_dir
runs=${RUNS:-10}

# summary JSON PEER-INDEX: each command's median wall and mean processor time, and its
# ratios to the command at PEER-INDEX.
summary() {
    /usr/bin/python3 - "$1" "${2:-0}" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
peer = results[int(sys.argv[2])]
for r in results:
    cpu = r["user"] + r["system"]
    print(f"  {r['command'][:60]:60s} wall {r['median'] * 1000:8.1f} ms "
          f"(/ peer {r['median'] / peer['median']:.2f})  cpu {cpu * 1000:8.1f} ms "
          f"(/ peer {cpu / (peer['user'] + peer['system']):.2f})")
PY
}

peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }

for section in $sections; do
case $section in
small)
    code39_lines 2000 >lines.txt
    mkdir -p png jpeg
    "$tarvelon" draw -o png --batch lines.txt >/dev/null
    for f in png/*.png; do b=${f#png/}; echo "$f jpeg/${b%.png}.jpg"; done |
        xargs -P 15 -n 2 sh -c 'convert "$0" -quality 90 "$1"'
    for kind in png jpeg; do
        # The pictures only: the batch writes its index.tsv beside them.
        if [ "$kind" = png ]; then files=(png/*.png); else files=(jpeg/*.jpg); fi
        echo "== ${#files[@]} $kind drawings in one call =="
        echo "  read: tarvelon $("$tarvelon" read "${files[@]}" | wc -l)," \
             "ZXingReader $(printf '%s\n' "${files[@]}" | xargs -P 15 -n 134 ZXingReader -format Code39 | grep -c '^Text:' || true)"
        printf '%s\n' "${files[@]}" >"$kind.list"
        hyperfine -N -w 2 -r "$runs" --export-json "$kind-all.json" \
            -n "ZXingReader, 15 processes" "sh -c 'xargs -P 15 -n 134 ZXingReader -format Code39 <$kind.list >/dev/null'" \
            -n "tarvelon read, one call" "sh -c 'xargs -n 100000 $tarvelon read <$kind.list >/dev/null'" \
            >/dev/null
        summary "$kind-all.json" 0
        hyperfine -N -w 1 -r "$runs" --export-json "$kind-one.json" \
            -n "ZXingReader, one core" "taskset -c 0 sh -c 'xargs -n 100000 ZXingReader -format Code39 <$kind.list >/dev/null'" \
            -n "tarvelon read, one core" "taskset -c 0 sh -c 'xargs -n 100000 $tarvelon read <$kind.list >/dev/null'" \
            -n "decode floor, one thread" "sh -c 'xargs -n 100000 $floor <$kind.list'" \
            >/dev/null
        summary "$kind-one.json" 0
        /usr/bin/python3 - "$kind-all.json" "$kind-one.json" <<'PY'
import json, sys
every = json.load(open(sys.argv[1]))["results"]
one = json.load(open(sys.argv[2]))["results"]
cpu = lambda r: r["user"] + r["system"]
# The peer's own ratio is what the machine adds when all its cores run at once: the same
# work on 15 cores costs more processor time than on one even as independent processes.
print(f"  tarvelon all cores, cpu / its one-core run: {cpu(every[1]) / cpu(one[1]):.2f} "
      f"(ZXingReader's 15 processes / its one-core run: {cpu(every[0]) / cpu(one[0]):.2f}); "
      f"one core / decode floor: {one[1]['median'] / one[2]['median']:.2f}")
PY
    done
    ;;
tiff)
    mkdir -p tiff png
    for f in "$samples"/photo-*; do
        b=$(basename "${f%.*}")
        convert "$f" -compress LZW "tiff/$b.tif"
        convert "$f" "png/$b.png"
    done
    echo "== 11 photos, TIFF against PNG, one call =="
    hyperfine -N -w 2 -r "$runs" --export-json tiff.json \
        -n "tarvelon read, PNG" "$tarvelon read $(echo png/*.png)" \
        -n "tarvelon read, TIFF" "$tarvelon read $(echo tiff/*.tif)" >/dev/null || true
    summary tiff.json 0
    ;;
pdf)
    symbols=()
    for i in $(seq 1 20); do
        "$tarvelon" draw --no-print-optimize --scale 4 -o "s$i.bmp" "SCAN-$i-$((i * 7919 % 10000))"
        symbols+=("s$i.bmp")
    done
    /usr/bin/python3 "$here/../cli/make_scan_pdf.py" scan.pdf 20 "${symbols[@]}"
    cat >peer.sh <<'SH'
#!/usr/bin/env bash
set -euo pipefail
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
seq 1 20 | xargs -P 15 -I{} sh -c \
    'pdftoppm -r 300 -gray -f {} -l {} "$0" "$1/p{}" && zbarimg -q --raw "$1"/p{}-*.pgm 2>/dev/null' \
    "$1" "$out"
SH
    chmod +x peer.sh
    echo "== 20 PDF pages at 300 dpi =="
    echo "  read: tarvelon $("$tarvelon" read scan.pdf 2>/dev/null | wc -l), peers $(./peer.sh scan.pdf | wc -l)"
    hyperfine -N -w 1 -r "$runs" --export-json pdf.json \
        -n "pdftoppm + zbarimg, 15 processes" "./peer.sh scan.pdf" \
        -n "tarvelon read" "$tarvelon read scan.pdf" >/dev/null
    summary pdf.json 0
    echo "  peak memory: tarvelon $(peak_kb "$tarvelon" read scan.pdf) KB (with its renderers:" \
         "the largest process), pdftoppm one page $(peak_kb pdftoppm -r 300 -gray -f 1 -l 1 scan.pdf page) KB," \
         "zbarimg one page $(peak_kb zbarimg -q page-*.pgm) KB"
    ;;
memory)
    "$tarvelon" draw --scale 6 -o label.png MEMORY-16
    /usr/bin/python3 "$here/../search/make_page.py" label.png grey16.png 4608 3456 centre grey
    convert grey16.png -type TrueColor bmp3:rgb16.bmp
    for f in grey16.png rgb16.bmp; do
        echo "  $f (15.9 megapixels): tarvelon $(peak_kb "$tarvelon" read "$f") KB," \
             "ZXingReader $(peak_kb ZXingReader -format Code39 "$f") KB"
    done
    /usr/bin/python3 - <<'PY'
from PIL import Image
Image.MAX_IMAGE_PIXELS = None
page = Image.new("L", (18000, 14000), 255)
label = Image.open("label.png").convert("L")
page.paste(label, ((18000 - label.width) // 2, (14000 - label.height) // 2))
page.save("big250.png", compress_level=1)
page.save("big250.jpg", quality=90)
PY
    for f in big250.jpg big250.png; do
        echo "  $f (252 megapixels): tarvelon $(peak_kb "$tarvelon" read "$f") KB," \
             "read: $("$tarvelon" read "$f" 2>&1)"
    done
    ;;
bad)
    mkdir -p many
    "$tarvelon" draw -o one.png BAD-INPUT
    /usr/bin/python3 - <<'PY'
import os, shutil, socket
# Hard links to a few copies (ext4 allows 65,000 links to one file).
for copy in range(4):
    shutil.copy("one.png", f"one-{copy}.png")
for i in range(100000):
    os.link(f"one-{i % 4}.png", f"many/{i:06d}.png")
os.remove("many/050000.png")
os.remove("many/050001.png")
os.mkfifo("many/050001.png")
os.remove("many/050002.png")
socket.socket(socket.AF_UNIX).bind("many/050002.png")
PY
    ls many >names.txt
    echo "== 100,000 files with a FIFO, a socket and a missing name among them =="
    # One call: the 100,000 names (1.1 MB of arguments) and a missing one among them.
    (cd many && /usr/bin/time -o ../time.txt -f "  %e s wall, %U s user, %S s sys, %M KB" \
        "$tarvelon" read 000000.png 050000.png $(cat ../names.txt) 2>../errors.txt >../out.txt ||
        echo "  exit status $?")
    echo "  $(wc -l <out.txt) lines read"; cat time.txt
    echo "  messages:"; sed 's/^/    /' errors.txt
    ;;
esac
done
