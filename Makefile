# The commands people type. Each one installs what is missing first.
.PHONY: run test build bench fuzz screenshots install uninstall deps clean test-arm64

JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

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

# The decomposition built for 64-bit Arm and its tests run under qemu-user.
test-arm64: deps
	@scripts/install-deps --arm64
	@cmake --preset arm64 >/dev/null
	@cmake --build --preset arm64 -j $(JOBS)
	@ctest --preset arm64

screenshots: build
	@scripts/make-screenshots

# Into PREFIX (default /usr/local), under DESTDIR when one is given; see scripts/install-lumivar.
install: build
	@DESTDIR="$(DESTDIR)" scripts/install-lumivar "$(PREFIX)"

uninstall:
	@DESTDIR="$(DESTDIR)" scripts/uninstall-lumivar "$(PREFIX)"

clean:
	rm -rf build
