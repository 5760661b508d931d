#!/usr/bin/env bash
# The bundle against the LV2 schemas of the system (sord_validate), and as the
# standard's command-line tools list it.
#   check_bundle.sh BUNDLE_DIR
set -euo pipefail
bundle=$1
for tool in sord_validate lv2info lv2ls; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)"; exit 1; }
done

# The schemas and every specification bundle's Turtle.
schemas=()
for dir in /usr/lib/lv2/*.lv2; do
  if [ "$(basename "$dir")" = schemas.lv2 ] || grep -q "lv2:Specification" "$dir/manifest.ttl" 2>/dev/null; then
    schemas+=("$dir"/*.ttl)
  fi
done
report=$(sord_validate "${schemas[@]}" "$bundle"/*.ttl 2>&1)
if ! grep -q "^Found 0 errors" <<<"$report"; then
  echo "$report"
  echo "FAIL: sord_validate reports errors"
  exit 1
fi

# Only this bundle on the search path.
export LV2_PATH=$(dirname "$bundle")
lv2ls | grep -qx "urn:kor:kor041" || { echo "FAIL: lv2ls does not list the plug-in"; lv2ls; exit 1; }
info=$(lv2info urn:kor:kor041)
# One line per port with its types.
port_types=$(awk '
  /^\tPort [0-9]+:/ { if (n) print kinds; kinds = ""; n = 1; typed = 0; next }
  /^\t\tType:/ { kinds = $2; typed = 1; next }
  typed && /^\t\t +http/ { kinds = kinds " " $1; next }
  { typed = 0 }
  END { if (n) print kinds }' <<<"$info")
controls=$(grep "lv2core#InputPort" <<<"$port_types" | grep -c "lv2core#ControlPort" || true)
atoms=$(grep "lv2core#InputPort" <<<"$port_types" | grep -c "atom#AtomPort" || true)
audio=$(grep "lv2core#OutputPort" <<<"$port_types" | grep -c "lv2core#AudioPort" || true)
notify=$(grep "lv2core#OutputPort" <<<"$port_types" | grep -c "atom#AtomPort" || true)
echo "control inputs: $controls, atom inputs: $atoms, audio outputs: $audio, atom outputs: $notify"
[ "$controls" = 30 ] && [ "$atoms" = 1 ] && [ "$audio" = 2 ] && [ "$notify" = 1 ] ||
  { echo "$info"; echo "FAIL: port counts"; exit 1; }
grep -q "Required Features: *http://lv2plug.in/ns/ext/urid#map$" <<<"$info" || { echo "FAIL: required features"; exit 1; }
presets=$(sed -n '/^\tPresets:/,/^$/p' <<<"$info" | grep -c $'^\t  ' || true)
[ "$presets" = 38 ] || { echo "FAIL: $presets presets listed"; exit 1; }

# The class and the maintainer as a host shows them, with the standard's own
# bundles (which name the classes) on the path as in any installation.
info=$(LV2_PATH="$(dirname "$bundle"):/usr/lib/lv2" lv2info urn:kor:kor041)
grep -q $'^\tClass: *Instrument Plugin$' <<<"$info" || { grep Class <<<"$info"; echo "FAIL: class"; exit 1; }
grep -q $'^\tAuthor: *kor$' <<<"$info" || { echo "FAIL: maintainer"; exit 1; }
# Names, the program name's port, is not for automation; the notification
# output comes last, after the ports that were there before it.
sed -n '/Symbol: *names$/,/^$/p' <<<"$info" | grep -q "port-props#notAutomatic" ||
  { echo "FAIL: names is automatable"; exit 1; }
sed -n $'/^\tPort 33:/,/^$/p' <<<"$info" | grep -q "Symbol: *notify$" || { echo "FAIL: port 33 is not notify"; exit 1; }
sed -n $'/^\tPort 32:/,/^$/p' <<<"$info" | grep -q "Symbol: *free_wheeling$" || { echo "FAIL: port 32 moved"; exit 1; }
echo "bundle valid"
