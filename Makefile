# Entry points. Every target installs what it needs first (scripts/install-deps).
BUILD   ?= build
LOCK    := flock /tmp/olvenna-build.lock
JOBS    ?= $(shell nproc)
CONFIG  := cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release

.PHONY: all deps build test test-tsan test-asan install run bench artwork clean

all: build

deps:
	@./scripts/install-deps

$(BUILD)/build.ninja: CMakeLists.txt
	@$(CONFIG) >/dev/null

build: deps $(BUILD)/build.ninja
	@$(LOCK) cmake --build $(BUILD) -j $(JOBS)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-tsan
	@$(MAKE) --no-print-directory test-asan

# The plug-in's threads (audio, worker, main), the synthesis helper threads,
# the VST3 module driven from a host's threads and the impulse-response
# display (worker updates, window redraws), under ThreadSanitizer.
# (Left out: the real-time automation test, which paces itself by the clock
# that the sanitizer's slowdown would turn into a different test, and two
# host tests whose time goes into computing 20 s and 768 kHz responses on
# one thread.)
TSAN_BUILD := build-tsan
test-tsan: deps
	@cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOLVENNA_SANITIZE=thread \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null
	@$(LOCK) cmake --build $(TSAN_BUILD) -j $(JOBS) --target test_plugin test_engine test_synth test_vst3_host \
	  test_editor
	@TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" $(TSAN_BUILD)/tests/test_plugin \
	  --gtest_filter='Olvenna.*:Handover.*:-Handover.AutomationReachesTheSoundInRealTime' --gtest_brief=1
	@TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" $(TSAN_BUILD)/tests/test_vst3_host --gtest_brief=1 \
	  --gtest_filter='-Vst3HostContract.SetUpOutsideTheSupportedRangeIsRefused:Vst3HostContract.ValuesSetByTheHostBeforeProcessingAreHeard'
	@TSAN_OPTIONS="halt_on_error=1" $(TSAN_BUILD)/tests/test_engine --gtest_filter='DecayFilter.*' --gtest_brief=1
	@TSAN_OPTIONS="halt_on_error=1" $(TSAN_BUILD)/tests/test_synth --gtest_filter='RoomModel.*:Generator.*' \
	  --gtest_brief=1
	@TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" $(TSAN_BUILD)/tests/test_editor \
	  --gtest_filter='IrDisplay*' --gtest_brief=1

# The VST3 module loaded and driven as a host does, under AddressSanitizer;
# its editor opened, used and closed in an X server of its own (Xvfb).
ASAN_BUILD := build-asan
XVFB_RUN := tests/vst3_x11/with_xvfb.sh
test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOLVENNA_SANITIZE=address \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null
	@$(LOCK) cmake --build $(ASAN_BUILD) -j $(JOBS) --target test_vst3_host test_vst3_view
	@ASAN_OPTIONS="detect_leaks=1" $(ASAN_BUILD)/tests/test_vst3_host --gtest_brief=1
	@ASAN_OPTIONS="detect_leaks=1" $(XVFB_RUN) $(ASAN_BUILD)/tests/test_vst3_view --gtest_brief=1

# The bundle where Linux hosts look for VST3 plug-ins.
install: build
	@mkdir -p $(HOME)/.vst3
	@rm -rf $(HOME)/.vst3/Olvenna.vst3
	@cp -r $(BUILD)/Olvenna.vst3 $(HOME)/.vst3/
	@echo "installed $(HOME)/.vst3/Olvenna.vst3"

run: build
	@./scripts/run-demo $(BUILD)

# zita-convolver, the reference engine, is a benchmark-only dependency.
bench: deps
	@EXTRA_PKGS=libzita-convolver-dev ./scripts/install-deps
	@$(CONFIG) >/dev/null
	@$(LOCK) cmake --build $(BUILD) -j $(JOBS)
	@mkdir -p out
	@$(LOCK) $(BUILD)/bench/olvenna_bench --out out/bench.md
	@$(LOCK) $(XVFB_RUN) $(BUILD)/bench/olvenna_view_bench --out out/view_bench.md

# Redraws the editor's images into resources/img/; the PNGs are committed and
# built into the module as they are.
artwork: deps
	@$(CONFIG) >/dev/null
	@$(LOCK) cmake --build $(BUILD) -j $(JOBS) --target olvenna_artwork
	@$(BUILD)/resources/img/olvenna_artwork resources/img

clean:
	rm -rf $(BUILD) $(TSAN_BUILD) $(ASAN_BUILD)
