# The two commands of the README: `make demo` and `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
DEMO       := $(BUILD)/demo
CMAKE_GEN  := -G Ninja
CTEST      := ctest --output-on-failure -j 2

.PHONY: all deps build demo test test-release test-asan fuzz sample clean

all: build

deps:
	@tools/deps.sh

build: deps
	@cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD)

# Builds both tools and runs them on a copy of the sample BBS, where C: is $(DEMO).
demo: build
	@rm -rf $(DEMO) && mkdir -p $(DEMO)/BBS/DATA $(DEMO)/MENU
	@cp examples/BBS/DATA/* $(DEMO)/BBS/DATA/ && cp examples/MENU/*.ANS $(DEMO)/MENU/
	@cp examples/LISTER.CFG $(DEMO)/
	@cd $(DEMO) && DOS_DRIVE_C=$(CURDIR)/$(DEMO) $(CURDIR)/$(BUILD)/lister/veldrin LISTER.CFG; \
	  rc=$$?; echo; echo "veldrin exit code $$rc; listing: $(DEMO)/BBS/ALLFILES.TXT"
	@cd $(DEMO)/MENU && DOS_DRIVE_C=$(CURDIR)/$(DEMO) $(CURDIR)/$(BUILD)/menu/marbeck 'C:\BBS\DATA'; \
	  rc=$$?; echo "marbeck exit code $$rc; menu: $(DEMO)/MENU/FBLIST.ANS"

test: test-release test-asan

test-release: deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD)
	cd $(BUILD) && $(CTEST)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON
	cmake --build $(ASAN_BUILD)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 $(CTEST)

# Re-makes the sample BBS data folder from its description.
sample: build
	$(BUILD)/examples/make_sample_bbs examples/sample_bbs.txt examples/BBS/DATA

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz

# Runs every fuzz target for FUZZ_SECONDS (default 60) each.
fuzz:
	tools/fuzz.sh $(FUZZ_SECONDS)

# --- Windows: VELDRIN.EXE and MARBECK.EXE for 64-bit and 32-bit Windows, cross-built with
# mingw-w64 and tested under Wine. ---
WIN64_BUILD ?= build-win64
WIN32_BUILD ?= build-win32
WINDOWS_BUILDS := $(WIN64_BUILD):x86_64 $(WIN32_BUILD):i686

.PHONY: deps-windows windows test-windows package-windows clean-windows

deps-windows:
	@tools/deps-windows.sh

# The two programs of each target; the tests are built by test-windows.
windows: deps-windows
	@set -e; for b in $(WINDOWS_BUILDS); do \
	  dir=$${b%%:*}; arch=$${b##*:}; \
	  cmake -S . -B $$dir $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release \
	    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-$$arch.cmake >/dev/null; \
	  cmake --build $$dir --target veldrin marbeck; \
	  echo "$$dir: $$dir/lister/VELDRIN.EXE $$dir/menu/MARBECK.EXE"; \
	done

test-windows: windows
	@set -e; for b in $(WINDOWS_BUILDS); do \
	  dir=$${b%%:*}; \
	  cmake --build $$dir; \
	  (cd $$dir && ../tools/wine-session.sh $(CTEST)); \
	done

package-windows: windows
	tools/package-windows.sh $(WIN64_BUILD) win64
	tools/package-windows.sh $(WIN32_BUILD) win32

clean-windows:
	rm -rf $(WIN64_BUILD) $(WIN32_BUILD) build-wine
