# Build and run the engine, and run every test in every build. `make run`
# and `make test` first install what the machine lacks (scripts/setup.sh).
JOBS ?= $(shell nproc)
BUILD ?= build

.PHONY: all setup run build pgo test bench clean

all: build

setup:
	scripts/setup.sh

build:
	cmake -S . -B $(BUILD)/release -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD)/release -j $(JOBS) --target tarvendil

run: setup build
	./$(BUILD)/release/tarvendil

# A profile-guided program, $(BUILD)/pgo/tarvendil, measured no faster than
# the release build: an instrumented build runs the search and evaluation
# benches as the training run, then the same build directory is rebuilt with
# the profile it wrote.
pgo: setup
	rm -rf $(BUILD)/pgo/profile
	cmake -S . -B $(BUILD)/pgo -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVENDIL_TESTS=OFF -DTARVENDIL_PGO=generate
	cmake --build $(BUILD)/pgo -j $(JOBS) --target tarvendil_bench
	./$(BUILD)/pgo/tarvendil_bench search evaluation
	cmake -S . -B $(BUILD)/pgo -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVENDIL_TESTS=OFF -DTARVENDIL_PGO=use
	cmake --build $(BUILD)/pgo -j $(JOBS) --target tarvendil tarvendil_bench

test: setup
	BUILD=$(BUILD) JOBS=$(JOBS) scripts/test-all.sh

bench:
	cmake -S . -B $(BUILD)/release -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD)/release -j $(JOBS) --target tarvendil_bench
	./$(BUILD)/release/tarvendil_bench

clean:
	rm -rf $(BUILD)
