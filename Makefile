# Top-level driver: one command to set up, build and run each job.
#   make demo   - install packages, build, analyze and elaborate the bundled example
#   make check  - install packages, build, run the whole test suite
BUILD ?= build
JOBS  ?= $(shell nproc)
CTEST_JOBS ?= $(JOBS)

.PHONY: all deps build build-host build-i386 demo check bench clean

all: build

deps:
	./scripts/install-deps

build-host:
	cmake -S . -B $(BUILD) -DTARN_TARGET=host
	cmake --build $(BUILD) -j$(JOBS)

build-i386: build-host
	cmake -S . -B $(BUILD)/i386 -DTARN_TARGET=i386 -DTARN_BIN_DIR=$(abspath $(BUILD))/bin \
	      -DCMAKE_TOOLCHAIN_FILE=$(abspath cmake/toolchain-i386.cmake)
	cmake --build $(BUILD)/i386 -j$(JOBS)

build: deps build-host build-i386

demo: build
	cd examples && ../$(BUILD)/bin/tarnc -O../$(BUILD)/examples.lib hello.vhd ../$(BUILD)/hello.an
	cd $(BUILD) && bin/tarnlink hello.img hello.an inverter rtl

check: build
	cd $(BUILD) && ctest --output-on-failure -j$(CTEST_JOBS)

bench: build-host
	./bench/run-scanner-bench $(BUILD)/bin/tarnc
	./bench/run-structure-bench $(BUILD)/bin/tarnc
	./bench/run-elaboration-bench $(BUILD)/bin
	./bench/run-sdf-bench $(BUILD)/tests/sdf/sdf_read
	./bench/run-sdf-annotation-bench $(BUILD)/bin

clean:
	rm -rf $(BUILD)
