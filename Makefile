# The user's entry: installs what is missing, builds into build/, runs the game or the tests
# (all of them, or the unit tests alone for a quick check);
# also the sanitizer build, the browser page, fuzzing, benchmarks, (un)installing, the Debian
# package and the README's pictures.
BUILD ?= build
CHECK_BUILD ?= build-check
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
BENCH_BUILD ?= build-bench
WEB_BUILD ?= build-web
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 60

# Sanitizer reports end the test with a failure. The end-to-end runs of the real binary
# leave leak checking to the unit tests: the display libraries keep memory to the end.
SANITIZER_ENV = UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1
SANITIZER_E2E_ENV = UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=0

.PHONY: all deps configure build run check test sanitize-build web fuzz bench install uninstall package screenshots clean

all: build

# The Debian packages a target needs, by the lists in scripts/packages/: building and
# playing need the play list alone, and each target installs what else it uses on top.
DEPS = sh scripts/install-deps
# A build's tests are configured where the test lists are installed (make test installs
# them) and left out of a first build without them (make run on a new machine). A build
# configured before keeps its choice, so that a test package gone missing stops the
# configuration with its name instead of leaving the tests out. $(1): the build directory.
TESTING = $$(if $(DEPS) --installed test package; then echo -DBUILD_TESTING=ON; \
  elif [ ! -f $(1)/CMakeCache.txt ]; then echo -DBUILD_TESTING=OFF; fi)

# Every list.
deps:
	@$(DEPS) play test package web bench fuzz

configure:
	@$(DEPS) play
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(call TESTING,$(BUILD)) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@./$(BUILD)/wormfield $(ARGS)

sanitize-build:
	@$(DEPS) play test package
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWORMFIELD_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

# The page: the glyph generator runs natively (from build/), the game is compiled to
# WebAssembly into $(WEB_BUILD)/wormfield.html. Its tests replay records with the native
# build's record tool, which is there where the native build has its tests.
web: configure
	@$(DEPS) web
	@if grep -q '^BUILD_TESTING:BOOL=ON' $(BUILD)/CMakeCache.txt; then \
	  cmake --build $(BUILD) -j $(JOBS) --target wormfield_make_glyphs wormfield_record_tool && \
	  record_tool=-DWORMFIELD_RECORD_TOOL=$(abspath $(BUILD))/tests/wormfield_record_tool; \
	else cmake --build $(BUILD) -j $(JOBS) --target wormfield_make_glyphs; fi && \
	emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release $(call TESTING,$(WEB_BUILD)) \
	  -DWORMFIELD_MAKE_GLYPHS=$(abspath $(BUILD))/platform/glyphs/wormfield_make_glyphs \
	  $${record_tool:-} >/dev/null
	@cmake --build $(WEB_BUILD) -j $(JOBS)

# The quick loop: the unit tests and the fuzz replays alone, in a build of their own that
# needs only the compiler, CMake and the libraries.
check:
	@cmake -S . -B $(CHECK_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWORMFIELD_QUICK_TESTS=ON >/dev/null
	@cmake --build $(CHECK_BUILD) -j $(JOBS)
	@ctest --test-dir $(CHECK_BUILD) --output-on-failure -j $(JOBS)

test:
	@$(DEPS) play test package web
	@$(MAKE) --no-print-directory build sanitize-build web
	@ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)
	@echo "wormfield: the page in a headless browser"
	@ctest --test-dir $(WEB_BUILD) --output-on-failure --no-tests=error -j $(JOBS)
	@echo "wormfield: the tests again under AddressSanitizer and UndefinedBehaviorSanitizer"
	@$(SANITIZER_ENV) ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -E '_e2e_'
	@$(SANITIZER_E2E_ENV) ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -R '_e2e_'

fuzz:
	@$(DEPS) play fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DWORMFIELD_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
	@sh scripts/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench:
	@$(DEPS) play web bench
	@$(MAKE) --no-print-directory web
	@sh scripts/bench $(BENCH_BUILD) $(abspath $(WEB_BUILD))/wormfield.html

# Installs under $(PREFIX) (below $(DESTDIR) when set), the programs stripped, and records
# in $(BUILD)/installed.txt what it put there, for make uninstall to remove.
install: build
	@DESTDIR="$(DESTDIR)" sh scripts/install $(BUILD) $(PREFIX)

uninstall:
	@sh scripts/install --uninstall $(BUILD)/installed.txt

package: build
	@$(DEPS) package
	@rm -f $(BUILD)/wormfield_*.deb
	@cd $(BUILD) && cpack -G DEB >/dev/null
	@sh scripts/check-install --deb $(BUILD)/wormfield_*.deb

# The README's pictures, from real runs of the game in its window and in xterm.
screenshots: build
	@scripts/screenshots $(BUILD)/wormfield docs

clean:
	rm -rf $(BUILD) $(CHECK_BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) $(WEB_BUILD)
