#!/bin/sh
# Runs a media test or benchmark in a private network namespace with only loopback up, so no packet
# can leave the machine. Without the namespace the run fails rather than passing unprotected.
if ! command -v unshare >/dev/null 2>&1; then
    echo "run-in-netns: unshare is missing; media tests need a private network namespace" >&2
    exit 1
fi
exec unshare -n sh -c 'ip link set lo up || { echo "run-in-netns: cannot bring lo up" >&2; exit 1; }; exec "$@"' \
    run-in-netns "$@"
