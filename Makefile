# Thin wrappers: every target installs what is missing, configures and builds first.
BUILD ?= build
CMAKE_FLAGS ?=
# The program folder: the program runs from here and keeps its ledger here, outside the
# build tree, so `make clean` never touches it.
PROGRAM_DIR ?= $(HOME)/tallumo
# Compiled objects are shared between clones of the project (CI builds a fresh clone).
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= true

.PHONY: run install-program test build deps bench screenshots fuzz clean format

run: install-program
	cd "$(PROGRAM_DIR)" && exec ./tallumo

install-program: build
	bash scripts/install-program "$(BUILD)/bin/tallumo" "$(PROGRAM_DIR)"

test: build
	cd $(BUILD) && ctest --output-on-failure

build: deps
	@if [ ! -f $(BUILD)/build.ninja ]; then cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS); fi
	cmake --build $(BUILD)

deps:
	@bash scripts/install-deps

bench: build
	./$(BUILD)/bin/tallumo_bench

screenshots: build
	bash scripts/screenshots $(BUILD)

# libFuzzer on the file readers, FUZZ_SECONDS each (clang build in build-fuzz/).
FUZZ_SECONDS ?= 60
fuzz: deps
	bash scripts/fuzz $(FUZZ_SECONDS)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
