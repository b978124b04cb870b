# The commands people type. Each one installs what is missing first.
.PHONY: run test build bench fuzz screenshots deps clean windows test-windows dist-windows

JOBS ?= $(shell nproc)

deps:
	@scripts/install-deps

build: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

run: build
	@scripts/make-sample-pictures build/lumivar-pictures
	@cd build/lumivar-pictures && ../lumivar

test: build
	@ctest --preset release

bench: deps
	@scripts/install-deps --bench
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS)
	@scripts/run-benchmarks build/bench

fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@scripts/run-fuzzers build/fuzz $(or $(FUZZ_SECONDS),60)

screenshots: build
	@scripts/make-screenshots

# Windows: build/windows/lumivar.exe, cross-built with mingw-w64 and linked statically; the tests
# run under Wine (scripts/wine-host), the ones that need no display without an X server.
windows: deps
	@scripts/install-deps --windows
	@scripts/build-windows-deps
	@cmake --preset windows >/dev/null
	@cmake --build --preset windows -j $(JOBS)
	@scripts/check-windows-exe build/windows

test-windows: windows
	@env -u DISPLAY ctest --preset windows
	@ctest --preset windows-desktop
	@scripts/wine-host stop

dist-windows: windows
	@scripts/make-windows-dist build/windows

clean:
	rm -rf build
