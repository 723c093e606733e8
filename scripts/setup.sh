#!/usr/bin/env bash
# What the scripts at the top of the tree share, sourced by each of them:
#
#   cellora_install SET BUILD   installs the Debian packages that are missing
#                               (SET: none for ./run.sh, test, fuzz, bench,
#                               package for scripts/package.sh or arm64 for
#                               scripts/package-arm64.sh), apt-get's output in
#                               BUILD/apt.log; needs root only when something
#                               is missing
#   cellora_as_owner SCRIPT ARGS...
#                               run as root in a tree that is someone else's,
#                               runs SCRIPT again as the tree's owner, so that
#                               no file in the tree becomes root's
#   cellora_check_build BUILD [FOLDER...]
#                               refuses a build tree that is not all ours
#                               (FOLDERs of it, which the script never
#                               writes in, aside)
#   cellora_test_env BUILD      keeps the tests' caches in BUILD
#   cellora_ctest BUILD ARGS... runs ctest, then says why tests were skipped
#   cellora_package_configure BUILD CMAKE_ARGS...
#                               configures BUILD as the Debian packages are
#                               built (scripts/package.sh; bench/run measures
#                               that build)
set -euo pipefail

cellora_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

cellora_packages() {
    # Building and running the three programs: the compiler, ncurses, GTK 4
    # and the resource compiler (the mingw-w64 binutils' windres; not the
    # Windows compiler, which only the tests' Windows build needs).
    local packages=(cmake ninja-build g++ pkg-config libncurses-dev
                    libgtk-4-dev binutils-mingw-w64-x86-64)
    local package=(python3 dpkg-dev file lintian debootstrap
                   desktop-file-utils appstream)
    case "${1:-}" in
        test)
            packages+=(libgtest-dev libgmock-dev python3 tmux
                       g++-mingw-w64-x86-64 wine wine64 xvfb xauth
                       x11-apps x11-utils netpbm xdotool weston mutter "${package[@]}") ;;
        package)
            packages+=("${package[@]}") ;;
        arm64)
            packages+=("${package[@]}" qemu-user-static binfmt-support) ;;
        fuzz)
            packages+=(clang "$(cellora_clang_runtime)") ;;
        bench)
            packages+=(libbenchmark-dev acpi python3 dpkg-dev file xvfb xauth xdotool) ;;
    esac
    printf '%s\n' "${packages[@]}"
}

# The sanitizers' and libFuzzer's run-time for the release's clang (its
# version is the release's: 14 on Debian 12, 19 on Debian 13).
cellora_clang_runtime() {
    local version
    version=$(apt-cache depends clang 2>/dev/null |
              sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -n 1)
    if [ -z "$version" ]; then
        case $(. /etc/os-release && echo "${VERSION_ID:-}") in
            12) version=14 ;;
            *) version=19 ;;
        esac
    fi
    echo "libclang-rt-$version-dev"
}

cellora_install() {
    local set=${1:-} build=${2:-build}
    local missing=()
    local p
    for p in $(cellora_packages "$set" | awk '!seen[$0]++'); do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Cellora needs these Debian packages, which are not installed: ${missing[*]}" >&2
        # What apt would fetch, as its package lists know it.
        LANGUAGE='' LC_ALL=C apt-get install --print-uris --no-install-recommends "${missing[@]}" \
            2>/dev/null </dev/null | grep -E '^(Need to get|After this operation)' | sed 's/^/  /' >&2 || true
        echo "Run this once as root to install them (sudo $0, or $0 as root); the build itself stays yours." >&2
        exit 1
    fi
    cellora_make_dir "$build"
    local log=$build/apt.log
    : >"$log"
    chown "$(stat -c %u:%g "$cellora_root")" "$log"
    echo "Installing the missing Debian packages (${missing[*]}); apt-get's output goes to $log" >&2
    echo "  updating apt's package lists ..." >&2
    # apt waits for a lock that another apt holds, rather than fail.  What
    # it will fetch and take on disk, and how far it is, are shown; the rest
    # of what it says goes to the log.
    if ! { apt-get -o DPkg::Lock::Timeout=600 update >>"$log" 2>&1 </dev/null &&
           LANGUAGE='' LC_ALL=C DEBIAN_FRONTEND=noninteractive \
               apt-get -o DPkg::Lock::Timeout=600 -o APT::Status-Fd=3 -o Dpkg::Progress-Fancy=0 \
               install -y --no-install-recommends "${missing[@]}" </dev/null 2>&1 3>&1 |
               cellora_apt_progress "$log"
         }; then
        echo "Installing the packages failed; the end of apt-get's output, all of it in $log:" >&2
        tail -n 15 "$log" >&2
        exit 1
    fi
}

# Reads apt-get's output with its status lines (APT::Status-Fd) mixed in:
# its sizes and its progress, by tens of percent (in place on a terminal),
# on standard error; everything else appended to LOG.
cellora_apt_progress() {
    local tty=0
    [ -t 2 ] && tty=1
    awk -F: -v logfile="$1" -v tty=$tty '
        function show(phase, percent,   step) {
            step = int(percent / 10) * 10
            # Not 0%: apt says that before it says what it will fetch.
            if (step == 0 || phase == last && step <= shown) return
            if (tty) printf "\r  %s: %d%%   ", phase, step > "/dev/stderr"
            else print "  " phase ": " step "%" > "/dev/stderr"
            last = phase; shown = step; open = tty
        }
        /^dlstatus:/ { show("downloading", $3); next }
        /^pmstatus:/ { show("installing", $3); next }
        { print >> logfile }
        /^(Need to get|After this operation)/ {
            if (open) print "" > "/dev/stderr"
            print "  " $0 > "/dev/stderr"; open = 0
        }
        END { if (open) print "" > "/dev/stderr" }'
}

# A folder that root makes in someone else's tree is made theirs.
cellora_make_dir() {
    [ -d "$1" ] && return 0
    mkdir -p "$1"
    chown "$(stat -c %u:%g "$cellora_root")" "$1"
}

cellora_as_owner() {
    [ "$(id -u)" -eq 0 ] || return 0
    local uid gid entry name home
    uid=$(stat -c %u "$cellora_root")
    [ "$uid" -eq 0 ] && return 0
    if ! entry=$(getent passwd "$uid"); then
        echo "This tree belongs to uid $uid, which has no account here: run it as its owner, or chown -R the tree." >&2
        exit 1
    fi
    IFS=: read -r name _ _ gid _ home _ <<<"$entry"
    echo "Building as $name, who owns $cellora_root." >&2
    # Root's own folders are no use to the owner: theirs come from their
    # account (a runtime folder only if their login has one).
    local runtime=()
    [ "$(stat -c %u "/run/user/$uid" 2>/dev/null)" = "$uid" ] &&
        runtime=("XDG_RUNTIME_DIR=/run/user/$uid")
    exec setpriv --reuid="$uid" --regid="$gid" --init-groups \
        env -u XDG_RUNTIME_DIR -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME \
            -u XDG_STATE_HOME -u MAIL \
            HOME="$home" USER="$name" LOGNAME="$name" "${runtime[@]}" "$@"
}

cellora_check_build() {
    local build=$1
    shift
    [ -e "$build" ] || return 0
    [ "$(id -u)" -eq 0 ] && return 0
    local skip=() folder
    for folder in "$@"; do skip+=(-path "$build/$folder" -prune -o); done
    local foreign
    foreign=$(find "$build" "${skip[@]}" ! -user "$(id -u)" -print -quit 2>/dev/null || true)
    [ -n "$foreign" ] || return 0
    # What ctest writes, in its Testing folder, is all that a run of ctest
    # as root leaves: that folder alone goes, not the whole build.
    local remove=$build
    [ -z "$(find "$build" -path "$build/Testing" -prune -o ! -user "$(id -u)" -print -quit 2>/dev/null)" ] &&
        remove=$build/Testing
    echo "$foreign belongs to $(stat -c %U "$foreign"), not to you (left by a run as root?), so $build can't be built in." >&2
    echo "Remove it as root, then run this again: sudo rm -rf $(realpath -m "$remove")" >&2
    exit 1
}

# The tests' environment: what the tools they run cache (compiled shaders,
# fonts) stays in BUILD, not in the home folder.
cellora_test_env() {
    local build
    build=$(cd "$1" && pwd)
    export XDG_CACHE_HOME=$build/cache MESA_SHADER_CACHE_DIR=$build/cache/mesa_shader_cache
}

# Runs ctest on BUILD with ARGS, then says why each test it skipped was
# skipped (ctest itself shows only their names); exits with ctest's status.
cellora_ctest() {
    local build=$1 status=0
    shift
    local results=$build/Testing/results.xml
    rm -f "$results"
    ctest --test-dir "$build" --output-on-failure --output-junit "$(cd "$build" && pwd)/Testing/results.xml" \
        "$@" || status=$?
    [ ! -f "$results" ] || python3 "$cellora_root/scripts/why-skipped.py" "$results" || true
    return $status
}

# The packages' build: Debian's flags for a package, with every hardening
# feature (the preprocessor's, _FORTIFY_SOURCE, go with the compilers', as
# debhelper does), the programs linked dynamically, installed under /usr.
# The build folder's path is mapped away as the tree's is, so that where it
# was built leaves no trace in the programs.  The C++ run-time alone is
# linked in: loading the shared one and its start-up doubles a start (some
# 1.2 ms against the 0.1 ms of the C library), and what takes security
# updates, the C library and ncurses, stays shared.
cellora_package_configure() {
    local build=$1
    shift
    mkdir -p "$build"
    build=$(cd "$build" && pwd)
    (
        cd "$cellora_root"
        flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
        cppflags="$(flags CPPFLAGS) -ffile-prefix-map=$build=."
        cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
            -DCELLORA_TESTS=OFF -DCELLORA_STATIC=OFF \
            -DCMAKE_C_FLAGS="$(flags CFLAGS) $cppflags" \
            -DCMAKE_CXX_FLAGS="$(flags CXXFLAGS) $cppflags" \
            -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS) -static-libstdc++ -static-libgcc" \
            "$@" >/dev/null
    )
}
