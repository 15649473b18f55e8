# make run   - build and run zolhost on the embedded default data with the example tour
# make test  - build and run every test
# make shell - build and start zolhost for steps typed at the terminal
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)

.PHONY: setup build run shell test test-sanitize fuzz-smoke clean

setup:
	@tools/setup.sh

build: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/tools/zolhost/zolhost --script examples/tour.zol

shell: build
	@$(BUILD)/tools/zolhost/zolhost

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: setup
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZOL_SANITIZE=ON -DZOL_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# The pattern engine's fuzz target, built with clang, ASan and UBSan, run for a bounded
# time over the seed corpus (new inputs go to the build folder).
fuzz-smoke: setup
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOL_SANITIZE=ON \
	  -DZOL_FUZZ=ON -DZOL_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target zrx_fuzz
	@mkdir -p $(FUZZ_BUILD)/corpus/zrx
	@UBSAN_OPTIONS=print_stacktrace=1 $(FUZZ_BUILD)/fuzz/zrx_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4096 \
	  -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 $(FUZZ_BUILD)/corpus/zrx fuzz/corpus/zrx

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
