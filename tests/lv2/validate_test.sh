#!/bin/sh
# The bundle's Turtle checked against the LV2 vocabularies' own schemas (Debian's
# lv2_validate, from lv2-dev): every file of the bundle, no error.
#   validate_test.sh BUNDLE_DIR
set -u
bundle=$1
out=$(lv2_validate "$bundle"/*.ttl 2>&1)
status=$?
echo "$out" | grep -v '^Skipping file'
[ $status -eq 0 ] || { echo "lv2_validate failed ($status)"; exit 1; }
echo "$out" | grep -q "Found 0 errors" || { echo "lv2_validate found errors"; exit 1; }
