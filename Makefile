# The README's two commands, `make demo` and `make test`; `make` alone builds the tools.
BUILD       ?= build
TEST_BUILD  ?= build-test
ASAN_BUILD  ?= build-asan
CLANG_BUILD ?= build-clang
PREFIX      ?= /usr/local
DESTDIR     ?=
DEMO        := $(BUILD)/demo
# What the demo publishes beside the listing, and where it keeps its state.
DEMO_OPTIONS = --state=WWW/STATE.TXT --new=WWW/NEWFILES.TXT --atom=WWW/new.atom --json=WWW/files.json \
               --html=WWW/files.html --utf8=WWW/allfiles.txt
# One short line per test suite and every failure in full (tools/ctest-summary.sh).
CTEST       := $(CURDIR)/tools/ctest-summary.sh -j 2

# Ninja when it is there, else make. Looked at when a recipe runs, after `deps` may have
# installed ninja; a build folder keeps the generator it was first made with.
CMAKE_GEN   = $(if $(shell command -v ninja 2>/dev/null),-G Ninja,-G "Unix Makefiles")
# $(call configure,<folder>,<cmake options>)
configure   = cmake -S . -B $(1) $(if $(wildcard $(1)/CMakeCache.txt),,$(CMAKE_GEN)) $(2)

# A warning fails the test builds, made by those who change the code, and never the build
# of one who only installs or packages it with whatever compiler is newest.
VELDRIN_WERROR ?= OFF
test-release test-asan test-clang test-windows: VELDRIN_WERROR = ON

.PHONY: all help deps build demo install uninstall package test test-release test-asan test-clang bench fuzz sample clean

all: build

help:
	@echo "make [build]        build veldrin and marbeck in $(BUILD)/"
	@echo "make demo           build them and run both on the sample BBS in $(DEMO)/"
	@echo "make install        install under PREFIX (default /usr/local), in DESTDIR if set"
	@echo "make uninstall      remove what make install installed (same PREFIX, DESTDIR)"
	@echo "make package        the Debian package, in $(BUILD)/"
	@echo "make test           every test: release, ASan and UBSan, clang builds"
	@echo "make test-release   the tests of the release build ($(TEST_BUILD)/) alone"
	@echo "make windows        VELDRIN.EXE and MARBECK.EXE for 64- and 32-bit Windows"
	@echo "make test-windows   the Windows tests under Wine"
	@echo "make package-windows  the Windows zips, in $(BUILD)/"
	@echo "make deps-windows   install mingw-w64, Wine and zip"
	@echo "make sample         make the sample BBS again from its description"
	@echo "make bench          build and run the benchmark"
	@echo "make fuzz           run each fuzz target for FUZZ_SECONDS (default 60)"
	@echo "make clean          remove the Linux build folders"
	@echo "make clean-windows  remove the Windows build folders and the Wine prefix"

# `make package` wants dpkg-dev before the build, for Debian's hardening flags.
deps:
	@tools/deps.sh build $(if $(filter package,$(MAKECMDGOALS)),package)

# The two programs alone, without the tests, which need GoogleTest and libvterm and are
# built in $(TEST_BUILD).
build: deps
	@$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF -DVELDRIN_WERROR=$(VELDRIN_WERROR)) >/dev/null
	@cmake --build $(BUILD)
	@echo "Built $(BUILD)/lister/veldrin and $(BUILD)/menu/marbeck"

# Builds both tools and runs them on a copy of the sample BBS, where C: is $(DEMO); fails
# when either tool does.
demo: build
	@rm -rf $(DEMO) && mkdir -p $(DEMO)/BBS/DATA $(DEMO)/MENU $(DEMO)/WWW
	@cp examples/BBS/DATA/* $(DEMO)/BBS/DATA/ && cp examples/MENU/*.ANS $(DEMO)/MENU/
	@cp examples/LISTER.CFG $(DEMO)/
	@cd $(DEMO) && DOS_DRIVE_C=$(CURDIR)/$(DEMO) SOURCE_DATE_EPOCH=$$(( $$(date +%s) - 86400 )) \
	  $(CURDIR)/$(BUILD)/lister/veldrin LISTER.CFG $(DEMO_OPTIONS); \
	  rc=$$?; echo; echo "veldrin exit code $$rc; listing: $(DEMO)/BBS/ALLFILES.TXT; yesterday's run made the baseline"; exit $$rc
	@tools/demo-upload.sh $(DEMO)/BBS/DATA/GAMES.DIR
	@cd $(DEMO) && DOS_DRIVE_C=$(CURDIR)/$(DEMO) $(CURDIR)/$(BUILD)/lister/veldrin LISTER.CFG $(DEMO_OPTIONS); \
	  rc=$$?; echo; echo "veldrin exit code $$rc, after an upload; new files: $(DEMO)/WWW/NEWFILES.TXT, feed: $(DEMO)/WWW/new.atom"; \
	  echo "the page: file://$(CURDIR)/$(DEMO)/WWW/files.html"; exit $$rc
	@cd $(DEMO)/MENU && DOS_DRIVE_C=$(CURDIR)/$(DEMO) $(CURDIR)/$(BUILD)/menu/marbeck 'C:\BBS\DATA'; \
	  rc=$$?; echo "marbeck exit code $$rc; menu: $(DEMO)/MENU/FBLIST.ANS"; exit $$rc

# Installs the programs, their man pages, the README and the examples under PREFIX
# (default /usr/local), inside DESTDIR when that is set.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Removes what `make install` installed under the same PREFIX and DESTDIR, and in a DESTDIR
# the folders that are left empty.
uninstall:
	@tools/uninstall.sh "$(PREFIX)" "$(DESTDIR)"

# The Debian package of what `make install` installs, under /usr, built with Debian's
# hardening flags (cmake/debian_flags.cmake).
package: build
	@cd $(BUILD) && cpack -G DEB
	@ls $(BUILD)/*.deb

test: test-release test-asan test-clang

test-release:
	@tools/deps.sh build test
	@tools/deps-vnu.sh
	$(call configure,$(TEST_BUILD),-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=ON -DVELDRIN_WERROR=$(VELDRIN_WERROR))
	cmake --build $(TEST_BUILD)
	cd $(TEST_BUILD) && $(CTEST)

test-asan:
	@tools/deps.sh build test
	$(call configure,$(ASAN_BUILD),-DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON -DBUILD_TESTS=ON -DVELDRIN_WERROR=$(VELDRIN_WERROR))
	cmake --build $(ASAN_BUILD)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 $(CTEST)

# The suite once more, built with clang: the other compiler a packager may use warns of
# other things and accepts other code. It takes about as long as the release build.
test-clang:
	@tools/deps.sh build test clang
	CC=clang CXX=clang++ $(call configure,$(CLANG_BUILD),-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=ON -DVELDRIN_WERROR=$(VELDRIN_WERROR))
	cmake --build $(CLANG_BUILD)
	cd $(CLANG_BUILD) && $(CTEST)

# Re-makes the sample BBS data folder from its description.
sample: build
	@cmake --build $(BUILD) --target make_sample_bbs
	$(BUILD)/examples/make_sample_bbs examples/sample_bbs.txt examples/BBS/DATA

# Builds the benchmark's programs and runs it (bench/README.md).
bench: build
	bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(ASAN_BUILD) $(CLANG_BUILD) build-fuzz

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

# A build folder keeps the options it was made or last tested with: test-windows asks for
# the tests and for warnings as errors, and windows and package-windows change neither, so
# that the zips made after the tests build nothing again. VELDRIN_WERROR given on the
# command line is passed on.
WINDOWS_OPTIONS = $(if $(filter command line environment,$(origin VELDRIN_WERROR)),-DVELDRIN_WERROR=$(VELDRIN_WERROR))
test-windows: WINDOWS_OPTIONS = -DBUILD_TESTS=ON -DVELDRIN_WERROR=$(VELDRIN_WERROR)
# $(call windows_build,<folder>,<arch>): configures the folder (the toolchain and the build
# type when it is new) and builds the two programs in it.
define windows_build
@cmake -S . -B $(1) $(if $(wildcard $(1)/CMakeCache.txt),,$(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-$(2).cmake) $(WINDOWS_OPTIONS) >/dev/null
@cmake --build $(1) --target veldrin marbeck
@echo "$(1): $(1)/lister/VELDRIN.EXE $(1)/menu/MARBECK.EXE"
endef

# The two programs of each target; the tests are built by test-windows.
windows: deps-windows
	$(call windows_build,$(WIN64_BUILD),x86_64)
	$(call windows_build,$(WIN32_BUILD),i686)

test-windows: windows
	@set -e; for b in $(WINDOWS_BUILDS); do \
	  dir=$${b%%:*}; \
	  cmake --build $$dir; \
	  (cd $$dir && $(CURDIR)/tools/wine-session.sh $(CTEST)); \
	done

# The zips go beside the other build products in $(BUILD), not into the source folder.
package-windows: windows
	tools/package-windows.sh $(WIN64_BUILD) win64 $(BUILD)
	tools/package-windows.sh $(WIN32_BUILD) win32 $(BUILD)

clean-windows:
	rm -rf $(WIN64_BUILD) $(WIN32_BUILD) build-wine
