# Entry points. Every target installs what it needs first (scripts/install-deps).
BUILD   ?= build
LOCK    := flock /tmp/olvenna-build.lock
JOBS    ?= $(shell nproc)
# Every build of ours treats a warning in our own code as an error.
CONFIG  := cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DOLVENNA_WERROR=ON

.PHONY: all deps test-deps fftw-linux fftw-win build build-tests test test-tsan test-asan windows test-windows dist test-dist \
  install uninstall run bench artwork readme-picture fuzz soak clean

all: build

# Each target installs only the package sets it needs (scripts/install-deps):
# the Linux build alone needs no test tools, cross compilers or Wine.
deps:
	@./scripts/install-deps build
test-deps:
	@./scripts/install-deps build tests windows dist

# FFTW, linked statically into everything on both platforms: built once per
# platform from Debian's source package into build-fftw/linux and
# build-fftw/win, which every build tree of that platform shares
# (scripts/build-fftw; cmake/fft_fftw.cmake finds it there), and built again
# only when missing or made by another recipe.
FFTW_BUILD := LOCK="$(LOCK)" JOBS=$(JOBS) ./scripts/build-fftw
fftw-linux: deps
	@$(FFTW_BUILD) linux build-fftw/linux
fftw-win: deps
	@./scripts/install-deps windows
	@$(FFTW_BUILD) win build-fftw/win

# The build alone leaves the tests out of a new tree (their packages come
# with the test targets); a tree configured for the tests keeps them.
$(BUILD)/build.ninja: | fftw-linux
	@$(CONFIG) -DBUILD_TESTING=OFF >/dev/null

build: deps fftw-linux $(BUILD)/build.ninja
	@$(LOCK) cmake --build $(BUILD) -j $(JOBS)

build-tests: test-deps fftw-linux
	@$(CONFIG) -DBUILD_TESTING=ON >/dev/null
	@$(LOCK) cmake --build $(BUILD) -j $(JOBS)

test: build-tests
	@ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)
	@$(MAKE) --no-print-directory test-tsan
	@$(MAKE) --no-print-directory test-asan
	@$(MAKE) --no-print-directory test-windows
	@$(MAKE) --no-print-directory test-dist

# The plug-in's threads (audio, worker, main), the framework's publication
# of values to the audio callback, the synthesis helper threads, the VST3
# module driven from a host's threads, the impulse-response display (worker
# updates, window redraws), a host with the editor open that does not
# process (the worker computes and shows), and the LV2 bundle in the lilv
# test host and its UI (whose own plug-in object is set up on a thread of
# its own when the instance is out of reach), under ThreadSanitizer.
# Tests that a sanitizer's slowdown would change, or whose time goes into
# computations on one thread, skip themselves in these builds
# (tests/support/sanitizer_build.h); a selection of suites fails when one of
# its patterns selects no test (tests/gtest_select.sh).
TSAN_BUILD := build-tsan
TSAN_ENV := TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
SELECT := tests/gtest_select.sh
test-tsan: test-deps fftw-linux
	@cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOLVENNA_SANITIZE=thread -DOLVENNA_WERROR=ON \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null
	@$(LOCK) cmake --build $(TSAN_BUILD) -j $(JOBS) --target test_plugin test_synth test_vst3_host test_editor \
	  test_framework test_vst3_view test_lv2_host test_lv2_ui olvenna
	@$(TSAN_ENV) $(SELECT) 'IPlugBase.*:IPlugState.*:IPlugPresets.*' $(TSAN_BUILD)/tests/test_framework --gtest_brief=1
	@$(TSAN_ENV) $(SELECT) 'Olvenna.*:Handover.*' $(TSAN_BUILD)/tests/test_plugin --gtest_brief=1
	@$(TSAN_ENV) $(TSAN_BUILD)/tests/test_vst3_host --gtest_brief=1
	@$(TSAN_ENV) $(SELECT) 'DecayFilter.*:ForkTeam.*:RoomModel.*:Generator.*' $(TSAN_BUILD)/tests/test_synth \
	  --gtest_brief=1
	@$(TSAN_ENV) $(SELECT) 'IrDisplay*' $(TSAN_BUILD)/tests/test_editor --gtest_brief=1
	@$(TSAN_ENV) $(XVFB_RUN) $(SELECT) 'ViewTest.ChangesWhileTheHostDoesNotProcess*' $(TSAN_BUILD)/tests/test_vst3_view \
	  --gtest_brief=1
	@$(TSAN_ENV) $(TSAN_BUILD)/tests/test_lv2_host --gtest_brief=1
	@$(TSAN_ENV) $(XVFB_RUN) $(TSAN_BUILD)/tests/test_lv2_ui --gtest_brief=1

# The VST3 module loaded and driven as a host does, under AddressSanitizer;
# its editor opened, used and closed in an X server of its own (Xvfb); the
# LV2 bundle in the lilv test host and its UI opened and closed a hundred
# times (a leak fails the run).
# UndefinedBehaviorSanitizer joins in (its first report fails the run), over
# the plug-in, framework, engine and synthesis tests too and the fuzz corpus
# replayed through the fuzz targets.
ASAN_BUILD := build-asan
ASAN_ENV := ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1"
FUZZ_TARGETS := state calls
FUZZ_INPUTS = tests/fuzz/corpus/$(1) tests/fuzz/regressions/$(1)
XVFB_RUN := tests/vst3_x11/with_xvfb.sh
test-asan: test-deps fftw-linux
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOLVENNA_SANITIZE=address,undefined -DOLVENNA_WERROR=ON \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null
	@$(LOCK) cmake --build $(ASAN_BUILD) -j $(JOBS) --target test_vst3_host test_vst3_view \
	  test_plugin test_framework test_engine test_synth $(addprefix fuzz_replay_,$(FUZZ_TARGETS)) \
	  test_lv2_host test_lv2_ui olvenna
	@$(ASAN_ENV) $(ASAN_BUILD)/tests/test_vst3_host --gtest_brief=1
	@$(ASAN_ENV) $(ASAN_BUILD)/tests/test_lv2_host --gtest_brief=1
	@$(ASAN_ENV) $(XVFB_RUN) $(ASAN_BUILD)/tests/test_lv2_ui --gtest_brief=1
	@$(ASAN_ENV) $(XVFB_RUN) $(ASAN_BUILD)/tests/test_vst3_view --gtest_brief=1
	@$(ASAN_ENV) $(ASAN_BUILD)/tests/test_framework --gtest_brief=1
	@$(ASAN_ENV) $(ASAN_BUILD)/tests/test_plugin --gtest_brief=1
	@$(ASAN_ENV) $(ASAN_BUILD)/tests/test_engine --gtest_brief=1
	@$(ASAN_ENV) $(ASAN_BUILD)/tests/test_synth --gtest_brief=1
	@for t in $(FUZZ_TARGETS); do \
	  $(ASAN_ENV) $(ASAN_BUILD)/tests/fuzz/fuzz_replay_$$t $(call FUZZ_INPUTS,$$t) || exit 1; done

# libFuzzer (clang): each target runs for FUZZ_SECONDS from the kept corpus;
# the corpus is then minimised together with what the run found (by edges
# reached, not hit counts, which keeps it small enough for `make test` to
# replay in about a minute under the sanitizers) and written back to
# tests/fuzz/corpus (commit it). Inputs that once failed live in
# tests/fuzz/regressions and are never minimised away. A failing input is
# left in $(FUZZ_BUILD)/artifacts.
FUZZ_BUILD := build-fuzz
FUZZ_SECONDS ?= 180
FUZZ_ENV := UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1"
FUZZ_FLAGS := -timeout=60 -rss_limit_mb=4096 -max_len=2048 -print_final_stats=1
fuzz: fftw-linux
	@EXTRA_PKGS="clang libclang-rt-14-dev libfuzzer-14-dev" ./scripts/install-deps build tests
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DOLVENNA_FUZZ=ON >/dev/null
	@$(LOCK) cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	@mkdir -p $(FUZZ_BUILD)/artifacts
	@for t in $(FUZZ_TARGETS); do \
	  fuzzer=$(FUZZ_BUILD)/tests/fuzz/fuzz_$$t; work=$(FUZZ_BUILD)/work-$$t; merged=$(FUZZ_BUILD)/merged-$$t; \
	  mkdir -p $$work && rm -rf $$merged && mkdir -p $$merged && \
	  $(FUZZ_ENV) $$fuzzer $(FUZZ_FLAGS) -max_total_time=$(FUZZ_SECONDS) -artifact_prefix=$(FUZZ_BUILD)/artifacts/$$t- \
	    $$work $(call FUZZ_INPUTS,$$t) || exit 1; \
	  $(FUZZ_ENV) $$fuzzer $(FUZZ_FLAGS) -use_counters=0 -merge=1 $$merged tests/fuzz/corpus/$$t $$work 2>/dev/null || exit 1; \
	  rm -f tests/fuzz/corpus/$$t/* && cp $$merged/* tests/fuzz/corpus/$$t/ && \
	  echo "fuzz_$$t: corpus of $$(ls tests/fuzz/corpus/$$t | wc -l) inputs" || exit 1; \
	done

# Several instances played at real-time pacing in short blocks for
# SOAK_SECONDS while a main thread automates, recalls presets, saves and
# loads state and recreates instances; not part of `make test`.
SOAK_SECONDS ?= 600
soak: build-tests
	@$(BUILD)/tools/soak/olvenna_soak --seconds $(SOAK_SECONDS)

# The Windows module, cross-built with mingw-w64 from the same sources:
# build-win/Olvenna.vst3/Contents/x86_64-win/Olvenna.vst3. The bundle's
# resources (moduleinfo.json, the editor's snapshots) are the Linux build's.
WIN_BUILD := build-win
WIN_CONFIG := cmake -S . -B $(WIN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DOLVENNA_WERROR=ON \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-w64.cmake \
  -DOLVENNA_VST3_RESOURCES=$(abspath $(BUILD))/Olvenna.vst3/Contents/Resources
WIN_MODULE := $(WIN_BUILD)/Olvenna.vst3/Contents/x86_64-win/Olvenna.vst3
WINE_RUN := tests/win/with_wine.sh
windows: build fftw-win
	@$(WIN_CONFIG) >/dev/null
	@$(LOCK) cmake --build $(WIN_BUILD) -j $(JOBS)

# The Windows module under Wine, in a prefix of its own for each run: its
# exports and imports; the engine, synthesis, framework and plug-in tests and
# the VST3 host tests (through LoadLibraryW), as on Linux; the sound of the
# module in our own Windows host against the Linux `olvenna render`; and the
# editor in a Windows window (Wine in Xvfb) against the Linux build's
# snapshots of the same states.
WIN_TESTS := test_engine test_synth test_framework test_plugin test_vst3_host
test-windows: build-tests
	@$(MAKE) --no-print-directory windows && \
	tests/win/exports_test.sh $(WIN_MODULE) && \
	$(WINE_RUN) --each $(addprefix $(WIN_BUILD)/tests/,$(addsuffix .exe,$(WIN_TESTS))) -- --gtest_brief=1 && \
	tests/render_compare/compare.sh $(BUILD)/olvenna $(BUILD)/tests/olvenna_render_compare \
	  $(WIN_BUILD)/tests/olvenna_render_host.exe && \
	tests/vst3_win/run.sh $(BUILD)/olvenna $(WIN_BUILD)/tests/test_vst3_win_view.exe

# The release packages in dist/ (packaging/make-dist): the Linux tar.gz,
# the Windows zip and the .deb, the same bytes from the same tree; then
# their contents checked, the .deb installed into and removed from a root of
# its own, and `make install` into a DESTDIR (tests/dist/dist_test.sh).
dist: windows
	@./scripts/install-deps dist
	@packaging/make-dist $(BUILD) $(WIN_BUILD) dist
test-dist: dist
	@tests/dist/dist_test.sh $(BUILD) $(WIN_BUILD) dist

# The bundles and the command where the user who runs it (through sudo: the
# user who called sudo) finds them: ~/.vst3, ~/.lv2, ~/.local/bin; with
# PREFIX (PREFIX=/usr/local), system-wide in PREFIX/lib/vst3, PREFIX/lib/lv2
# and PREFIX/bin; DESTDIR is put before every path. `make uninstall` with
# the same PREFIX and DESTDIR removes what install put there and the folders
# it made (scripts/install keeps the list). Under sudo the build runs as the
# calling user, so that no file of the build tree becomes root's.
PREFIX ?=
DESTDIR ?=
AS_CALLER := $(if $(filter-out root,$(SUDO_USER)),sudo -u $(SUDO_USER) -H,)
INSTALL_VARS = PREFIX="$(PREFIX)" DESTDIR="$(DESTDIR)"
install: deps
	@$(AS_CALLER) $(MAKE) --no-print-directory build
	@$(INSTALL_VARS) ./scripts/install install $(BUILD)
uninstall:
	@$(INSTALL_VARS) ./scripts/install uninstall

run: build
	@./scripts/run-demo $(BUILD)

# zita-convolver, the reference engine, is a benchmark-only dependency. The
# Windows build's engine is measured under Wine, row by row in turn with the
# Linux build's, and compared with it in the same report. Every benchmark
# runs; the exit code is 1 when one of them missed a target (or could not
# run).
WIN_ENGINE_COST := $(WIN_BUILD)/bench/olvenna_engine_cost.exe
bench: fftw-linux
	@EXTRA_PKGS=libzita-convolver-dev ./scripts/install-deps build tests windows
	@$(CONFIG) >/dev/null
	@$(LOCK) cmake --build $(BUILD) -j $(JOBS)
	@mkdir -p out
	@rm -f out/view_bench_windows.md
	@windows=""; if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then \
	  $(MAKE) --no-print-directory windows || exit 1; windows="$(WINE_RUN) $(WIN_ENGINE_COST) --serve"; fi; \
	missed=; \
	$(LOCK) $(BUILD)/bench/olvenna_bench --out out/bench.md --windows-engine-cost "$$windows" || \
	  missed="$$missed olvenna_bench"; \
	$(LOCK) $(XVFB_RUN) $(BUILD)/bench/olvenna_view_bench --out out/view_bench.md || missed="$$missed olvenna_view_bench"; \
	if [ -f $(WIN_BUILD)/bench/olvenna_view_bench_win.exe ]; then \
	  $(LOCK) $(XVFB_RUN) $(WINE_RUN) $(WIN_BUILD)/bench/olvenna_view_bench_win.exe > out/view_bench_windows.md || \
	    missed="$$missed olvenna_view_bench_win"; \
	  cat out/view_bench_windows.md; fi; \
	if [ -n "$$missed" ]; then echo "bench: targets missed by:$$missed"; exit 1; fi

# Redraws the editor's images into resources/img/; the PNGs are committed and
# built into the module as they are.
artwork: fftw-linux $(BUILD)/build.ninja
	@$(LOCK) cmake --build $(BUILD) -j $(JOBS) --target olvenna_artwork
	@$(BUILD)/resources/img/olvenna_artwork resources/img

# Redraws the README's picture of the editor (committed), with the command
# line, as hosts see it at content scale 1.
readme-picture: build
	@$(BUILD)/olvenna snapshot --preset Hall --out doc/editor.png

clean:
	rm -rf $(BUILD) $(TSAN_BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WIN_BUILD) build-fftw dist
