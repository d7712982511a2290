# Thin wrappers: every target installs what it is missing, configures and builds first,
# and builds only what it needs.
BUILD ?= build
CMAKE_FLAGS ?=
# The program folder: the program runs from here and keeps its ledger here, outside the
# build tree, so `make clean` never touches it.
PROGRAM_DIR ?= $(HOME)/tallumo
# Compiled objects are shared between clones of the project (CI builds a fresh clone).
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= true
# ccache keeps what was compiled before, when it is there.
CCACHE_FLAGS = $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# The developer builds: warnings are errors.
DEV_FLAGS = -DTALLUMO_WERROR=ON $(CCACHE_FLAGS)
# The groups of scripts/install-deps a target needs; each target names its own.
DEPS ?= run
# The package is built in a folder of its own, as Release, for /usr.
DEB_BUILD ?= build-deb

.PHONY: run install-program test build configure deps bench screenshots fuzz clean format deb

run: install-program
	cd "$(PROGRAM_DIR)" && exec ./tallumo

install-program: DEPS = run
install-program: configure
	cmake --build $(BUILD) --target tallumo
	bash scripts/install-program "$(BUILD)/bin/tallumo" "$(PROGRAM_DIR)"

test: DEPS = test
test: build
	cd $(BUILD) && ctest --output-on-failure -j$$(nproc)

build: DEPS = test
build: configure
	cmake --build $(BUILD)

configure: deps
	@if [ ! -f $(BUILD)/build.ninja ]; then cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(DEV_FLAGS) $(CMAKE_FLAGS); fi

deps:
	@bash scripts/install-deps $(DEPS)

bench: DEPS = bench
bench: configure
	cmake -S . -B $(BUILD) -DTALLUMO_BUILD_BENCH=ON
	cmake --build $(BUILD) --target tallumo_bench tallumo_bench_gui tallumo_bench_import
	./$(BUILD)/bin/tallumo_bench

screenshots: DEPS = test
screenshots: configure
	cmake --build $(BUILD) --target tallumo_screenshots
	bash scripts/screenshots $(BUILD)

# libFuzzer on the file readers, FUZZ_SECONDS each (clang build in build-fuzz/).
FUZZ_SECONDS ?= 60
fuzz: DEPS = fuzz
fuzz: deps
	bash scripts/fuzz $(FUZZ_SECONDS)

format: DEPS = format
format: deps
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# The Debian package in $(DEB_BUILD)/, checked by lintian.
deb: DEPS = deb
deb: deps
	@if [ ! -f $(DEB_BUILD)/build.ninja ]; then cmake -S . -B $(DEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF -DTALLUMO_BUILD_BENCH=OFF $(CCACHE_FLAGS) $(CMAKE_FLAGS); fi
	cmake --build $(DEB_BUILD) --target tallumo tallumo_desktop_data
	cd $(DEB_BUILD) && cpack -G DEB
	lintian --fail-on error $(DEB_BUILD)/tallumo_*.deb

clean:
	rm -rf $(BUILD)
