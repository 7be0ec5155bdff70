# Thin wrapper over the CMake presets. Every target installs what it needs first.
# The application and the benchmarks build in build/default (optimised, hardened); the tests
# build in build/asan and run under the address and undefined-behaviour sanitizers.
PRESET ?= default
TEST_PRESET ?= asan
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test bench package format format-check clean

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

# Only what the application needs.
run: configure
	@cmake --build --preset product -j $(JOBS)
	@scripts/run

# Every test runs with all Qt logging on; what they wrote is then read for the secrets the
# tests use (tests/logs/scan_suite_logs.py). TEST_PRESET=default runs them unsanitized.
test: deps
	@cmake --preset $(TEST_PRESET) >/dev/null
	@cmake --build --preset $(TEST_PRESET) -j $(JOBS)
	@ctest --preset $(TEST_PRESET) -j $(JOBS)
	@python3 tests/logs/scan_suite_logs.py build/$(TEST_PRESET)

# The Debian package of the application, in build/default/packages/; it builds only what the
# package holds.
package: configure
	@cmake --build --preset product -j $(JOBS)
	@cmake --build --preset default --target package

bench: configure
	@cmake --build --preset bench -j $(JOBS)
	@scripts/bench build/default

format: deps
	@scripts/format

format-check: deps
	@scripts/format --check

clean:
	@rm -rf build
