#!/usr/bin/env bash
# Lints every QML file of the tree with Qt's qmllint; the categories and levels are in the root
# .qmllint.ini, and any warning fails the run.
# usage: qmllint.sh QMLLINT SOURCE_DIR WORK_DIR MODULE_DIR... [-- QMLLINT_OPTIONS...]
# Each MODULE_DIR is a QML module of the build (its qmldir, qmltypes and QML files): the lint
# imports them from WORK_DIR, so it knows our C++ types, with qt64_builtins.qmltypes beside them.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
qmllint="$1" source_dir="$2" work_dir="$(realpath -m "$3")"
shift 3
modules=()
while [[ $# -gt 0 && "$1" != "--" ]]; do
  modules+=("$1")
  shift
done
[[ $# -gt 0 ]] && shift

# Timer, Connections and the value types come from QtQml's type files, which Debian ships apart.
qt_qml_dir="$("$(dirname "$qmllint")/qtpaths6" --query QT_INSTALL_QML 2>/dev/null || true)"
if [[ -n "$qt_qml_dir" && ! -f "$qt_qml_dir/QtQml/qmldir" && " $* " != *" -I "* ]]; then
  echo "qmllint: $qt_qml_dir/QtQml/qmldir is missing: install qml6-module-qtqml and" \
    "qml6-module-qtqml-models (scripts/setup does)" >&2
  exit 1
fi

rm -rf "$work_dir/imports"
for module_dir in "${modules[@]}"; do
  module_dir="$(realpath -m "$module_dir")"
  if ! ls "$module_dir"/*.qmltypes >/dev/null 2>&1; then
    echo "qmllint: no qmltypes in $module_dir: build the QML modules first" >&2
    exit 1
  fi
  uri="$(sed -n 's/^module //p' "$module_dir/qmldir")"
  target="$work_dir/imports/${uri//.//}"
  mkdir -p "$target"
  ln -s "$module_dir"/*.qml "$module_dir"/*.qmltypes "$target/"
  ln -s "$here/qt64_builtins.qmltypes" "$target/"
  sed 's/^typeinfo .*/&\ntypeinfo qt64_builtins.qmltypes/' "$module_dir/qmldir" >"$target/qmldir"
done

cd "$source_dir"
mapfile -t files < <(find . \( -path ./build -o -path './build-*' -o -path ./.git \) -prune -o \
  -name '*.qml' -print | sed 's|^\./||' | sort)
if [[ ${#files[@]} -eq 0 ]]; then
  echo "qmllint: no QML files under $source_dir" >&2
  exit 1
fi
# qmllint reads .qmllint.ini from the folders of the files it checks and their parents.
output="$("$qmllint" -I "$work_dir/imports" "$@" "${files[@]}" 2>&1)" && status=0 || status=$?
if [[ $status -ne 0 || "$output" == *"Warning: "* ]]; then
  printf '%s\n' "$output"
  echo "qmllint: $(grep -c '^Warning: ' <<<"$output" || true) warnings in ${#files[@]} QML files" >&2
  exit 1
fi
echo "qmllint: ${#files[@]} QML files, no warnings"
