# The two commands of the README: `make run` and `make test`. Both install what is
# missing first (tools/install-deps.sh), so they work on a fresh Debian machine.

PRESET ?= release
ARGS ?=
BUILD_DIR = build/$(PRESET)

.PHONY: run test test-release test-asan test-fuzz bench build deps clean

deps:
	@tools/install-deps.sh

build: deps
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build --preset $(PRESET)

# Only what it runs: the client, the demo core and the server the client may start.
run: deps
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build --preset $(PRESET) --target kestrel kestrel_demo_libretro kestrel-server
	$(BUILD_DIR)/app/kestrel $(ARGS)

# Every test, in the release build and in the sanitizer build, then each fuzz target
# fuzzed for a few seconds in the clang fuzz build.
test: deps
	@tools/run-tests.sh release asan fuzz

test-release: deps
	@tools/run-tests.sh release

test-asan: deps
	@tools/run-tests.sh asan

test-fuzz: deps
	@tools/run-tests.sh fuzz

# Every benchmark of the release build, in full, and a short load of the server.
bench: build
	@for b in $$(find $(BUILD_DIR)/bench -type f -executable -name '*_bench' | sort); do echo "== $$b"; $$b || exit 1; done
	@echo "== kestrel_server_load"; $(BUILD_DIR)/bench/server/kestrel_server_load --rooms 100 --seconds 3

clean:
	rm -rf build
