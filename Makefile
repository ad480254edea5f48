# Entry points. Every target installs what it needs first (scripts/install-deps).
BUILD   ?= build
LOCK    := flock /tmp/olvenna-build.lock
JOBS    ?= $(shell nproc)
CONFIG  := cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release

.PHONY: all deps build test run bench clean

all: build

deps:
	@./scripts/install-deps

$(BUILD)/build.ninja: CMakeLists.txt
	@$(CONFIG) >/dev/null

build: deps $(BUILD)/build.ninja
	@$(LOCK) cmake --build $(BUILD) -j $(JOBS)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

run: build
	@./scripts/run-demo $(BUILD)

bench: build
	@$(LOCK) $(BUILD)/bench/olvenna_bench --out out/bench.md

clean:
	rm -rf $(BUILD)
