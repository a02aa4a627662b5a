# Every entry point: `make run` and `make test` (the README's two commands), the site, the
# Debian package, and the checks CI runs besides the tests (.ci/run calls these targets).
BUILD ?= build
JOBS ?= $(shell nproc)

# The site: both programs compiled to WebAssembly and their pages, in $(SITE). Its data files
# come from the native build, whose browser tests serve it. Debian's emscripten runs its tools
# with node, which must find the modules Debian installs for it.
BUILD_WEB ?= build-web
SITE = $(abspath $(BUILD_WEB))/site
WEB_PORT ?= 8000
export NODE_PATH := /usr/share/nodejs$(if $(NODE_PATH),:$(NODE_PATH))

# The Debian packages: a build of its own for the prefix /usr, where the library looks for its
# data, with the compiler and linker flags Debian builds its packages with (all hardening, no
# debugging information: the packages are stripped), and cpack.
BUILD_PACKAGE ?= build-package
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CFLAGS_MAINT_STRIP=-g \
	DEB_CXXFLAGS_MAINT_STRIP=-g dpkg-buildflags --get

# The sanitized build and the fuzz targets' seconds each in `make fuzz`.
BUILD_ASAN ?= build-asan
FUZZ_SECONDS ?= 30

.PHONY: setup build run test clean web serve-web package check-format sanitize fuzz

setup:
	BUILD_WEB=$(BUILD_WEB) ./scripts/setup

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DINK_WEB_SITE=$(SITE) \
		-DINK_PACKAGE_DIR=$(abspath $(BUILD_PACKAGE)) -DINK_WEB_BUILD=$(abspath $(BUILD_WEB))
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/inkcraft

# The browser tests run beside the rest, WEB_JOBS at a time (by default one for each job, at
# most 12: each holds a browser of a few hundred MB, and on 2 cores two a job starve each other
# past their time limits), their report printed after the others'.
WEB_JOBS ?= $(shell n=$(JOBS); [ $$n -le 12 ] || n=12; echo $$n)
test: build web package
	@status=0; \
	ctest --test-dir $(BUILD) --output-on-failure -j $(WEB_JOBS) -L web \
		>$(BUILD)/web-tests.log 2>&1 & web=$$!; \
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE web || status=1; \
	wait $$web || status=1; \
	echo "The browser tests ($(BUILD)/web-tests.log):"; cat $(BUILD)/web-tests.log; \
	exit $$status

web: build
	emcmake cmake -S . -B $(BUILD_WEB) -DCMAKE_BUILD_TYPE=Release \
		-DINK_NATIVE_DATA_DIR=$(abspath $(BUILD))/share/inkcraft -DINK_WEB_SITE=$(SITE) >/dev/null
	cmake --build $(BUILD_WEB) -j $(JOBS)

serve-web: web
	@echo "inkcraft on the web: http://127.0.0.1:$(WEB_PORT)/ (player: /player.html); Ctrl+C stops"
	cd $(SITE) && python3 -m http.server --bind 127.0.0.1 $(WEB_PORT)

package: setup
	cmake -S . -B $(BUILD_PACKAGE) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
		-DINK_TESTS=OFF -DCMAKE_C_FLAGS="$$($(DEB_FLAGS) CPPFLAGS) $$($(DEB_FLAGS) CFLAGS)" \
		-DCMAKE_CXX_FLAGS="$$($(DEB_FLAGS) CPPFLAGS) $$($(DEB_FLAGS) CXXFLAGS)" \
		-DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)" >/dev/null
	cmake --build $(BUILD_PACKAGE) -j $(JOBS)
	cd $(BUILD_PACKAGE) && cpack

# The C++ files as .clang-format says.
check-format: setup
	./scripts/check-format

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, in $(BUILD_ASAN).
sanitize: setup
	BUILD_ASAN=$(BUILD_ASAN) JOBS=$(JOBS) ./scripts/sanitize-tests

# Every fuzz target for $(FUZZ_SECONDS) seconds from its committed corpus, in build-fuzz.
fuzz: setup
	JOBS=$(JOBS) ./scripts/fuzz-smoke $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(BUILD_WEB) $(BUILD_PACKAGE)
