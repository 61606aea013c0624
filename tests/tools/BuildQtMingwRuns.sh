#!/usr/bin/env bash
# tools/build-qt-mingw run twice at the same time, and stopped midway, with
# stand-ins for the programs it drives (dpkg-query, the cross compiler,
# apt-get, cmake) on PATH: the stand-in build counts its runs and takes a
# while, so the runs overlap.
#   $1  the source tree
#   $2  a scratch folder
set -uo pipefail

root=$1
work=$2
script=$root/tools/build-qt-mingw

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

rm -rf "$work"
mkdir -p "$work/bin"

stub() {
    cat >"$work/bin/$1"
    chmod +x "$work/bin/$1"
}
stub dpkg-query <<'EOF'
#!/bin/sh
printf '%s' '6.4.2+dfsg-10'
EOF
stub x86_64-w64-mingw32-g++-posix <<'EOF'
#!/bin/sh
echo 'stand-in compiler'
EOF
stub apt-get <<'EOF'
#!/bin/sh
# "source --print-uris" answers that a source entry exists; "source" unpacks.
case " $* " in
    *" --print-uris "*) exit 0 ;;
    *) mkdir -p qt6-base-6.4.2+dfsg ;;
esac
EOF
stub cmake <<'EOF'
#!/bin/sh
# Configure keeps the install prefix; the build counts itself and takes
# STUB_SECONDS; the install puts a Qt6Config.cmake below DESTDIR.
case $1 in
    -G)
        build=
        for arg; do
            case $arg in
                -DCMAKE_INSTALL_PREFIX=*) prefix=${arg#*=} ;;
            esac
        done
        while [ $# -gt 0 ]; do
            [ "$1" = -B ] && build=$2
            shift
        done
        mkdir -p "$build" && echo "$prefix" >"$build/prefix"
        ;;
    --build)
        echo built >>"$STUB_COUNT"
        echo '@@ 50% halfway'
        sleep "$STUB_SECONDS"
        echo '@@100% done'
        ;;
    --install)
        prefix=$(cat "$2/prefix")
        mkdir -p "$DESTDIR$prefix/lib/cmake/Qt6"
        echo 'stand-in' >"$DESTDIR$prefix/lib/cmake/Qt6/Qt6Config.cmake"
        ;;
esac
EOF

# run NAME SECONDS: the script with the stand-ins and the scratch cache, its output in
# $work/NAME.out and .err.
run() {
    env PATH="$work/bin:$PATH" XDG_CACHE_HOME="$work/cache" STUB_COUNT="$work/count" \
        STUB_SECONDS="$2" QV_JOBS=1 "$script" >"$work/$1.out" 2>"$work/$1.err"
}
builds() {
    [[ -f $work/count ]] && wc -l <"$work/count" || echo 0
}

# Two runs started together: one builds, the other waits and takes its result.
run first 3 &
first=$!
run second 3 &
second=$!
wait "$first" || fail "the first run failed: $(cat "$work/first.err")"
wait "$second" || fail "the second run failed: $(cat "$work/second.err")"
prefix=$(cat "$work/first.out")
[[ -n $prefix && $prefix == "$(cat "$work/second.out")" ]] ||
    fail "the runs name different prefixes: '$prefix', '$(cat "$work/second.out")'"
[[ $(builds) == 1 ]] || fail "Qt was built $(builds) times, not once"
grep -q 'waiting for it' "$work/first.err" "$work/second.err" ||
    fail "neither run waited for the other"
[[ -f $prefix/.complete && -f $prefix/lib/cmake/Qt6/Qt6Config.cmake ]] ||
    fail "the cache entry $prefix is not whole"
[[ ! -e $prefix.work ]] || fail "the work folder was left behind"
run third 0 || fail "a run with the entry made failed"
[[ $(builds) == 1 ]] || fail "a run with the entry made built again"

# A run stopped in the middle of its build leaves no entry; the next builds.
rm -rf "$work/cache" "$work/count"
setsid env PATH="$work/bin:$PATH" XDG_CACHE_HOME="$work/cache" STUB_COUNT="$work/count" \
    STUB_SECONDS=60 QV_JOBS=1 "$script" >/dev/null 2>&1 &
stopped=$!
for _ in $(seq 100); do
    [[ $(builds) == 1 ]] && break
    sleep 0.1
done
[[ $(builds) == 1 ]] || fail "the run to be stopped never reached its build"
kill -KILL -- "-$stopped"
wait "$stopped" 2>/dev/null
[[ ! -e $prefix ]] || fail "a stopped run left the entry $prefix"
env PATH="$work/bin:$PATH" XDG_CACHE_HOME="$work/cache" "$script" --prefix >/dev/null &&
    fail "a stopped run's entry counts as built"
run after 0 || fail "the run after a stopped one failed: $(cat "$work/after.err")"
[[ $(builds) == 2 && -f $prefix/.complete ]] || fail "the run after a stopped one did not build"
echo "build-qt-mingw: concurrent and stopped runs behave"
