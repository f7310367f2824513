#!/usr/bin/env bash
# Installs the module into a fresh prefix, moves the prefix elsewhere (the install must not depend
# on where it was put), builds the plain C host against it once through the CMake package and once
# through pkg-config, and runs both against the demo backend.
#   install_and_run.sh BUILD_DIR SOURCE_DIR BACKEND_EXE FONT_DIR WORK_DIR
set -euo pipefail
build="$1" source="$2" backend_exe="$3" font_dir="$4" work="$5"

source "$(dirname "$0")/c_host_run.sh"

rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/staging" >"$work/install.log" 2>&1 || fail "$(cat "$work/install.log")"
mv "$work/staging" "$work/prefix"
prefix="$work/prefix"

# Nothing installed as text may name the trees it came from.
if grep -rIlF -e "$build" -e "$source" -e "$work/staging" "$prefix"; then
  fail "installed files name the build or source tree"
fi
library="$(find "$prefix" -name 'libkinlo_module.so.*.*.*' ! -name '*.debug')"
[[ -n "$library" ]] || fail "no versioned libkinlo_module.so under the prefix"
if readelf -d "$library" | grep -E 'RPATH|RUNPATH'; then fail "the installed library carries a run path"; fi

# Stripped, its debug information beside it in the file its debug link names, with the same build id.
if readelf -S -W "$library" | grep -E ' \.(debug_[a-z]+|symtab) '; then fail "the installed library is not stripped"; fi
link="$(readelf --string-dump=.gnu_debuglink "$library" | sed -n 's/^ *\[ *0\] *//p')"
[[ "$link" == "$(basename "$library").debug" ]] || fail "the library's debug link names '$link'"
debug_file="$(dirname "$library")/$link"
[[ -f "$debug_file" ]] || fail "no debug file $debug_file"
readelf -S -W "$debug_file" | grep -qE ' \.debug_info ' || fail "$debug_file holds no debug information"
build_id() { readelf -n "$1" | sed -n 's/.*Build ID: //p'; }
[[ -n "$(build_id "$library")" && "$(build_id "$library")" == "$(build_id "$debug_file")" ]] ||
  fail "the debug file is not the library's: build ids '$(build_id "$library")' and '$(build_id "$debug_file")'"
echo "installed: $(du -h "$library" | cut -f1) library, $(du -h "$debug_file" | cut -f1) debug file beside it"

# Through the CMake package.
cmake -S "$source/examples/c_host" -B "$work/c_host_cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_FLAGS="-Wall -Wextra -Wpedantic -Werror" >"$work/c_host_cmake.log" 2>&1 ||
  fail "the example does not configure against the package: $(cat "$work/c_host_cmake.log")"
cmake --build "$work/c_host_cmake" >>"$work/c_host_cmake.log" 2>&1 ||
  fail "the example does not build against the package: $(cat "$work/c_host_cmake.log")"

# Through pkg-config, with nothing but a C compiler.
export PKG_CONFIG_PATH="$(dirname "$(find "$prefix" -name kinlo-module.pc)")"
libdir="$(pkg-config --variable=libdir kinlo-module)"
# shellcheck disable=SC2046
cc -std=c11 -Wall -Wextra -Wpedantic -Werror -o "$work/c_host_pkgconfig" "$source/examples/c_host/main.c" \
  $(pkg-config --cflags --libs kinlo-module) -Wl,-rpath,"$libdir"

start_demo_backend "$backend_exe" "$work" --record "$work/requests.jsonl"

for host in "$work/c_host_cmake/c_host" "$work/c_host_pkgconfig"; do
  name="$(basename "$host")"
  "$host" --backend "$url" --font-dir "$font_dir" --cache-dir "$work/cache_$name" --seconds 3 \
    >"$work/$name.out" 2>"$work/$name.err" || fail "$name exited with $?: $(cat "$work/$name.err")"
  grep -qxF "$fresh_usage" "$work/$name.out" || fail "$name printed no usage JSON: $(cat "$work/$name.out")"
  echo "$name: $(cat "$work/$name.out")"
done
