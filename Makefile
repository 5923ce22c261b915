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
# The version of the sources, the packages and the greeting.
VERSION := $(shell head -n 1 debian/changelog | awk '{ print $$2 }' | tr -d '()')
# Every file of the sources: those git knows, less any deleted since.
SOURCES = $(shell git ls-files --cached --others --exclude-standard | while read -r f; do [ -f "$$f" ] && echo "$$f"; done)
# make match: games against fairymax under xboard, MOVES/SECONDS per control;
# UCI=1: the engine in UCI mode behind polyglot; CHESS960=1: Chess960 games;
# OPPONENT=stockfish or self in place of fairymax.
GAMES ?= 20
TC ?= 40/20
MATCH_JOBS ?= $(shell n=$$(( $$(nproc) / 3 )); [ $$n -gt 0 ] && echo $$n || echo 1)
# make fuzz: seconds per libFuzzer target.
SECONDS ?= 600

.PHONY: all run check test deps build build32 asan tsan fuzzbuild win64 win32 arm64 web serve-web deb dist dist-source dist-win64 dist-win32 match fuzz install uninstall clean

all: build build32

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	cmake --build build -j $(JOBS)

# clang's i686 code is the faster (about 10% more nodes per second than
# g++'s); its link-time optimisation needs llvm-ar and the linker's LLVM plugin.
build32:
	@# A folder configured for another compiler is configured afresh: CMake's
	@# own switch of compiler would drop the options given here, -m32 with them.
	@if [ -f build32/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++' build32/CMakeCache.txt; then \
		rm -rf build32/CMakeCache.txt build32/CMakeFiles; fi
	cmake -S . -B build32 -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release -DQUORVANE_M32=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build build32 -j $(JOBS)

asan:
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build build-asan -j $(JOBS)

# ThreadSanitizer (clang): the search threads, the input reader and the
# driver that reads input while they search.
tsan:
	cmake -S . -B build-tsan -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_TSAN=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build build-tsan -j $(JOBS) --target quorvane quorvane_tests quorvane-transcript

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

# make web: in build-web/, the page (index.html and all it loads, offline)
# and quorvane-node.js, the same WebAssembly engine for node, with threads
# (beside the script of its threads' workers); the engine's tools for node in
# build-web/engine/. The page has the engine twice: with threads, for a page
# served with cross-origin isolation, and without (build-web/plain), for any
# other server. Its libraries come from npm (web/package-lock.json).
# make serve-web: the page on localhost with the cross-origin isolation
# headers, PORT=8080 by default.
# Debian's emscripten reads Debian's acorn from NODE_PATH.
web serve-web: export NODE_PATH ?= /usr/share/nodejs
PORT ?= 8080
web:
	emcmake cmake -S . -B build-web/engine -DCMAKE_BUILD_TYPE=Release -DQUORVANE_TESTS=OFF -DQUORVANE_THREADS=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build build-web/engine -j $(JOBS)
	emcmake cmake -S . -B build-web/plain -DCMAKE_BUILD_TYPE=Release -DQUORVANE_TESTS=OFF -DQUORVANE_THREADS=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build build-web/plain -j $(JOBS) --target quorvane-worker
	install -m 755 build-web/engine/quorvane-node.js build-web/quorvane-node.js
	install -m 644 build-web/engine/quorvane-node.worker.js build-web/quorvane-node.worker.js
	cd web && { [ -d node_modules ] || npm ci --no-audit --no-fund; } && node build.mjs ../build-web

serve-web: web
	node tools/serve-web.mjs build-web $(PORT)

# make dist: in build-dist/, the source tarball and a zip per Windows word
# size: the engine, the README and the licence as text, and a sample book
# of the engine's own games.
dist: dist-source dist-win64 dist-win32

dist-source:
	mkdir -p build-dist
	@echo "tar -czf build-dist/quorvane-$(VERSION).tar.gz (the files git knows)"
	@tar -czf build-dist/quorvane-$(VERSION).tar.gz --sort=name --owner=0 --group=0 \
		--transform 's|^|quorvane-$(VERSION)/|' $(SOURCES)

dist-win64: win64
dist-win32: win32
dist-win64 dist-win32:
	rm -rf build-dist/$(subst dist-,,$@) && mkdir -p build-dist/$(subst dist-,,$@)/quorvane-$(VERSION)
	cd build-dist/$(subst dist-,,$@)/quorvane-$(VERSION) && \
		cp ../../../build-$(subst dist-,,$@)/quorvane.exe . && \
		sed 's/$$/\r/' ../../../README.md >README.txt && \
		sed 's/$$/\r/' ../../../COPYING >COPYING.txt && \
		sed 's/$$/\r/' ../../../doc/quorbook.pgn >quorbook.pgn
	rm -f build-dist/quorvane-$(VERSION)-$(subst dist-,,$@).zip
	cd build-dist/$(subst dist-,,$@) && zip -qrX ../quorvane-$(VERSION)-$(subst dist-,,$@).zip quorvane-$(VERSION)

# make deb: the Debian package, built from the source tarball in build-deb/.
deb: dist-source
	rm -rf build-deb && mkdir -p build-deb
	tar -xzf build-dist/quorvane-$(VERSION).tar.gz -C build-deb
	cd build-deb/quorvane-$(VERSION) && dpkg-buildpackage -us -uc -b >../build.log 2>&1 || { tail -n 30 ../build.log; exit 1; }
	ls build-deb/*.deb

# libFuzzer targets (clang): build-fuzz/fuzz_protocol, fuzz_fen, fuzz_book, fuzz_uci.
fuzzbuild:
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
		-DQUORVANE_FUZZ=ON -DQUORVANE_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets

run: build
	build/quorvane

# make check: the Debian packages that are missing (through sudo when not
# root), then every build and every test. make test: the quick tier, the
# unit and pipe tests of the 64-bit build. make deps: the packages alone.
check: deps
	$(MAKE) build build32 asan tsan fuzzbuild win64 win32 arm64 web deb dist
	bash tests/run-all.sh

test: build
	cd build && ctest --output-on-failure --no-tests=error

deps:
	bash tools/install-deps.sh

match: build
	bash tests/match/run.sh $(if $(filter 1,$(UCI)),-u -o build/match-uci) $(if $(filter 1,$(CHESS960)),-9) \
		$(if $(OPPONENT),-O $(OPPONENT)) -t $(TC) -j $(MATCH_JOBS) $(GAMES)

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
	rm -rf build build32 build-asan build-tsan build-fuzz build-win64 build-win32 build-arm64 build-web build-dist build-deb
