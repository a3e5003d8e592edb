#!/bin/sh
# Stands in for the system's web browser during the window tests: records each address it is given.
printf '%s\n' "$1" >> "$TOVIK_OPENED_LOG"
