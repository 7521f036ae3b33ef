# The two commands a newcomer needs: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build run test test-unit test-e2e test-fenetre bench clean

all: build

deps:
	@bash scripts/installer-dependances.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  exec $(BUILD)/kobel-durim; \
	else \
	  echo "Pas d'affichage graphique : l'interface est servie dans le navigateur, à l'adresse ci-dessous."; \
	  exec $(BUILD)/kobel-durim-dev --hote; \
	fi

test: build
	@bash scripts/lancer-tests.sh $(BUILD)

bench: build
	@$(BUILD)/kobel_bench

clean:
	rm -rf $(BUILD)
