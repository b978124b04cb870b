# The commands people type. Each one installs what is missing first.
.PHONY: run program test build bench fuzz screenshots install uninstall deps clean test-arm64 windows test-windows dist-windows \
        web bench-web test-web-decompose bench-web-decompose

JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

deps:
	@scripts/install-deps

build: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

# Only what run needs: the program and the writer of its sample pictures, not the tests.
program: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS) --target lumivar lumivar-sample-pictures

run: program
	@scripts/make-sample-pictures build/lumivar-pictures
	@cd build/lumivar-pictures && ../lumivar

test: build
	@ctest --preset release

bench: deps
	@scripts/install-deps --bench
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS)
	@scripts/run-benchmarks build/bench $(BENCH)

fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@scripts/run-fuzzers build/fuzz $(or $(FUZZ_SECONDS),60)

# The decomposition built for 64-bit Arm and its tests run under qemu-user.
test-arm64: deps
	@scripts/install-deps --arm64
	@cmake --preset arm64 >/dev/null
	@cmake --build --preset arm64 -j $(JOBS)
	@ctest --preset arm64

# The decomposition built for WebAssembly with Debian's Emscripten, and its tests (the
# all-colours comparison of the SIMD128 version with the scalar one included) under node.
test-web-decompose: deps
	@scripts/install-deps --web
	@NODE_PATH=/usr/share/nodejs cmake --preset web-decompose >/dev/null
	@NODE_PATH=/usr/share/nodejs cmake --build --preset web-decompose -j $(JOBS)
	@ctest --preset web-decompose

# Its speed under node and in headless Chromium, beside the copy limit (scripts/bench-web-decompose).
bench-web-decompose: test-web-decompose
	@scripts/bench-web-decompose build/web-decompose

screenshots: build
	@scripts/make-screenshots

# Into PREFIX (default /usr/local), under DESTDIR when one is given; see scripts/install-lumivar.
install: build
	@DESTDIR="$(DESTDIR)" scripts/install-lumivar "$(PREFIX)"

uninstall:
	@DESTDIR="$(DESTDIR)" scripts/uninstall-lumivar "$(PREFIX)"

# The web page: make web (the site in build/web/) comes with the web build. Served here with the
# cross-origin isolation headers at http://127.0.0.1:8080/ (PORT=... for another port), zipped
# for a web server, and tested in headless Chromium against the native headless screens.
.PHONY: serve-web dist-web test-web
PORT ?= 8080

serve-web: web
	@scripts/serve-web --port $(PORT)

dist-web: web
	@scripts/make-web-dist build/web

test-web: web build test-web-decompose
	@scripts/install-deps --web
	@scripts/test-web

# Windows: build/windows/lumivar.exe, cross-built with mingw-w64 and linked statically; the tests
# run under Wine (scripts/wine-host), the ones that need no display without an X server.
windows: deps
	@scripts/install-deps --windows
	@scripts/build-windows-deps
	@cmake --preset windows >/dev/null
	@cmake --build --preset windows -j $(JOBS)
	@scripts/check-windows-exe build/windows

# First what needs no display, without one; then the Win32 backend's own tests in a private
# Xvfb; then the desktop tests of the Win32 window, Linux programs that drive the exe under Wine
# in an Xvfb of their own (label "wine" of the Linux build), the installer's among them.
test-windows: dist-windows build
	@env -u DISPLAY ctest --preset windows
	@scripts/with-xvfb ctest --preset windows-desktop
	@LUMIVAR_WINDOWS_EXE=$(CURDIR)/build/windows/lumivar.exe LUMIVAR_WINDOWS_BUILD_DIR=$(CURDIR)/build/windows \
	  ctest --preset release -L wine
	@scripts/wine-host stop

# build/windows/lumivar-windows.zip and build/windows/lumivar-VERSION.msi.
dist-windows: windows
	@scripts/make-windows-dist build/windows

# The browser: build/web is the whole site, for any static host that sends the two isolation
# headers (see README). The libraries come from Debian's sources (scripts/build-web-deps, into
# build/web-deps, once); the sample pictures from the native build's writer.
web: deps build
	@scripts/install-deps --web
	@scripts/build-web-deps
	@cmake --preset web >/dev/null
	@cmake --build --preset web -j $(JOBS)
	@scripts/make-web-site build/web-build build/web
	@scripts/check-web-site build/web build/web-build

# The web build's benchmarks: the paint onto the canvas in headless Chromium, metafile playback
# under node (scripts/run-web-benchmarks).
bench-web: web
	@scripts/run-web-benchmarks build/web-build

clean:
	rm -rf build
