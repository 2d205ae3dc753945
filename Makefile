# The two commands a newcomer needs: `make run` and `make test`.
.PHONY: all deps build run test test-plain test-sanitized fuzz bench clean install deb docs

BUILD       := build
BUILD_ASAN  := build-asan
BUILD_FUZZ  := build-fuzz
BUILD_BENCH := build-bench
JOBS        := $(shell nproc 2>/dev/null || echo 2)
FILE        ?=
FUZZ_SECONDS ?= 60

all: build

deps:
	@./scripts/install-deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DFIGED_WEB_SITE=$(abspath $(BUILD_WEB))/site -DFIGED_WEB_PYTHON=$(WEB_PYTHON)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Only the editor and what it links are built, so that it shows at once; the
# tests, tools and figtool wait for `make build` or `make test`. The editor
# ends with status 1 after a confirmed EXIT (or the close button): that is
# the normal way out, not a failure of the make.
run: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target figed
	$(BUILD)/figed $(FILE) || [ $$? -eq 1 ]

# axe-core, for the page tests' accessibility checks, as tests/web's lock
# gives it; installed again only when the lock changes, so that an
# installed copy serves without a network.
WEB_TEST_DEPS := tests/web/node_modules/.installed
$(WEB_TEST_DEPS): tests/web/package.json tests/web/package-lock.json
	cd tests/web && npm ci --no-audit --no-fund --prefer-offline
	touch $@

# Once the desktop and web builds are done, their tests, the sanitizer pass
# and the fuzzing run side by side (the tests wait for conditions, not for
# a quiet machine); each one's output is shown whole as it ends.
test: deps build web $(WEB_TEST_DEPS)
	@echo "make test: the tests, the sanitizer pass and the fuzzing, side by side"
	@$(MAKE) --no-print-directory -j 3 --output-sync=target run-test-plain test-sanitized fuzz

# The desktop tests, the end-to-end tests and the page tests, side by side
# in one ctest run (each end-to-end or page test has its own X server or
# browser); a failure is named by its test.
test-plain: build web $(WEB_TEST_DEPS)
	@$(MAKE) --no-print-directory run-test-plain

.PHONY: run-test-plain
run-test-plain:
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitized: deps
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DFIGED_SANITIZE=ON
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	cd $(BUILD_ASAN) && ASAN_OPTIONS=detect_leaks=1:exitcode=86 \
	    UBSAN_OPTIONS=print_stacktrace=1:exitcode=86 ctest --output-on-failure -j $(JOBS) -LE web

fuzz: deps
	CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFIGED_FUZZ=ON
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzz_figures_file fuzz_figfile
	./scripts/run-fuzz.sh $(BUILD_FUZZ)/tests/fuzz_figfile $$(( $(FUZZ_SECONDS) / 2 ))
	./scripts/run-fuzz.sh $(BUILD_FUZZ)/tests/fuzz_figures_file $$(( $(FUZZ_SECONDS) - $(FUZZ_SECONDS) / 2 ))

bench: deps web
	cmake -S . -B $(BUILD_BENCH) -DCMAKE_BUILD_TYPE=Release -DFIGED_BENCH=ON
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	./scripts/run-bench.sh $(BUILD_BENCH)

# The editor in a web page: static files in $(BUILD_WEB)/site, built with
# Debian's emscripten (whose JavaScript tools find acorn through NODE_PATH).
BUILD_WEB  := build-web
WEB_PORT   ?= 8000
WEB_PYTHON ?= /usr/bin/python3
EMSCRIPTEN_ENV := NODE_PATH=/usr/share/nodejs

.PHONY: web web-run test-web
# The page's icons are drawn by the desktop build's figed_icon.
web: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target figed_icon
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(BUILD_WEB) -DCMAKE_BUILD_TYPE=Release \
	  -DFIGED_ICON_TOOL=$(abspath $(BUILD))/tools/figed_icon
	$(EMSCRIPTEN_ENV) cmake --build $(BUILD_WEB) -j $(JOBS)

web-run: web
	$(WEB_PYTHON) scripts/serve_web.py $(BUILD_WEB)/site $(WEB_PORT)

# The page tests alone (make test-plain runs them too), in headless
# Chromium beside the desktop build for the same picks.
test-web: build web $(WEB_TEST_DEPS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L web

# Installs into $(DESTDIR)$(PREFIX): bin/, share/applications, share/icons,
# share/mime, share/man.
PREFIX  ?= /usr/local
DESTDIR ?=
DEB_DIR ?= $(BUILD)

# The programs are installed stripped, as a package ships them.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# The Debian package (the install above under /usr) into $(DEB_DIR).
deb: build
	cd $(BUILD) && cpack -G DEB -B "$(abspath $(DEB_DIR))"

# The README's screenshot (and figtool's export beside it) into docs/.
docs: build
	cmake --build $(BUILD) --target docs

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ) $(BUILD_BENCH) $(BUILD_WEB)
