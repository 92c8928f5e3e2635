#!/usr/bin/env bash
# Lower layers never see higher layers' headers: core includes nothing of host, platform
# or app; host includes only the platform interface; no engine or toolkit header appears
# outside src/platform.
set -u
src=${1:-$(dirname "$0")/../src}
fail=0
report() { echo "layering: $1"; fail=1; }
engine='#include *[<"](gtk/|gdk/|glib|gio/|webkit|webkit2/|jsc/|JavaScriptCore|libsoup|gst/)'
while IFS= read -r hit; do report "engine header outside src/platform: $hit"; done < <(grep -rnE "$engine" "$src/core" "$src/host" 2>/dev/null)
while IFS= read -r hit; do report "core includes a higher layer: $hit"; done < <(grep -rnE '#include *"(host|platform|app)/' "$src/core" 2>/dev/null)
while IFS= read -r hit; do report "host includes more than the platform interface: $hit"; done < <(grep -rnE '#include *"(app/|platform/(webkitgtk|fake|urlparse)/)' "$src/host" 2>/dev/null)
[ $fail -eq 0 ] && echo "layering: ok"
exit $fail
