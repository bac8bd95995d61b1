# Top-level driver: one command to set up, build and run each job.
#   make demo   - install packages, build, analyze, elaborate and simulate the bundled example
#   make demo-gui - the example's simulation executable in the graphical simulator
#   make check  - install packages, build, run the whole test suite
BUILD ?= build
JOBS  ?= $(shell nproc)
CTEST_JOBS ?= $(JOBS)

.PHONY: all deps configure-host configure-i386 build build-host build-i386 demo demo-gui check bench clean

all: build

deps:
	./scripts/install-deps

# A build tree is configured only when it has no complete configuration
# (cmake_install.cmake is written last): cmake --build reconfigures it by
# itself when its inputs change. TARN_CORPUS_DIR=<dir> on the command line
# configures again with that corpus directory.
ifeq ($(TARN_CORPUS_DIR),)
configure = test -f $(1)/cmake_install.cmake || cmake -S . -B $(1) $(2)
else
configure = cmake -S . -B $(1) $(2) -DTARN_CORPUS_DIR=$(abspath $(TARN_CORPUS_DIR))
endif

configure-host:
	$(call configure,$(BUILD),-DTARN_TARGET=host)

configure-i386:
	$(call configure,$(BUILD)/i386,-DTARN_TARGET=i386 -DTARN_BIN_DIR=$(abspath $(BUILD))/bin \
	      -DCMAKE_TOOLCHAIN_FILE=$(abspath cmake/toolchain-i386.cmake))

build-host: configure-host
	cmake --build $(BUILD) -j$(JOBS)

build-i386: build-host configure-i386
	cmake --build $(BUILD)/i386 -j$(JOBS)

build: deps build-host build-i386

# The whole chain on the bundled example: analysis, elaboration of its top
# level, and a simulation under orvtcl of the executable that the build
# assembles from examples/hello.s (no program of the tool chain writes *.vx).
# Only the programs it runs are built for it.
demo: deps configure-host configure-i386
	cmake --build $(BUILD) -j$(JOBS) --target tarnc tarnlink
	cmake --build $(BUILD)/i386 -j$(JOBS) --target orvtcl orv-probe example_vx
	cd examples && ../$(BUILD)/bin/tarnc -O../$(BUILD)/examples.lib hello.vhd ../$(BUILD)/hello.an
	cd $(BUILD) && bin/tarnlink hello.img hello.an hello_cfg
	$(BUILD)/bin/orvtcl -q $(BUILD)/i386/examples/hello.vx < examples/hello.tcl

# The same executable in orvwin, its signals traced by examples/hello.env
# (needs a display).
demo-gui: deps configure-host configure-i386
	cmake --build $(BUILD)/i386 -j$(JOBS) --target orvwin example_vx
	cd examples && ../$(BUILD)/bin/orvwin ../$(BUILD)/i386/examples/hello.vx hello.env

# ctest lists the skipped tests; their output (kept in LastTest.log) says why.
check: build
	cd $(BUILD) && ctest --output-on-failure -j$(CTEST_JOBS)
	@grep -ho "third-party corpus not found at [^ ]*" $(BUILD)/Testing/Temporary/LastTest.log \
	    | sort -u | sed 's/^/Skipped tests: /' || true

bench: build-host
	./bench/run-scanner-bench $(BUILD)/bin/tarnc
	./bench/run-structure-bench $(BUILD)/bin/tarnc
	./bench/run-elaboration-bench $(BUILD)/bin
	./bench/run-sdf-bench $(BUILD)/tests/sdf/sdf_read
	./bench/run-sdf-annotation-bench $(BUILD)/bin

clean:
	rm -rf $(BUILD)
