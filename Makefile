# Thin wrapper over the CMake presets. Every target installs what it needs first.
PRESET ?= default
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test asan bench package format format-check clean

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	@scripts/run

# The default test preset runs every test with all Qt logging on; what they wrote is then
# read for the secrets the tests use (tests/logs/scan_suite_logs.py).
test: build
	@ctest --preset $(PRESET) -j $(JOBS)
	@python3 tests/logs/scan_suite_logs.py build/$(PRESET)

asan:
	@$(MAKE) --no-print-directory test PRESET=asan

# The Debian package of the build, in build/$(PRESET)/packages/; from a built tree it only
# installs, strips and packs.
package: build
	@cmake --build --preset $(PRESET) --target package

bench: build
	@scripts/bench build/$(PRESET)

format: deps
	@scripts/format

format-check: deps
	@scripts/format --check

clean:
	@rm -rf build
