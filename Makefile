# The two set-up commands of the README, and the benchmarks.
#   make run    installs what is missing, builds gx-app and runs samples/hello headless,
#               writing build/screenshot.png
#   make test   installs what is missing, builds the test configuration (AddressSanitizer and
#               UndefinedBehaviorSanitizer) with the benchmarks and runs every test with ctest,
#               and every benchmark once in its small form (label bench, bench/Smoke.h)
#   make clang-check
#               compiles the sources of the library, the shell and the fuzz targets of the
#               test build with clang, syntax only, so that what only clang refuses (the fuzz
#               build's compiler) fails here too; CI runs it after make test
#   make bench  builds the benchmarks in Release and runs them, each to its end (gx_bench runs
#               every source's in a process of its own, then the comparisons)
#   make tsan   builds the library and every test that starts a thread of the engine (those
#               listed with gx_threaded_test in tests/CMakeLists.txt) with ThreadSanitizer and
#               runs them
#   make fuzz   builds every fuzz target with clang, libFuzzer and the sanitizers and runs each
#               for FUZZ_SECONDS, or for FUZZ_CPU_SECONDS of CPU time when that is set (FUZZ_JOBS at
#               once; FUZZ_TARGETS picks some by name)
# WERROR=ON makes warnings fail the build (CI does so); it reconfigures an existing build.
# TEST_JOBS: how many test entries ctest runs at once (JOBS by default). The tests wait on their
# peers, sockets and frames for much of their time, so CI runs twice as many as it has cores.
JOBS ?= $(shell nproc)
TEST_JOBS ?= $(JOBS)
GAME ?= samples/hello
FRAMES ?= 90
SCREENSHOT ?= build/screenshot.png

FUZZ_SECONDS ?= 60
FUZZ_CPU_SECONDS ?=
FUZZ_JOBS ?= 1
FUZZ_TARGETS ?=

.PHONY: all deps run test tsan clang-check bench fuzz format clean

all: run

deps:
	@bash tools/install-deps.sh

build/release/build.ninja: | deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DGX_BUILD_TESTS=OFF -DGX_BUILD_BENCH=OFF

run: deps build/release/build.ninja
	cmake --build build/release --target gx-app -j $(JOBS)
	./build/release/gx-app $(GAME) --frames $(FRAMES) --screenshot $(SCREENSHOT)

build/test/build.ninja: | deps
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGX_SANITIZE=ON -DGX_BUILD_BENCH=ON

test: deps build/test/build.ninja
	$(if $(WERROR),cmake -S . -B build/test -DGX_WERROR=$(WERROR))
	cmake --build build/test -j $(JOBS)
	cd build/test && ctest --output-on-failure -j $(TEST_JOBS)

build/tsan/build.ninja: | deps
	cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGX_TSAN=ON -DGX_BUILD_BENCH=OFF

tsan: deps build/tsan/build.ninja
	$(if $(WERROR),cmake -S . -B build/tsan -DGX_WERROR=$(WERROR))
	cmake --build build/tsan -j $(JOBS)
	cd build/tsan && ctest --output-on-failure -j $(TEST_JOBS)

# The check reads the test build's compile commands; building gx-app first makes the
# generated binding sources it compiles (nothing to do after make test).
clang-check: deps build/test/build.ninja
	cmake --build build/test --target gx-app -j $(JOBS)
	python3 tools/clang-syntax-check.py build/test --jobs $(JOBS)

build/bench/build.ninja: | deps
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DGX_BUILD_TESTS=OFF

bench: deps build/bench/build.ninja
	@bash tools/install-deps.sh --bench
	cmake --build build/bench -j $(JOBS)
	./build/bench/bench/gx_bench

fuzz:
	@bash tools/install-deps.sh --fuzz
	cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
	  -DCMAKE_CXX_COMPILER=clang++-14 -DGX_SANITIZE=ON -DGX_FUZZ=ON -DGX_BUILD_TESTS=OFF -DGX_BUILD_BENCH=OFF
	cmake --build build/fuzz -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_CPU_SECONDS=$(FUZZ_CPU_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) bash fuzz/run.sh build/fuzz $(FUZZ_TARGETS)

format:
	find engine host app tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf build
