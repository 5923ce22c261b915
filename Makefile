# Thin wrapper over CMake: 64-bit, 32-bit and sanitizer builds side by side.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Warnings are errors in CI.
ifeq ($(CI),true)
CMAKE_FLAGS += -DQUORVANE_WERROR=ON
endif

# Installation as Debian installs its engines: make install PREFIX=/usr DESTDIR=...
PREFIX ?= /usr/local
DESTDIR ?=
BINDIR = $(PREFIX)/games
MANDIR = $(PREFIX)/share/man/man6
PLUGINDIR = $(PREFIX)/share/games/plugins/xboard
ENGINE_BIN ?= build/quorvane
# make match: games against fairymax under xboard, MOVES/SECONDS per control.
GAMES ?= 20
TC ?= 40/20
MATCH_JOBS ?= $(shell n=$$(( $$(nproc) / 3 )); [ $$n -gt 0 ] && echo $$n || echo 1)
# make fuzz: seconds per libFuzzer target.
SECONDS ?= 600

.PHONY: all run check build build32 asan fuzzbuild win64 win32 arm64 match fuzz install uninstall clean

all: build build32

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	cmake --build build -j $(JOBS)

build32:
	cmake -S . -B build32 -DCMAKE_BUILD_TYPE=Release -DQUORVANE_M32=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build build32 -j $(JOBS)

asan:
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build build-asan -j $(JOBS)

# Cross builds: Windows 64-bit and 32-bit (MinGW-w64), Linux on 64-bit ARM
# (clang). Their tests run under wine and qemu-user (tests/cross/).
CROSS_FLAGS = -DCMAKE_BUILD_TYPE=Release -DQUORVANE_TESTS=OFF $(CMAKE_FLAGS)

win64:
	cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw64.cmake $(CROSS_FLAGS) >/dev/null
	cmake --build build-win64 -j $(JOBS)

win32:
	cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw32.cmake $(CROSS_FLAGS) >/dev/null
	cmake --build build-win32 -j $(JOBS)

arm64:
	cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64.cmake $(CROSS_FLAGS) >/dev/null
	cmake --build build-arm64 -j $(JOBS)

# libFuzzer targets (clang): build-fuzz/fuzz_protocol, fuzz_fen, fuzz_book.
fuzzbuild:
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
		-DQUORVANE_FUZZ=ON -DQUORVANE_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets

run: build
	build/quorvane

check: build build32 asan fuzzbuild win64 win32 arm64
	bash tests/run-all.sh

match: build
	bash tests/match/run.sh -t $(TC) -j $(MATCH_JOBS) $(GAMES)

fuzz: fuzzbuild
	bash tests/fuzz/run.sh -s $(SECONDS)

install: build
	install -d $(DESTDIR)$(BINDIR) $(DESTDIR)$(MANDIR) $(DESTDIR)$(PLUGINDIR)
	install -m 755 $(ENGINE_BIN) $(DESTDIR)$(BINDIR)/quorvane
	install -m 644 doc/quorvane.6 $(DESTDIR)$(MANDIR)/quorvane.6
	sed 's|@ENGINE@|$(BINDIR)/quorvane|' doc/quorvane.eng.in >$(DESTDIR)$(PLUGINDIR)/quorvane.eng
	chmod 644 $(DESTDIR)$(PLUGINDIR)/quorvane.eng

uninstall:
	rm -f $(DESTDIR)$(BINDIR)/quorvane $(DESTDIR)$(MANDIR)/quorvane.6 $(DESTDIR)$(PLUGINDIR)/quorvane.eng

clean:
	rm -rf build build32 build-asan build-fuzz build-win64 build-win32 build-arm64
