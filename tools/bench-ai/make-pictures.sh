#!/usr/bin/env bash
# Remakes the benchmark pictures from scikit-image's sample data (Debian package
# python3-skimage 0.19.3; each source's licence is in README.md) with ImageMagick and cwebp.
# The pictures are committed; this script only documents how they were made.
#   apt-get download python3-skimage && dpkg -x python3-skimage_*.deb x
#   tools/bench-ai/make-pictures.sh x/usr/lib/python3/dist-packages/skimage/data
set -euo pipefail
src=${1:?skimage data folder}
out=$(dirname "$0")/pictures
mkdir -p "$out"
cd "$out"
c() { convert "$@"; }
# People.
c "$src/astronaut.png" -quality 85 people-astronaut.jpg
c "$src/astronaut.png" -resize 1024x1024 -quality 80 people-astronaut-large.jpg
c "$src/astronaut.png" -resize 360x360 -background '#3b4a5c' -gravity center -extent 1200x400 -quality 82 people-astronaut-wide.jpg
c "$src/astronaut.png" -resize 120x120 -quality 85 people-astronaut-thumb.jpg
c "$src/astronaut.png" -crop 170x190+150+20 +repage -quality 85 people-astronaut-face.jpg
c "$src/astronaut.png" -flop -resize 480x480 png:- | cwebp -quiet -q 80 -o people-astronaut-mirror.webp -- -
c "$src/camera.png" -quality 85 people-camera.jpg
c "$src/camera.png" -resize 256x256 people-camera-small.png
# No people.
c "$src/chelsea.png" -quality 85 chelsea.jpg
c "$src/coffee.png" -quality 85 coffee.jpg
c "$src/rocket.jpg" -quality 85 rocket.jpg
c "$src/hubble_deep_field.jpg" -quality 80 hubble.jpg
c "$src/horse.png" horse.png
c "$src/clock_motion.png" -quality 85 clock.jpg
c "$src/text.png" text.png
c "$src/retina.jpg" -resize 700x700 -quality 82 retina.jpg
c "$src/grass.png" png:- | cwebp -quiet -q 75 -o grass.webp -- -
c "$src/gravel.png" -quality 80 gravel.jpg
c "$src/brick.png" brick.png
c \( "$src/rocket.jpg" -resize x400 \) \( "$src/coffee.png" -resize x400 \) \( "$src/chelsea.png" -resize x400 \) +append -crop 1800x400+0+0 +repage -quality 80 panorama.jpg
c -size 400x19 gradient:'#2a6f97-#61a5c2' banner.png
# Inputs that must be refused or judged without harm.
c "$src/coffee.png" -colorspace CMYK -quality 85 odd-cmyk.jpg
c \( "$src/chelsea.png" -resize 240x160! \) \( "$src/coffee.png" -resize 240x160! \) \( "$src/rocket.jpg" -resize 240x160! \) -set delay 20 -loop 0 odd-animated.gif
printf '<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200"><circle cx="100" cy="100" r="80" fill="#2a6f97"/></svg>\n' > odd-vector.svg
head -c 30000 people-astronaut.jpg > bad-truncated.jpg
# Deterministic garbage: the SHA-256 chain of a seed.
: > bad-corrupt.jpg
seed=mirevo; for i in $(seq 1 128); do seed=$(printf %s "$seed" | sha256sum | cut -c1-64); printf %s "$seed" | xxd -r -p >> bad-corrupt.jpg; done
: > bad-empty.jpg
printf '<!doctype html><title>Not found</title><p>This server answers pages, not pictures.</p>\n' > bad-notpicture.jpg
# A PNG header that claims 30000 x 30000 pixels and holds nothing more.
printf '\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x75\x30\x00\x00\x75\x30\x08\x06\x00\x00\x00\x00\x00\x00\x00' > bad-bomb.png
