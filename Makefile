# The front door: each target installs what is missing (Debian 12, as root),
# then builds what it needs.
BUILD ?= build
JOBS ?= $(shell nproc)
# How the release exe runs end to end: auto, native, emulated or none
# (cmake/Native.cmake); `make test RELEASE_E2E=emulated` takes the emulated
# path even where the kernel runs 32-bit code.
RELEASE_E2E ?= auto

.PHONY: all deps build dist test run clean bench

all: build

deps:
	@bash tools/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENVAR_RELEASE_E2E=$(RELEASE_E2E)
	cmake --build $(BUILD) -j $(JOBS)

dist: build
	@echo "release folder: dist/quenvar"

# The path taken is said first and last, so that a green run on one kind of
# machine is not taken for the other.
test: build
	@cat $(BUILD)/release-e2e.txt
	@cd $(BUILD) && ctest --output-on-failure --timeout 300 -j $(JOBS); rc=$$?; cat release-e2e.txt; exit $$rc

run: build
	@bash tools/run.sh $(BUILD)

# Benchmarks in their own build folder and Wine prefix; prints one table.
BENCH_BUILD ?= $(BUILD)
bench: deps
	python3 -B bench/run.py --build $(BENCH_BUILD)

clean:
	rm -rf $(BUILD) dist
