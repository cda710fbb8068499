# make test : configure, build and run every test (installs missing test packages where it may)
# make demo : build and run the default programming job
BUILD ?= build
SANITIZE ?=
COMPILER ?=
JOBS ?= $(shell nproc)

.PHONY: test demo build deps clean

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DSANITIZE="$(SANITIZE)" $(if $(COMPILER),-DCMAKE_CXX_COMPILER=$(COMPILER)) >/dev/null
	cmake --build $(BUILD) -j$(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j$(JOBS)

demo: build
	$(BUILD)/tools/nandjob

clean:
	rm -rf $(BUILD) build-san build-clang
