# Tovik: `make run` sets up, builds and starts the program against a local reference service;
# `make test` sets up, builds and runs every test.
SHELL := /bin/bash
ROOT := $(CURDIR)
BUILD := $(ROOT)/build
WASM_BUILD := $(BUILD)/wasm
NATIVE_BUILD := $(BUILD)/native
JOBS ?= $(shell nproc)
SERVICE_PORT ?= 8787
export NODE_PATH := /usr/share/nodejs

.PHONY: setup wasm native build run test test-unit test-service test-e2e bench clean

setup:
	@scripts/setup.sh

wasm: setup
	@[ -f $(WASM_BUILD)/CMakeCache.txt ] || emcmake cmake -S . -B $(WASM_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_CROSSCOMPILING_EMULATOR="/usr/bin/node;--no-experimental-fetch"
	cmake --build $(WASM_BUILD) -j $(JOBS)

native: wasm
	@[ -f $(NATIVE_BUILD)/CMakeCache.txt ] || cmake -S . -B $(NATIVE_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVIK_UI_DIST=$(WASM_BUILD)/dist
	cmake --build $(NATIVE_BUILD) -j $(JOBS)

build: native

run: build
	@scripts/run.sh

test: build
	@scripts/test.sh

bench: build
	@scripts/bench.sh

clean:
	rm -rf $(BUILD)
