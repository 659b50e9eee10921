# The two commands of the README: `make run` and `make test`.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps build run test test-unit test-sanitize fuzz-smoke clean

deps:
	./scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./scripts/run-samples.sh $(BUILD)

test: test-unit test-sanitize fuzz-smoke

test-unit: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure --timeout 300

# Every test again, built with clang under AddressSanitizer and UBSan, together
# with the fuzz targets, which a short run then exercises.
test-sanitize: deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(SANITIZE_BUILD) $(CMAKE_FLAGS) \
	  -DENGINE_SANITIZE=ON -DENGINE_FUZZ=ON -DENGINE_BENCH=OFF
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SANITIZE_BUILD) -j $(JOBS) --output-on-failure --timeout 600 -LE fuzz

fuzz-smoke: test-sanitize
	ctest --test-dir $(SANITIZE_BUILD) -j $(JOBS) --output-on-failure -L fuzz

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
