# Two commands set everything up on a fresh Debian machine:
#   make demo   installs what is missing, builds, runs the pipeline on examples/
#   make test   installs what is missing, builds (optimised and sanitized), runs every test,
#               then each fuzzer for about a minute
#   make fuzz   builds the fuzzers (clang) and runs each for FUZZ_TIME seconds

PACKAGES := g++ cmake make flex bison libgtest-dev clang libclang-rt-14-dev python3 time nlohmann-json3-dev libpugixml-dev pkg-config
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD := build/release
ASAN_BUILD := build/sanitize
FUZZ_BUILD := build/fuzz
FUZZ_TIME ?= 600
FUZZ_SHORT_TIME ?= 60

.PHONY: all deps build build-sanitize build-fuzz demo test test-release test-sanitize test-fuzz fuzz clean

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  SUDO=""; [ "$$(id -u)" -ne 0 ] && SUDO=sudo; \
	  $$SUDO apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

build-sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)

build-fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=Release -DFUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers

demo: build
	@cd "$(BUILD)/bin" && sh "$(CURDIR)/examples/run-demo.sh" "$(CURDIR)/examples"

test-release: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: build-sanitize
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

# Every fuzzer side by side (one core each), a minute in the tests, longer on demand.
test-fuzz: build-fuzz
	sh fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SHORT_TIME)

fuzz: build-fuzz
	sh fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_TIME)

test: test-release test-sanitize test-fuzz

clean:
	rm -rf build
