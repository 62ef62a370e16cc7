# Build and run the engine, and run every test in every build.
JOBS ?= $(shell nproc)
BUILD ?= build

.PHONY: all run build test bench clean

all: build

build:
	cmake -S . -B $(BUILD)/release -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD)/release -j $(JOBS) --target tarvendil

run: build
	./$(BUILD)/release/tarvendil

test:
	BUILD=$(BUILD) JOBS=$(JOBS) scripts/test-all.sh

bench:
	cmake -S . -B $(BUILD)/release -G Ninja -DCMAKE_BUILD_TYPE=Release
	@if ls bench/*.cpp >/dev/null 2>&1; then \
		cmake --build $(BUILD)/release -j $(JOBS) --target tarvendil_bench && \
		./$(BUILD)/release/tarvendil_bench; \
	else \
		echo "No benchmarks yet: bench/ holds no sources."; \
	fi

clean:
	rm -rf $(BUILD)
