#!/usr/bin/env bash
# Renders a man page with every groff warning on; any warning fails.
# Usage: man_page_test.sh PAGE
set -euo pipefail
page="$1"
warnings="$(LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$page" 2>&1)"
if [ -n "$warnings" ]; then
    echo "$page: groff warns:"
    echo "$warnings"
    exit 1
fi
