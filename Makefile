# make run   - build zolhost and the module, and run the example tour on the embedded default data
# make test  - build everything and run every test
# make shell - build zolhost and the module, and start zolhost for steps typed at the terminal
#              (DATA=folder: on that data folder)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
# Warnings stop the build of `make build`, `make test` and so of CI; WERROR=OFF lets a
# newer compiler's new warning pass.
WERROR ?= ON
JOBS ?= $(shell nproc)
# Line tables only: backtraces and sanitizer reports still name file and line, while the
# objects are a ninth of full debug information's size and build a third faster.
# DEBUG_INFO=-g gives a debugger the variables too.
DEBUG_INFO ?= -g1

.PHONY: setup configure build runner run shell test test-sanitize fuzz-smoke bench-memory bench-folder bench-scale bench-zrx clean

setup:
	@tools/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOL_WERROR=$(WERROR) \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 $(DEBUG_INFO) -DNDEBUG" >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# What running zolhost needs, and no more: the runner and the module (the tests and the
# benchmarks are most of a full build).
runner: configure
	@cmake --build $(BUILD) -j $(JOBS) --target zolhost zolzu2

run: runner
	@$(BUILD)/tools/zolhost/zolhost --script examples/tour.zol

shell: runner
	@$(BUILD)/tools/zolhost/zolhost $(if $(DATA),--data "$(DATA)")

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The sanitizer suite and the fuzz targets build alike (clang, ASan and UBSan, the module and
# the host with the fuzzer's coverage), so that one folder can serve both: .ci/run gives
# them the same one, and the fuzz targets then compile only their own files.
configure-sanitize = cmake -S . -B $(1) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DZOL_SANITIZE=ON -DZOL_FUZZ=ON -DZOL_BENCH=OFF -DCMAKE_CXX_FLAGS_DEBUG="$(DEBUG_INFO)" >/dev/null

test-sanitize: setup
	@$(call configure-sanitize,$(ASAN_BUILD))
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# Every fuzz target (the pattern engine, and it against RE2, registry files, command text,
# scripts, scripts whose calls are made, data folders, FOLDER entries, the value editor's
# texts, member descriptions),
# built with clang, ASan and UBSan, each run for its share of FUZZ_SECONDS over its seed
# corpus in fuzz/corpus/<name> (new inputs go to the build folder).  Inputs are at most
# 4 KB, but a description's, which must be long enough to nest past the depth limit, and
# a pattern's, which may be a word list of thousands of words.
FUZZ_TARGETS = zrx zrx_re2 registry_file command script call data_folder folder_entry value_text table_description
fuzz-smoke: setup
	@$(call configure-sanitize,$(FUZZ_BUILD))
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addsuffix _fuzz,$(FUZZ_TARGETS))
	@share=$$(( $(FUZZ_SECONDS) / $(words $(FUZZ_TARGETS)) )); [ $$share -ge 1 ] || share=1; \
	for t in $(FUZZ_TARGETS); do \
	  echo "fuzz-smoke: $${t} for $${share} s"; mkdir -p $(FUZZ_BUILD)/corpus/$$t; \
	  case $$t in table_description) len=262144;; zrx) len=65536;; *) len=4096;; esac; \
	  UBSAN_OPTIONS=print_stacktrace=1 $(FUZZ_BUILD)/fuzz/$${t}_fuzz -max_total_time=$$share -max_len=$$len \
	    -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 $(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t || exit 1; \
	done

# Peak memory of zolhost with a 300 MB member and a 50 MB catalog against an empty data
# folder, and of a SOURCE run in a 25 MB catalog against one in a catalog of that entry
# alone (not part of the tests: it writes some 450 MB to a temporary folder); then of
# sessions that open and close a window 1,000 times against 100 times.
bench-memory: runner
	@python3 bench/memory_peak.py $(BUILD)/tools/zolhost/zolhost $(BUILD)/libzolzu2.so
	@python3 bench/session_memory.py $(BUILD)/tools/zolhost/zolhost $(BUILD)/libzolzu2.so

# zolhost opening an Explorer on a folder of 100,000 files against `ls -l` on it, whole
# process against whole process: wall time and peak memory (makes the folder once).
bench-folder: runner
	@python3 bench/folder_vs_ls.py $(BUILD)/tools/zolhost/zolhost $(BUILD)/libzolzu2.so

# The scale rows: zolhost against the tool a user would run instead on the same work, at
# two or three sizes, alternated (bench/whole_process.py); each bench/scale_*.py is a row
# family.  Not part of the tests.  Each run makes its data folders in a folder of its own
# and removes them; BENCH_DATA=folder keeps them there for the next run that names it.
bench-scale: runner
	@for s in bench/scale_*.py; do ZOL_BENCH_DATA="$(BENCH_DATA)" python3 $$s $(BUILD)/tools/zolhost/zolhost \
	  $(BUILD)/libzolzu2.so || exit 1; done

# The pattern engine against RE2 and PCRE2 with its JIT: whole names, compiles and nested
# groups, then every match of 22 everyday patterns over a generated 10 MB log and of 7 that
# take many states (word lists, a gap, (a|b)* a and ten more, string literals), each row's
# engines alternated; then the compile time and memory of 10,000 handles.  Not part of the
# tests.
bench-zrx: configure
	@cmake --build $(BUILD) -j $(JOBS) --target zrx_bench zrx_text_bench
	@$(BUILD)/bench/zrx_bench
	@$(BUILD)/bench/zrx_text_bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
