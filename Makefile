# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: setup build run test clean web serve-web

setup:
	./scripts/setup

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/inkcraft

test: build web
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The site: both programs compiled to WebAssembly and their pages, in $(BUILD_WEB)/site.
# Its data files come from the native build. Debian's emscripten runs its tools with node,
# which must find the modules Debian installs for it.
BUILD_WEB ?= build-web
WEB_PORT ?= 8000
export NODE_PATH := /usr/share/nodejs$(if $(NODE_PATH),:$(NODE_PATH))

web: build
	emcmake cmake -S . -B $(BUILD_WEB) -DCMAKE_BUILD_TYPE=Release \
		-DINK_NATIVE_DATA_DIR=$(abspath $(BUILD))/share/inkcraft >/dev/null
	cmake --build $(BUILD_WEB) -j $(JOBS)

serve-web: web
	@echo "inkcraft on the web: http://127.0.0.1:$(WEB_PORT)/ (player: /player.html); Ctrl+C stops"
	cd $(BUILD_WEB)/site && python3 -m http.server --bind 127.0.0.1 $(WEB_PORT)

clean:
	rm -rf $(BUILD) $(BUILD_WEB)
