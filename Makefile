# Quick start: `make run` opens the album manager, `make test` runs every test.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS = -DCMAKE_BUILD_TYPE=Release

.PHONY: all deps test-deps configure build program run test package install bench fuzz clean

all: build

deps:
	@bash tools/install-deps.sh run

test-deps:
	@bash tools/install-deps.sh test

configure: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The program alone (with the helper it starts), not the tests and tools.
program: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target quilbo

# The program on your own album store, ~/.local/share/quilbo2009/pdate.pdb,
# made empty on your first start.
run: program
	@$(BUILD_DIR)/bin/quilbo

test: test-deps build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# A Debian package in $(BUILD_DIR)/, for `sudo apt install ./quilbo2009_*.deb`.
package: build
	@cd $(BUILD_DIR) && cpack -G DEB >/dev/null && ls $(CURDIR)/$(BUILD_DIR)/quilbo2009_*.deb

install: build
	@cmake --install $(BUILD_DIR)

bench: test-deps
	@cmake -S . -B $(BUILD_DIR)-bench $(CMAKE_FLAGS) -DQUILBO_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(BUILD_DIR)-bench -j $(JOBS)

# The fuzz targets (fuzz/), built with clang's libFuzzer and sanitizers,
# each run for FUZZ_SECONDS on a corpus kept in $(BUILD_DIR)-fuzz/corpus/.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = fuzz_decoder_requests fuzz_decoder_replies
fuzz:
	@bash tools/install-deps.sh fuzz
	@cmake -S . -B $(BUILD_DIR)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DQUILBO_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(BUILD_DIR)-fuzz -j $(JOBS) --target $(FUZZ_TARGETS)
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(BUILD_DIR)-fuzz/corpus/$$t && \
	  QUILBO_FUZZ_CORPUS=$(BUILD_DIR)-fuzz/corpus/$$t $(BUILD_DIR)-fuzz/fuzz/$$t $(BUILD_DIR)-fuzz/corpus/$$t \
	    -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=4096 -timeout=30 -print_final_stats=1 || exit 1; \
	done

# Removes build products only; no album store lives in the build folders.
clean:
	@if [ -d $(BUILD_DIR) ]; then cmake --build $(BUILD_DIR) --target clean; fi
