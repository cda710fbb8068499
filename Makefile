# make      : configure and build everything (build/ by default)
# make test : configure, build and run every test (installs missing test packages where it may)
# make demo : build and run the default programming job
BUILD ?= build
SANITIZE ?=
COMPILER ?=
# The library targets build with warnings as errors (WERROR=OFF to build them without).
WERROR ?= ON
# Parallel compiles: the processor count, capped by free memory (each compile peaks near 450 MB).
ifndef JOBS
JOBS := $(shell cores=$$(nproc); mem=$$(awk '/^MemAvailable:/ {print int($$2 / (450 * 1024))}' /proc/meminfo 2>/dev/null); \
	[ -n "$$mem" ] && [ "$$mem" -lt "$$cores" ] && cores=$$mem; [ "$$cores" -lt 1 ] && cores=1; echo $$cores)
endif
MAKEFLAGS += --no-print-directory

.PHONY: all test demo build deps clean

all: build
	@echo "built in $(BUILD)/; 'make test' builds and runs every test, 'make demo' runs the default programming job ($(BUILD)/tools/nandjob)"

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DSANITIZE="$(SANITIZE)" -DNANDALG_WERROR=$(WERROR) $(if $(COMPILER),-DCMAKE_CXX_COMPILER=$(COMPILER)) >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure --no-tests=error -j$(JOBS)

demo: build
	@$(BUILD)/tools/nandjob

clean:
	rm -rf $(BUILD) build-san build-clang
