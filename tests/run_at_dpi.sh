#!/bin/bash
# Runs a Windows test program under Wine at another display resolution: the
# prefix's LogPixels is set for the programs started from here on and put
# back to 96 when the program ends, whatever its outcome.
#
#   tests/run_at_dpi.sh PPI PROGRAM.exe [ARGS...]
# Environment: VCL_SOURCE_DIR (set by ctest).
set -euo pipefail
source "$VCL_SOURCE_DIR/scripts/common.sh"

ppi=$1
shift
trap 'vcl_wine_dpi 96' EXIT
vcl_wine_dpi "$ppi"
wine "$@"
