# Thin wrapper over CMake: 64-bit, 32-bit and sanitizer builds side by side.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Warnings are errors in CI.
ifeq ($(CI),true)
CMAKE_FLAGS += -DQUORVANE_WERROR=ON
endif

.PHONY: all run check build build32 asan clean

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

run: build
	build/quorvane

check: build build32 asan
	bash tests/run-all.sh

clean:
	rm -rf build build32 build-asan
