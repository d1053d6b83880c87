# The two set-up commands: `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build deps configure clean bench deb deb-check sanitize

deps:
	bash scripts/install-deps.sh

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
	  cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo; \
	fi

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/bin/kalvero2

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The Debian package, left in the project folder: `sudo apt install ./kalvero2_*.deb`.
deb: build
	rm -rf $(BUILD_DIR)/deb
	cd $(BUILD_DIR) && cpack -G DEB --config CPackConfig.cmake
	cp $(BUILD_DIR)/deb/kalvero2_*.deb .

# Builds the package and checks it (lintian, validators, the programs run from it); `make test`
# runs the same check as the CTest test packaging.deb.
deb-check: build
	cd $(BUILD_DIR) && ctest -L packaging --output-on-failure

clean:
	rm -rf $(BUILD_DIR)

# Benchmarks are built and run on demand, never by `make test`.
bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_BUILD_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	bash scripts/mariadb-test-server.sh start $(CURDIR)/build-bench/mariadb 33399
	KV_MARIADB_HOST=127.0.0.1 KV_MARIADB_PORT=33399 KV_MARIADB_USER=kvtest KV_MARIADB_PASSWORD=kvtest \
	  sh -c 'status=0; for b in build-bench/bin/bench_*; do "$$b" || status=1; done; exit $$status'; \
	  status=$$?; bash scripts/mariadb-test-server.sh stop $(CURDIR)/build-bench/mariadb 33399; exit $$status

# The whole suite under AddressSanitizer and UBSan, in its own build folder; not part of `make test`.
SANITIZE_DIR ?= build-sanitize
sanitize: deps
	@if [ ! -f $(SANITIZE_DIR)/build.ninja ]; then \
	  cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_SANITIZE=ON; \
	fi
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
	  ctest --output-on-failure -j $(JOBS)
