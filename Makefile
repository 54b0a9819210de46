# The front door: each target installs what is missing (Debian 12, as root),
# then builds what it needs.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build dist test run clean bench

all: build

deps:
	@bash tools/install-deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

dist: build
	@echo "release folder: dist/quenvar"

test: build
	cd $(BUILD) && ctest --output-on-failure --timeout 300

run: build
	@bash tools/run.sh $(BUILD)

# Benchmarks in their own build folder and Wine prefix; prints one table.
BENCH_BUILD ?= $(BUILD)
bench: deps
	python3 -B bench/run.py --build $(BENCH_BUILD)

clean:
	rm -rf $(BUILD) dist
