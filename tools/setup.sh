#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the benchmarks need when
# they are missing, then checks that every program of tools/programs.list can be started.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

# What the build uses, one package a line: compilers and build tools, the test, benchmark,
# JSON libraries (a general one and a fast stream reader) and SQLite, the reference engines,
# clang with its fuzzer runtime, lld, which lays out zolhost's and the module's code, and
# valgrind, whose header tells the simulated host that it runs under valgrind.
packages=(
  cmake
  ninja-build
  g++
  make
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  libre2-dev
  libpcre2-dev
  nlohmann-json3-dev
  rapidjson-dev
  libsqlite3-dev
  clang
  libclang-rt-14-dev
  lld
  valgrind
)
# What the tests, the end-to-end scripts and the benchmarks start.
programs=()
while read -r program package _; do
  [[ -z "${program}" || "${program}" == \#* ]] && continue
  programs+=("${program}")
  packages+=("${package}")
done < "${here}/programs.list"

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
for program in "${programs[@]}"; do
  command -v "${program}" >/dev/null || { echo "setup: ${program} (tools/programs.list) cannot be found" >&2; exit 1; }
done
