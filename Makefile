# The two commands of the README: `make run` and `make test`; `make` alone lists
# the targets.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
SANITIZE_FLAGS = -DENGINE_SANITIZE=ON -DENGINE_FUZZ=ON -DENGINE_BENCH=OFF

.DEFAULT_GOAL := help
.PHONY: help deps configure build run test test-unit build-sanitize test-sanitize fuzz-smoke clean

help:
	@echo "make run         build Mipforge and the updater, then convert the bundled samples"
	@echo "make test        build everything, then run the tests, again under ASan/UBSan, and a"
	@echo "                 short fuzz run; the last line sums up the three stages"
	@echo "make test-unit | test-sanitize | fuzz-smoke"
	@echo "                 one stage of make test"
	@echo "make build       build everything (tests and benchmarks too) in $(BUILD)/"
	@echo "make deps        install the missing Debian packages"
	@echo "make clean       remove $(BUILD)/ and $(SANITIZE_BUILD)/"

deps:
	./scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the programs (and the libraries they link), not every test and benchmark.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target Mipforge updater
	./scripts/run-samples.sh $(BUILD)

# Every stage runs, even after one has failed; the summary line says how each went
# and the status is a failure when any stage failed.
test:
	@rm -f $(BUILD)/test-unit.log $(SANITIZE_BUILD)/test-sanitize.log $(SANITIZE_BUILD)/fuzz-smoke.log
	@status=0; \
	$(MAKE) --no-print-directory test-unit || status=1; \
	$(MAKE) --no-print-directory test-sanitize || status=1; \
	$(MAKE) --no-print-directory fuzz-smoke || status=1; \
	./scripts/test-summary.sh "tests=$(BUILD)/test-unit.log" \
	  "sanitizer tests=$(SANITIZE_BUILD)/test-sanitize.log" "fuzz smoke=$(SANITIZE_BUILD)/fuzz-smoke.log"; \
	exit $$status

# A test that fails is run once more before it counts as failed; the summary line
# names every test that passed only then, so a flaky test never goes unseen.
RETRY = --repeat until-pass:2

test-unit: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure --timeout 300 $(RETRY) --output-log $(BUILD)/test-unit.log

# Everything again, built with clang under AddressSanitizer and UBSan, together
# with the fuzz targets, which a short run then exercises.
build-sanitize: deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(SANITIZE_BUILD) $(CMAKE_FLAGS) $(SANITIZE_FLAGS)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)

test-sanitize: build-sanitize
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SANITIZE_BUILD) -j $(JOBS) --output-on-failure --timeout 600 $(RETRY) -LE fuzz \
	  --output-log $(SANITIZE_BUILD)/test-sanitize.log

fuzz-smoke: build-sanitize
	ctest --test-dir $(SANITIZE_BUILD) -j $(JOBS) --output-on-failure -L fuzz \
	  --output-log $(SANITIZE_BUILD)/fuzz-smoke.log

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
