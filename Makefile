BUILD_DIR ?= build
SETTINGS ?= sandbox
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

frontend_sources := $(shell find frontend -path frontend/node_modules -prune -o -path frontend/dist -prune -o -type f -print)
# Each deployment has a front end of its own: its settings are built into the bundle.
frontend_dist := frontend/dist/$(SETTINGS)
configure = cmake -S . -B $(BUILD_DIR) -G Ninja -DQUILLORA_SETTINGS=$(SETTINGS) -DQUILLORA_FRONTEND_DIST=$(abspath $(frontend_dist))

.PHONY: setup build build-app run test bench install fuzz

setup:
	tools/setup.sh

# A fresh clone has no front-end packages yet: install them rather than fail inside the build.
frontend/node_modules/.package-lock.json: frontend/package-lock.json
	@command -v npm >/dev/null || { echo "npm is missing: run \`make setup\` first" >&2; exit 2; }
	cd frontend && npm ci --no-audit --no-fund

$(frontend_dist)/index.html: $(frontend_sources) config/settings/$(SETTINGS).json frontend/node_modules/.package-lock.json
	cd frontend && QUILLORA_SETTINGS=$(SETTINGS) npx --no-install vite build --logLevel warn --outDir dist/$(SETTINGS)

build: $(frontend_dist)/index.html
	$(configure)
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The application alone, without the tests and benchmarks.
build-app: $(frontend_dist)/index.html
	$(configure)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target quillora

run: setup
	$(MAKE) build-app
ifeq ($(SETTINGS),sandbox)
	node sandbox/with-sandbox.js --settings config/settings/sandbox.json --token-file "$${XDG_CACHE_HOME:-$$HOME/.cache}/quillora-sandbox/tokens.json" -- $(BUILD_DIR)/quillora
else
	$(BUILD_DIR)/quillora
endif

# Ends with each benchmark's smallest round, untimed: a benchmark that no longer runs fails here.
test: setup
	tools/check-format.sh
	$(MAKE) build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	cd frontend && npx vitest run
	node --test sandbox/test/
	QUILLORA_APP=$(BUILD_DIR)/quillora tests/e2e/run
	BUILD_DIR=$(abspath $(BUILD_DIR)) bench/run-all --smoke

install: build-app
	PREFIX=$(PREFIX) DESTDIR=$(DESTDIR) SETTINGS=$(SETTINGS) tools/install.sh $(BUILD_DIR)

# Every benchmark, each in a network namespace of its own where it needs the fixed ports.
bench: build
	BUILD_DIR=$(abspath $(BUILD_DIR)) bench/run-all

# New inputs go to scratch folders first, so the committed corpora only grow by hand.
FUZZ_SECONDS ?= 300
fuzz: $(frontend_dist)/index.html
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQUILLORA_ZIP_FUZZ=ON -DQUILLORA_MESSAGE_FUZZ=ON -DQUILLORA_FRONTEND_DIST=$(abspath $(frontend_dist))
	cmake --build build-fuzz --target zip_fuzz message_fuzz
	mkdir -p /tmp/zipfuzz-work /tmp/messagefuzz-work
	build-fuzz/tests/native/downloads/zip/zip_fuzz -max_total_time=$(FUZZ_SECONDS) /tmp/zipfuzz-work tests/native/downloads/zip/corpus
	build-fuzz/tests/native/platform/message_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4096 /tmp/messagefuzz-work tests/native/platform/message_corpus
