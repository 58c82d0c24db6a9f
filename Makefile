# The two commands of the README, and helpers.
#   make test   install what is missing, build with sanitizers, run every test, the quick
#               native ones first, and end with a table of every suite
#   make run    install what is missing, build Release, play
#   make check  the quick loop: the native unit and end-to-end tests alone
#   make bench  build Release and run the benchmarks against their floors
#   make assets draw the images and write the data files under data/ again (never over
#               a file changed since it last wrote it; FORCE=1 does)
#   make fuzz   fuzz every data reader for FUZZ_SECONDS each (default 5 minutes)
#   make soak   play the sanitized game with random keys for SOAK_SECONDS (default 10 minutes)
#   make test-repeat  hunt for flaky tests: the browser tests in each engine and the
#               end-to-end tests TIMES times (default 3) on a machine kept busy, then
#               one line for each test that failed at least once
#   make install     install the Release build under PREFIX (default /usr/local), into DESTDIR if set
#   make uninstall   remove what the last make install put there
#   make package     build the Debian package under build/package
#   make screenshot  take the AppStream screenshot of the Release build under Xvfb
#   make web    build the browser version into build/web/; make web-serve serves it
#   make windows          cross-build jogo.exe, jogo-demo.exe, jogo-check.exe for 64-bit
#                         Windows into build/windows/ (SDL and SDL_image built once into
#                         WINDOWS_CACHE; SDL_image's tarball from WINDOWS_SOURCES)
#   make windows-package  the Windows zip and installer, in build/windows-package/
#   make windows-test     play the Windows build under wine in a private Xvfb (make test does)
#   make windows-bench    its frame rate and start-up under wine beside the native build's

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
TEST_DIR := build/test
RELEASE_DIR := build/release
FUZZ_DIR := build/fuzz
FUZZ_SECONDS ?= 300
SOAK_SECONDS ?= 600

.PHONY: deps test test-build check run bench assets fuzz fuzz-build soak clean test-repeat
.PHONY: install uninstall package screenshot

deps:
	@sh tools/install-deps.sh

# The suites run one after the other, each whatever the one before did, so
# that the summary tells them all (tools/testrun.py): the unit and end-to-end
# tests first, where a fault in the game shows in minutes; a short fuzz of
# every reader; the browser build in each engine; then the soak, the Debian
# package and the Windows build under wine. Every process the run starts
# carries JOGO_TEST_RUN, and the summary fails the run when a test left one
# running. What a failed test left to look at is under build/test-failures/.
# A build that fails (the browser build's, the Windows libraries') fails the
# suites that need it, and the run goes on to the others.
TESTRUN = TEST_DIR=$(TEST_DIR) FUZZ_DIR=$(FUZZ_DIR) WEB_DIR=$(WEB_DIR) JOBS=$(JOBS) \
          WEB_TESTS="$(WEB_TESTS)" python3 tools/testrun.py
test: export JOGO_TEST_RUN := $(shell od -An -N8 -tx1 /dev/urandom | tr -d ' \n')
test: test-build
	@$(TESTRUN) clear
	@$(TESTRUN) run native
	@$(TESTRUN) build fuzz -- $(MAKE) --no-print-directory fuzz-build
	@$(TESTRUN) run fuzz
	@$(TESTRUN) build pngreader $(WEB_ENGINES) -- \
	    $(MAKE) --no-print-directory web web/node_modules/.installed
	@$(TESTRUN) run pngreader $(WEB_ENGINES)
	@$(TESTRUN) build install -- $(MAKE) --no-print-directory package
	@$(TESTRUN) build windows -- $(MAKE) --no-print-directory windows-package
	@$(TESTRUN) run install windows
	@$(TESTRUN) summary

# Not part of make test: each round takes about as long as make test.
TIMES ?= 3
test-repeat: test-build web web/node_modules/.installed windows-package
	$(TESTRUN) repeat --times $(TIMES) $(WEB_ENGINES) e2e windows

# The quick loop for a change to the game: the same sanitized build, its unit
# and end-to-end tests, none of the fuzzing, packaging, browser or soak runs.
check: test-build
	cd $(TEST_DIR) && ctest --output-on-failure --timeout 600 -j $(JOBS) -LE "soak|install|windows"

test-build: deps
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DJOGO_WERROR=ON -DJOGO_SANITIZE=ON -DJOGO_TESTS=ON
	cmake --build $(TEST_DIR) --parallel $(JOBS)

fuzz-build: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DJOGO_FUZZ=ON -DJOGO_TESTS=OFF
	cmake --build $(FUZZ_DIR) --parallel $(JOBS)

fuzz: fuzz-build
	sh fuzz/run.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

soak: test-build
	python3 tests/e2e/soak.py --game $(TEST_DIR)/jogo --seconds $(SOAK_SECONDS)

$(RELEASE_DIR)/CMakeCache.txt:
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DJOGO_TESTS=OFF -DJOGO_BENCH=ON

run: deps $(RELEASE_DIR)/CMakeCache.txt
	cmake --build $(RELEASE_DIR) --parallel $(JOBS)
	@if [ -x $(RELEASE_DIR)/jogo ]; then $(RELEASE_DIR)/jogo; \
	 else echo "The game is not built yet: only its library exists so far."; fi

bench: deps $(RELEASE_DIR)/CMakeCache.txt
	cmake --build $(RELEASE_DIR) --parallel $(JOBS)
	sh bench/run.sh $(RELEASE_DIR)
	$(MAKE) --no-print-directory web-bench

assets:
	cd tools && python3 -m assets $(if $(filter-out 0,$(FORCE)),--force)

# Installing and packaging (packaging/CMakeLists.txt says what goes where).
PREFIX ?= /usr/local
PACKAGE_DIR := build/package

install: deps $(RELEASE_DIR)/CMakeCache.txt
	cmake -DCMAKE_INSTALL_PREFIX="$(PREFIX)" $(RELEASE_DIR)
	cmake --build $(RELEASE_DIR) --parallel $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE_DIR)

uninstall:
	DESTDIR="$(DESTDIR)" cmake --build $(RELEASE_DIR) --target uninstall

# Built with Debian's hardening flags, installed under /usr.
package: deps
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	cmake -S . -B $(PACKAGE_DIR) -DCMAKE_BUILD_TYPE=Release -DJOGO_TESTS=OFF \
	      -DCMAKE_INSTALL_PREFIX=/usr \
	      -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	      -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)"
	cmake --build $(PACKAGE_DIR) --parallel $(JOBS)
	cd $(PACKAGE_DIR) && cpack

screenshot: deps $(RELEASE_DIR)/CMakeCache.txt
	cmake --build $(RELEASE_DIR) --parallel $(JOBS)
	python3 tools/screenshot.py $(RELEASE_DIR)/jogo packaging/screenshot.png

clean:
	rm -rf build

# The browser build (emscripten), its page and its tests in Chromium, Firefox ESR
# and WebKitGTK.
# Its build directory is kept: with nothing changed, a rebuild takes a second.
WEB_DIR := build/web
WEB_BUILD_DIR := build/web-cmake
WEB_PORT ?= 8000
# emcc runs on the machine's Node, which finds Debian's acorn only there.
WEB_ENV := NODE_PATH=/usr/share/nodejs

.PHONY: web web-deps web-serve web-test web-bench

web-deps:
	@sh tools/install-deps.sh web

web: web-deps web/node_modules/.installed
	@test -f $(WEB_BUILD_DIR)/CMakeCache.txt || $(WEB_ENV) emcmake cmake -S . \
	      -B $(WEB_BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DJOGO_WERROR=ON
	$(WEB_ENV) cmake --build $(WEB_BUILD_DIR) --parallel $(JOBS)

web-serve: web
	python3 web/serve.py $(WEB_DIR) $(WEB_PORT)

# The pinned page library and test tools (package-lock.json), installed again
# only when it changes.
web/node_modules/.installed: web/package.json web/package-lock.json
	cd web && npm ci --no-audit --no-fund
	touch $@

# The page's tests run once in each engine of WEB_ENGINES (all three unless
# said: WEB_ENGINES=firefox make web-test), every engine even when one fails;
# the PNG reader's, which need no browser, once. The replays' tests also play
# the kept runs on the native game, when it is built (make test builds it first).
WEB_ENGINES ?= chromium firefox webkit
WEB_TESTS := tests/harness.test.js tests/page.test.js tests/devices.test.js tests/stages.test.js \
             tests/tall.test.js tests/opening.test.js tests/replays.test.js

web-test: web web/node_modules/.installed
	@$(TESTRUN) run pngreader $(WEB_ENGINES) --exit

# WEB_BASELINE=DIR measures another build (main's, built into DIR by make web)
# beside this one, in the same run.
web-bench: web web/node_modules/.installed
	cd web && JOGO_WEB_DIR=$(CURDIR)/$(WEB_DIR) node bench.js \
	    $(if $(WEB_BASELINE),--baseline $(abspath $(WEB_BASELINE)))

# The Windows build: cross-built on this machine, tested under wine.
# WINDOWS_SOURCES is a folder holding SDL_image's pinned tarball (Debian's
# archive has no source of it); by default ../shared/deps beside this checkout,
# or beside the one it was cloned from, as a fresh clone elsewhere for a test
# run is. Without it the one kept in the cache is used, or the pinned commit
# fetched from upstream. The libraries are built once into WINDOWS_CACHE,
# keyed by their pins.
CLONED_FROM := $(shell git config --get remote.origin.url 2>/dev/null)
WINDOWS_SOURCES ?= $(firstword $(wildcard $(CURDIR)/../shared/deps \
                     $(if $(CLONED_FROM),$(CLONED_FROM)/../shared/deps)))
WINDOWS_CACHE ?= $(or $(XDG_CACHE_HOME),$(HOME)/.cache)/jogo-windows
WINDOWS_DIR := build/windows
WINDOWS_PACKAGE_DIR := build/windows-package

.PHONY: windows windows-deps windows-package windows-test windows-bench

windows-deps:
	@sh tools/install-deps.sh windows

windows: windows-deps
	built=$$(sh tools/windows/deps.sh "$(WINDOWS_CACHE)" "$(WINDOWS_SOURCES)") && \
	prefix=$$(echo "$$built" | tail -n 1) && \
	cmake -S . -B $(WINDOWS_DIR) -DCMAKE_BUILD_TYPE=Release -DJOGO_WERROR=ON -DJOGO_TESTS=ON -DJOGO_BENCH=ON \
	      -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/tools/windows/mingw-w64-x86_64.cmake \
	      -DJOGO_WINDOWS_PREFIX="$$prefix"
	cmake --build $(WINDOWS_DIR) --parallel $(JOBS)

windows-package: windows
	python3 tools/windows/package.py --build $(WINDOWS_DIR) --out $(WINDOWS_PACKAGE_DIR)

windows-test: test-build windows-package
	cd $(TEST_DIR) && ctest --output-on-failure --timeout 600 -L windows

# Frames per second under wine against the same loop's floor, and start-up
# beside the native build's, in one run (bench/wine.sh).
windows-bench: windows $(RELEASE_DIR)/CMakeCache.txt
	cmake --build $(RELEASE_DIR) --parallel $(JOBS)
	sh bench/wine.sh $(RELEASE_DIR) $(WINDOWS_DIR)
