#!/usr/bin/env bash
# Pictures of the browser's own pages for looking at by eye: every page (new tab, its first-run
# welcome, settings, bookmarks, history, Qur'an, parent report, about, the blocked page and the
# failed-load page) in English and Bangla, light and dark, at 1280x820 and at 600 pixels wide.
# Each page runs in the real program with a data folder of its own, on a private X server.
#
#   tools/page-shots.sh PROGRAM OUTDIR        (needs Xvfb, xdotool and ImageMagick)
#
# Writes OUTDIR/<page>-<language>-<theme>-<width>.png. Slow on purpose: a picture is taken
# once two pictures of the window 4 s apart are the same.
set -u
if [ "${1:-}" = --inside ]; then
  shift
  B=$1; OUT=$2; L=$3; T=$4
  now=$(($(date +%s) * 1000))
  # Takes the window's picture once it has stopped changing (a minute at most).
  steady() {
    local prev="" cur
    sleep 4
    for _ in $(seq 1 15); do
      sleep 4
      import -window "$1" "$2.tmp.png" 2>/dev/null
      cur=$(convert "$2.tmp.png" rgba:- | md5sum)
      [ "$cur" = "$prev" ] && break
      prev=$cur
    done
    mv "$2.tmp.png" "$2"
  }
  shoot() {  # name address editionChosen
    local D pid win="" area=0 a
    D=$(mktemp -d)
    mkdir -p "$D/Mirevo"
    printf '{"language":"%s","theme":"%s","editionChosen":%s,"customBlock":["blocked.example"]}' "$L" "$T" "$3" \
      > "$D/Mirevo/settings.json"
    printf '[{"url":"https://www.example.org/quran-class","title":"Quran class timetable — Mondays after Maghrib","at":%s},%s]' \
      "$now" "{\"url\":\"https://news.example.com/a/long/path\",\"title\":\"A very long news headline that goes on and on to see whether the row clips it cleanly at narrow widths\",\"at\":$((now - 3600000))}" \
      > "$D/Mirevo/history.json"
    printf '[{"url":"https://www.example.org/","title":"Example school","at":%s,"folder":"School"}]' "$now" > "$D/Mirevo/bookmarks.json"
    XDG_DATA_HOME=$D "$B" "$2" > /dev/null 2>&1 &
    pid=$!
    sleep 12
    for w in $(xdotool search --class org.mirevo.Mirevo 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$w")"
      a=$((WIDTH * HEIGHT))
      if [ "$a" -gt "$area" ]; then win=$w; area=$a; fi
    done
    if [ -n "$win" ]; then
      # The pointer away from the page, so that no hover or tooltip is pictured.
      xdotool windowmove "$win" 0 0
      xdotool mousemove 1590 990
      steady "$win" "$OUT/$1-$L-$T-1280.png"
      # With no window manager a new size is taken up only when the next one is asked for.
      xdotool windowsize "$win" 600 820
      sleep 1
      xdotool windowsize "$win" 600 821
      steady "$win" "$OUT/$1-$L-$T-600.png"
    else
      echo "page-shots: no window for $1 ($L, $T)" >&2
    fi
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    rm -rf "$D"
  }
  shoot welcome mirevo://localhost/pages/newtab.html false
  shoot newtab mirevo://localhost/pages/newtab.html true
  shoot settings mirevo://localhost/pages/settings.html true
  shoot bookmarks 'mirevo://localhost/pages/library.html#bookmarks' true
  shoot history 'mirevo://localhost/pages/library.html#history' true
  shoot quran mirevo://localhost/pages/quran.html true
  shoot report mirevo://localhost/pages/report.html true
  shoot about mirevo://localhost/pages/about.html true
  shoot blocked http://blocked.example/ true
  shoot failed https://no-such-host.invalid/ true
  exit 0
fi
if [ $# -ne 2 ]; then
  echo "usage: $0 PROGRAM OUTDIR" >&2
  exit 2
fi
program=$(realpath "$1")
mkdir -p "$2"
out=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
for language in en bn; do
  for theme in light dark; do
    "$here/with-xvfb" "$here/page-shots.sh" --inside "$program" "$out" "$language" "$theme"
  done
done
