#!/bin/sh
# Runs a test program in a user and network namespace of its own whose loopback also carries 11.0.0.1, a
# public-looking address the fake cloud providers listen on. The namespace has no other interface, so no
# packet can leave the machine. Where namespaces (or the ip tool) are not available the program runs as it
# is, and its tests skip because the address is not local.
program="$1"
shift
if command -v ip >/dev/null 2>&1 && unshare -Urn sh -c "ip link set lo up" 2>/dev/null; then
  exec unshare -Urn sh -c 'ip link set lo up && ip addr add 11.0.0.1/32 dev lo && exec "$0" "$@"' "$program" "$@"
fi
exec "$program" "$@"
