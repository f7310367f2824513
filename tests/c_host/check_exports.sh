#!/usr/bin/env bash
# The shared library's dynamic symbol table holds exactly the functions its header declares, and
# its soname carries the header's major version.
#   check_exports.sh LIBRARY HEADER
set -euo pipefail
library="$1" header="$2"

declared="$(grep -oE '^KINLO_MODULE_API [^(]*\b(kinlo_module_[a-z_]+)\(' "$header" |
  grep -oE 'kinlo_module_[a-z_]+' | sort -u)"
defined="$(nm -D --defined-only "$library" | awk '{print $3}' | sed 's/@.*//' | sort -u)"
[[ -n "$declared" ]] || { echo "FAIL: no functions found in $header" >&2; exit 1; }
if [[ "$declared" != "$defined" ]]; then
  echo "FAIL: exported symbols differ from the header's functions" >&2
  diff <(echo "$declared") <(echo "$defined") >&2 || true
  exit 1
fi
major="$(sed -n 's/^#define KINLO_MODULE_VERSION_MAJOR \([0-9]*\)$/\1/p' "$header")"
soname="$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')"
[[ "$soname" == "libkinlo_module.so.$major" ]] || { echo "FAIL: soname is '$soname'" >&2; exit 1; }
echo "exports: $(echo "$declared" | tr '\n' ' ')"
