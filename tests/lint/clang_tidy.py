#!/usr/bin/env python3
"""Runs clang-tidy over the core: the sources of the packages below that are built without Qt
(everything outside ui/ and tests/ folders), with the checks of the root .clang-tidy. Any finding
fails the run.

The build's compile_commands.json is GCC's; the flags clang rejects are dropped into a copy of
its own, so the run sees the same defines and include paths as the build.
"""
import argparse
import concurrent.futures
import json
import os
import re
import shlex
import shutil
import subprocess
import sys

CORE_PACKAGES = ("kinlo_runtime", "kinlo_api", "assessments_repository", "prescriptions_repository",
                 "kinlo_components")
DIAGNOSTIC = re.compile(r"^/.*:\d+:\d+: (warning|error):")
# GCC-only flags of our build that clang stops at.
GCC_ONLY_FLAGS = {"-fno-gnu-unique"}


def is_core(path, source_dir):
    rel = os.path.relpath(path, source_dir)
    parts = rel.split(os.sep)
    if len(parts) < 3 or parts[0] != "packages" or parts[1] not in CORE_PACKAGES:
        return False
    return parts[2] == "src" and "ui" not in parts and "tests" not in parts


def clang_command(entry):
    if "arguments" in entry:
        args = list(entry["arguments"])
    else:
        args = shlex.split(entry["command"])
    return [a for a in args if a not in GCC_ONLY_FLAGS]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--clang-tidy", default=None)
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("files", nargs="*", help="only these files (paths of core sources)")
    args = parser.parse_args()

    tidy = args.clang_tidy or shutil.which("clang-tidy-14") or shutil.which("clang-tidy")
    if not tidy:
        print("clang-tidy not found", file=sys.stderr)
        return 2
    source_dir = os.path.realpath(args.source_dir)
    with open(os.path.join(args.build_dir, "compile_commands.json")) as f:
        database = json.load(f)

    wanted = {os.path.realpath(p) for p in args.files}
    entries = []
    seen = set()
    for entry in database:
        path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        if not is_core(path, source_dir) or path in seen:
            continue
        if wanted and path not in wanted:
            continue
        seen.add(path)
        entries.append({"directory": entry["directory"], "file": path,
                        "arguments": clang_command(entry)})
    if not entries:
        print("no core sources in the compilation database", file=sys.stderr)
        return 2

    lint_dir = os.path.join(args.build_dir, "clang_tidy")
    os.makedirs(lint_dir, exist_ok=True)
    with open(os.path.join(lint_dir, "compile_commands.json"), "w") as f:
        json.dump(entries, f, indent=1)

    # Headers are checked through the sources that include them; only the core's own.
    header_filter = "^" + re.escape(source_dir) + "/packages/(" + "|".join(CORE_PACKAGES) + ")/src/"

    def run(entry):
        proc = subprocess.run(
            # GCC's own -W options (-Wno-maybe-uninitialized) are left to GCC.
            [tidy, "-p", lint_dir, "--quiet", "--header-filter=" + header_filter,
             "--extra-arg=-Wno-unknown-warning-option", entry["file"]],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return entry["file"], proc.returncode, proc.stdout

    findings = {}
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for path, code, output in pool.map(run, entries):
            # A header's finding shows once for every source that includes it: keep one.
            block = []
            for line in output.splitlines():
                if DIAGNOSTIC.match(line):
                    block = [line]
                    findings.setdefault(line, block)
                elif block and not re.match(r"^\d+ (warning|error)s? (generated|treated)", line) \
                        and not line.startswith(("Suppressed ", "Use -header-filter", "Found compiler")):
                    block.append(line)
            if code != 0:
                failed.append(path)
                if not any(DIAGNOSTIC.match(line) for line in output.splitlines()):
                    # Failed with nothing of its own to show (a crash, a rejected flag): show it all.
                    key = f"{path}: clang-tidy exited with {code}"
                    findings.setdefault(key, [key, output.rstrip()])

    for first in sorted(findings):
        print("\n".join(findings[first]))
    checks = {}
    for first in findings:
        match = re.search(r"\[([\w.,-]+)\]$", first)
        name = match.group(1).split(",")[0] if match else "?"
        checks[name] = checks.get(name, 0) + 1
    if findings or failed:
        summary = ", ".join(f"{name} {count}" for name, count in sorted(checks.items()))
        print(f"\nclang-tidy: {len(findings)} findings in {len(failed)} of {len(entries)} sources"
              + (f" ({summary})" if summary else ""), file=sys.stderr)
        return 1
    print(f"clang-tidy: {len(entries)} core sources, no findings")
    return 0


if __name__ == "__main__":
    sys.exit(main())
