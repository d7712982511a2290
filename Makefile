# Thin wrappers: every target installs what is missing, configures and builds first.
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: run test build deps bench screenshots fuzz clean format

run: build
	./$(BUILD)/bin/tallumo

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
	rm -rf $(BUILD) build-fuzz
