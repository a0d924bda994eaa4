#!/bin/sh
# Runs a window test with settings, data and cache folders of its own, made
# fresh for the run: the test neither reads nor changes what the user running
# it keeps there (the output window's place, the recent service files, the
# chosen Bible).
home=$(mktemp -d "${TMPDIR:-/tmp}/halvyn-test-home-XXXXXX") || exit 1
XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" "$@"
status=$?
rm -rf "$home"
exit $status
