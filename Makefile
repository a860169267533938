# Two commands set everything up on a fresh Debian machine:
#   make demo   installs what is missing, builds, runs the pipeline on examples/
#   make test   installs what is missing, builds (optimised and sanitized), runs every test

PACKAGES := g++ cmake make flex bison libgtest-dev
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD := build/release
ASAN_BUILD := build/sanitize

.PHONY: all deps build build-sanitize demo test test-release test-sanitize clean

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

demo: build
	@cd "$(BUILD)/bin" && sh "$(CURDIR)/examples/run-demo.sh" "$(CURDIR)/examples"

test-release: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: build-sanitize
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

test: test-release test-sanitize

clean:
	rm -rf build
