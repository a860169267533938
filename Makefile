# Two commands set everything up on a fresh Debian machine:
#   make demo      installs what the programs need, builds them, runs the pipeline on examples/
#                  and draws its solutions (build/release/demo.svg)
#   make test      installs everything, builds (optimised and sanitized), runs every test,
#                  then each fuzzer for half a minute
#   make fuzz      builds the fuzzers (clang) and runs each for FUZZ_TIME seconds
#   make install   builds the programs and puts them into PREFIX/bin (default /usr/local/bin)

# Debian packages, installed with apt-get when missing. One plain list per use:
# add a package to the list of what needs it.
# The programs and the demo.
DEMO_PACKAGES := g++ cmake make flex bison nlohmann-json3-dev pkg-config libgraphviz-dev libpugixml-dev coinor-libclp-dev
# The tests, the sanitized and fuzz builds and the benchmarks, on top of the above.
TEST_PACKAGES := libgtest-dev clang libclang-rt-14-dev python3 time librsvg2-bin fonts-dejavu-core coinor-cbc valgrind
# Remaking the README's picture of the example (make picture).
PICTURE_PACKAGES := librsvg2-bin fonts-dejavu-core

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Unity builds (see CMakeLists.txt): a fresh build in less time; UNITY=OFF
# for builds that recompile only the files changed since the last one.
UNITY ?= ON
PREFIX ?= /usr/local
BUILD := build/release
ASAN_BUILD := build/sanitize
FUZZ_BUILD := build/fuzz
FUZZ_TIME ?= 600
FUZZ_SHORT_TIME ?= 30

# $(call install_missing,PACKAGES): apt-get install those not installed yet.
define install_missing
	@missing=""; \
	for p in $(1); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  SUDO=""; [ "$$(id -u)" -ne 0 ] && SUDO=sudo; \
	  $$SUDO apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi
endef

.PHONY: all deps deps-demo programs build build-sanitize build-fuzz demo picture install test test-release \
	test-sanitize test-fuzz fuzz clean

all: build

deps-demo:
	$(call install_missing,$(DEMO_PACKAGES))

deps:
	$(call install_missing,$(DEMO_PACKAGES) $(TEST_PACKAGES))

# The programs only: no GoogleTest needed.
programs: deps-demo
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_UNITY_BUILD=$(UNITY)
	cmake --build $(BUILD) -j $(JOBS)

# The programs and their tests.
build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DCMAKE_UNITY_BUILD=$(UNITY)
	cmake --build $(BUILD) -j $(JOBS)

build-sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DBUILD_TESTING=ON -DCMAKE_UNITY_BUILD=$(UNITY)
	cmake --build $(ASAN_BUILD) -j $(JOBS)

build-fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=Release -DFUZZ=ON -DBUILD_TESTING=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_UNITY_BUILD=$(UNITY)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers

demo: programs
	@cd "$(BUILD)/bin" && sh "$(CURDIR)/examples/run-demo.sh" "$(CURDIR)/examples" "$(CURDIR)/$(BUILD)/demo.svg"

# docs/demo.png, the README's picture of the example's three solutions, made by
# the programs themselves and rendered by rsvg-convert.
picture: programs
	$(call install_missing,$(PICTURE_PACKAGES))
	$(BUILD)/bin/corvel examples/pattern.gml examples/target.gml examples/weights.txt >$(BUILD)/demo.model
	$(BUILD)/bin/kestrel -C 1 -S 3 $(BUILD)/demo.model >$(BUILD)/demo.solutions
	$(BUILD)/bin/draw-matches -o $(BUILD)/demo.svg examples/pattern.gml examples/target.gml $(BUILD)/demo.solutions
	mkdir -p docs
	rsvg-convert -o docs/demo.png $(BUILD)/demo.svg

# Copies with sudo only when PREFIX/bin (or its nearest existing parent) is not
# writable, so that the build itself never runs as root.
install: programs
	@SUDO=""; d="$(PREFIX)/bin"; while [ ! -e "$$d" ]; do d=$$(dirname "$$d"); done; \
	if [ ! -w "$$d" ] && [ "$$(id -u)" -ne 0 ]; then SUDO=sudo; fi; \
	echo "$${SUDO:+sudo }cmake --install $(BUILD) --prefix $(PREFIX)"; \
	$$SUDO cmake --install $(BUILD) --prefix "$(PREFIX)"

test-release: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: build-sanitize
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

# Every fuzzer side by side (one core each), half a minute in the tests, longer on demand.
test-fuzz: build-fuzz
	sh fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SHORT_TIME)

fuzz: build-fuzz
	sh fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_TIME)

test: test-release test-sanitize test-fuzz

clean:
	rm -rf build
