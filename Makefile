# The front door: each target installs what is missing (Debian 12, as root),
# then builds what it needs.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build dist test run clean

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

clean:
	rm -rf $(BUILD) dist
