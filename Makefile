# Front door: every target installs what it needs, configures and builds.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60
# Where make install puts the program; DESTDIR, if set, is put in front of it.
PREFIX ?= /usr/local
PACKAGE_BUILD_DIR ?= build-package
# Debian's compiler and linker flags for packages, every hardening feature on.
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
CMAKE_FLAGS ?=
ifeq ($(CI),true)
  CMAKE_FLAGS += -DQUILLO_WERROR=ON
endif

.PHONY: all build run example-gif docs-gif docs-screenshots install uninstall package package-check \
  test fresh-check bench sanitize fuzz format format-check clean web web-test windows windows-zip \
  windows-msi windows-test windows-bench

all: build

# The program and the tools only: build/quillo, build/tools/quillo-generate and quillo-check. The
# tests are configured too when GoogleTest is installed, but not built.
build:
	@scripts/setup.sh run
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_INSTALL_PREFIX=$(PREFIX) \
	  $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target quillo quillo-generate quillo-check

# Runs the program on the bundled puzzle, quillo-puzzle.txt in this folder, or on another
# one with PUZZLE=path.
run: build
ifdef PUZZLE
	./$(BUILD_DIR)/quillo -- "$(PUZZLE)"
else
	./$(BUILD_DIR)/quillo
endif

# Installs under PREFIX (default /usr/local), or under DESTDIR/PREFIX; the files installed are
# listed in build/install_manifest.txt, which make uninstall removes again.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR)

uninstall:
	DESTDIR="$(DESTDIR)" cmake --build $(BUILD_DIR) --target uninstall

# The Debian package, build/quillo_VERSION_ARCH.deb, built in a folder of its own with Debian's
# hardening flags. It installs under /usr, with the binaries in /usr/games as Debian keeps games;
# package-check runs lintian on it, its pedantic checks and info remarks included (--info
# explains each), and fails on any error or warning.
package:
	@scripts/setup.sh package
	cmake -S . -B $(PACKAGE_BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DCMAKE_INSTALL_BINDIR=games \
	  -DQUILLO_TESTS=OFF "-DCMAKE_CXX_FLAGS=$$($(DEB_FLAGS) CXXFLAGS) $$($(DEB_FLAGS) CPPFLAGS)" \
	  "-DCMAKE_EXE_LINKER_FLAGS=$$($(DEB_FLAGS) LDFLAGS)" $(CMAKE_FLAGS)
	cmake --build $(PACKAGE_BUILD_DIR) -j $(JOBS) --target quillo quillo-generate quillo-check
	rm -f $(BUILD_DIR)/quillo_*.deb
	cpack --config $(PACKAGE_BUILD_DIR)/CPackConfig.cmake -B "$(CURDIR)/$(BUILD_DIR)"

package-check: package
	@scripts/setup.sh lintian
	lintian --fail-on error,warning --display-info --pedantic --info $(BUILD_DIR)/quillo_*.deb

# The bundled puzzle's whole show as an animated GIF, made with no window:
# build/quillo-example.gif.
example-gif: build
	./$(BUILD_DIR)/quillo --record $(BUILD_DIR)/quillo-example.gif quillo-puzzle.txt </dev/null
	@echo "$(BUILD_DIR)/quillo-example.gif: $$(wc -c <$(BUILD_DIR)/quillo-example.gif) bytes"

# The README's picture, docs/quillo.gif, kept in the repository: the show of a generated 16 x 12
# puzzle whose false trails give the search a long run of dead ends, recorded at a pause scale
# of 0.25. A GIF plays no delay shorter than 20 ms, so the search keeps its pace while the
# pause and the playback go four times as fast, and the search takes most of the picture's
# time. The same build gives the same bytes (the zoom is held at 1, whatever the environment
# says), so after a change to the board's looks this makes the picture that goes with it.
DOCS_GIF_PUZZLE = 16 12 --seconds 30 --seed 1
docs-gif: build
	./$(BUILD_DIR)/tools/quillo-generate $(DOCS_GIF_PUZZLE) >$(BUILD_DIR)/docs-puzzle.txt
	QUILLO_PAUSE_SCALE=0.25 QUILLO_ZOOM=1 ./$(BUILD_DIR)/quillo --record docs/quillo.gif \
	  $(BUILD_DIR)/docs-puzzle.txt </dev/null
	@echo "docs/quillo.gif: $$(wc -c <docs/quillo.gif) bytes"

# The pictures of the page in docs/browser.md, docs/page-light.png and docs/page-dark.png: the
# browser build at 1280 px in each colour scheme, paused a hundred steps into the bundled
# puzzle's search.
docs-screenshots: web
	cd tests/web && npm ci --no-audit --no-fund
	node tests/web/page_screenshots.mjs build-web docs

test:
	@scripts/setup.sh test
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DQUILLO_TESTS=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# make run and make test on a brand-new Debian 12 root file system, from the last commit; and,
# on another new root, the package built from this working tree installed, run and removed
# again (as root; CI runs it first).
fresh-check: package
	scripts/fresh-machine-check.sh HEAD
	scripts/fresh-machine-check.sh --package $(BUILD_DIR)/quillo_*.deb

# The desktop figures in a private Xvfb, then the browser build's whole runs in headless Chromium.
bench: web
	@scripts/setup.sh bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUILLO_BENCH=ON $(CMAKE_FLAGS)
	cmake --build build-bench -j $(JOBS)
	cd tests/web && npm ci --no-audit --no-fund
	scripts/bench.sh build-bench build-web

# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer. The first
# report of either fails the test that caused it; leaks are reported at each process's exit,
# except those of the system libraries listed in scripts/lsan.supp (whose entries match on
# whole stacks, hence the slower unwinding at each allocation). The Wayland tests are left
# out: there SDL draws through Mesa's software OpenGL and libdecor's cairo and pango, which
# leak at exit and, with that unwinding, take far longer to start than the tests allow; the
# program's own code on that path is the same as on X11, which the other tests cover.
SANITIZER_ENV = \
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:strict_string_checks=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0

sanitize:
	@scripts/setup.sh sanitize
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLO_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build build-sanitize -j $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir build-sanitize --output-on-failure -j $(JOBS) -LE wayland

# The puzzle reader fuzzed for FUZZ_SECONDS (make fuzz FUZZ_SECONDS=600 for a longer run).
fuzz:
	@scripts/setup.sh fuzz
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUILLO_FUZZ=ON -DQUILLO_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build build-fuzz -j $(JOBS) --target reader_fuzz
	scripts/fuzz.sh build-fuzz $(FUZZ_SECONDS)

# The browser build: the program compiled to WebAssembly with emscripten, with its page and the
# bundled puzzles, in build-web/, a static folder any web host can serve (CMake's own files
# stay in build-wasm/). emscripten's JS tools need Debian's node modules, whichever node runs.
# The link previews' picture is a board recorded by the desktop build's program.
WEB_ENV = NODE_PATH=/usr/share/nodejs
web: build
	@scripts/setup.sh web build-wasm
	$(WEB_ENV) emcmake cmake -S . -B build-wasm -DCMAKE_BUILD_TYPE=Release \
	  -DQUILLO_WEB_SITE=$(CURDIR)/build-web -DQUILLO_RECORDER=$(CURDIR)/$(BUILD_DIR)/quillo \
	  $(CMAKE_FLAGS)
	$(WEB_ENV) cmake --build build-wasm -j $(JOBS)

# build-web/ served on 127.0.0.1 and driven in headless Chromium with puppeteer-core, at the
# versions of tests/web/package-lock.json; and the kit's tests built for the browser, run there.
# The editor's check is held against quillo-check, built for the desktop in BUILD_DIR. Then the
# page's looks at four widths in both colour schemes.
web-test: web build
	cd tests/web && npm ci --no-audit --no-fund
	node tests/web/web_test.mjs build-web tests/xvfb/fixtures \
	  build-wasm/tests/kit/web $(BUILD_DIR)/tools
	node tests/web/design_test.mjs build-web tests/xvfb/fixtures

# The Windows programs, cross-built with mingw-w64 and linked statically: build-windows/quillo.exe,
# quillo-generate.exe and quillo-check.exe, each needing no DLL beyond those Windows ships. giflib
# is compiled in from Debian's source package, unpacked into build-windows/giflib-source.
WINDOWS_BUILD_DIR ?= build-windows
WINDOWS_CONFIGURE = cmake -S . -B $(WINDOWS_BUILD_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

windows:
	@scripts/setup.sh windows $(WINDOWS_BUILD_DIR)/giflib-source
	$(WINDOWS_CONFIGURE)
	cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS) --target quillo quillo-generate quillo-check

# build-windows/quillo-windows.zip: the programs, the bundled puzzle, puzzles/ and a README.txt.
windows-zip: windows
	scripts/windows-zip.sh $(WINDOWS_BUILD_DIR)

# build-windows/quillo.msi: the installer, built with wixl from data/windows/quillo.wxs;
# per user unless installed with ALLUSERS=1 (see scripts/windows-msi.sh).
windows-msi: windows
	@scripts/setup.sh windows-msi $(WINDOWS_BUILD_DIR)/giflib-source
	scripts/windows-msi.sh $(WINDOWS_BUILD_DIR)

# The unit tests cross-built and run under Wine (CTest's emulator); the resources read back
# from each .exe, and the zip's contents; then quillo.exe itself in Wine's windows, the
# programs on files of every kind of name, and the installer installed, run, upgraded and
# removed. Each Wine run has a private Wine prefix with its own X server.
windows-test: windows
	@scripts/setup.sh windows-test $(WINDOWS_BUILD_DIR)/giflib-source
	$(WINDOWS_CONFIGURE) -DQUILLO_TESTS=ON
	cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS)
	scripts/windows-msi.sh $(WINDOWS_BUILD_DIR)
	scripts/windows-zip.sh $(WINDOWS_BUILD_DIR)
	cmake -S tests/wine -B $(WINDOWS_BUILD_DIR)/wine-tests \
	  -DQUILLO_WINDOWS_BUILD=$(abspath $(WINDOWS_BUILD_DIR)) $(CMAKE_FLAGS)
	cmake --build $(WINDOWS_BUILD_DIR)/wine-tests -j $(JOBS)
	scripts/wine-session.sh ctest --test-dir $(WINDOWS_BUILD_DIR) --output-on-failure -j $(JOBS)
	$(WINDOWS_BUILD_DIR)/wine-tests/wine_resource_tests
	$(WINDOWS_BUILD_DIR)/wine-tests/wine_release_tests
	scripts/wine-session.sh $(WINDOWS_BUILD_DIR)/wine-tests/wine_window_tests
	scripts/wine-session.sh $(WINDOWS_BUILD_DIR)/wine-tests/wine_file_name_tests
	scripts/wine-session.sh $(WINDOWS_BUILD_DIR)/wine-tests/wine_installer_tests

# make bench's figures for quillo.exe under Wine.
windows-bench:
	@scripts/setup.sh windows-test build-windows-bench/giflib-source
	cmake -S . -B build-windows-bench -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DQUILLO_BENCH=ON -DQUILLO_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build build-windows-bench -j $(JOBS)
	scripts/wine-session.sh scripts/bench.sh build-windows-bench

# Formats every tracked .h and .cpp with the repository's .clang-format; format-check only
# says whether they are formatted (CI runs it), changing nothing.
format:
	@scripts/setup.sh format
	clang-format -i $$(git ls-files '*.h' '*.cpp')

format-check:
	@scripts/setup.sh format
	clang-format --dry-run --Werror $$(git ls-files '*.h' '*.cpp')

# Removes every folder that the targets above make: the build folders (the default ones and
# those named by BUILD_DIR, PACKAGE_BUILD_DIR and WINDOWS_BUILD_DIR), the fresh-machine
# check's logs, and the browser tests' node modules.
clean:
	rm -rf build build-bench build-sanitize build-fuzz build-package build-wasm build-web \
	  build-windows build-windows-bench build-fresh build-fresh-package tests/web/node_modules \
	  $(BUILD_DIR) $(PACKAGE_BUILD_DIR) $(WINDOWS_BUILD_DIR)
