# Front door: every target installs what it needs, configures and builds.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
  CMAKE_FLAGS += -DQUILLO_WERROR=ON
endif

.PHONY: all build run test bench sanitize fuzz format clean

all: build

build:
	@scripts/setup.sh run
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Runs the program on the bundled puzzle, quillo-puzzle.txt in this folder, or on another
# one with PUZZLE=path (run from a scratch folder, since the program reads a fixed name).
run: build
ifdef PUZZLE
	@dir=$$(mktemp -d) && cp -- "$(PUZZLE)" "$$dir/quillo-puzzle.txt" && \
	  (cd "$$dir" && "$(CURDIR)/$(BUILD_DIR)/quillo"); status=$$?; rm -rf -- "$$dir"; exit $$status
else
	./$(BUILD_DIR)/quillo
endif

test:
	@scripts/setup.sh test
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

bench:
	@scripts/setup.sh bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUILLO_BENCH=ON $(CMAKE_FLAGS)
	cmake --build build-bench -j $(JOBS)
	scripts/bench.sh build-bench

format:
	clang-format -i $$(git ls-files '*.h' '*.cpp')

clean:
	rm -rf build build-bench build-sanitize build-fuzz
