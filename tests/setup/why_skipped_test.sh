#!/usr/bin/env bash
# After ctest, the scripts say why each skipped test was skipped, from what
# the test printed, which ctest itself shows for none of them: a table of
# tests that skip (or not) in each way ours do, run by ctest in a project of
# their own, and the reasons expected.
#   why_skipped_test.sh SETUP_SH WORK_DIR
set -euo pipefail
. "$1"
work=$(mkdir -p "$2" && cd "$2" && pwd)
rm -rf "$work/src" "$work/build"
mkdir -p "$work/src"

# name|what it prints (printf's format)|how it skips|the reason expected
cases=(
    "by_code|SKIPPED: no mirror\\\\n|code|no mirror"
    "by_code_on_stderr|checking\\\\nSKIP: wine is not installed\\\\n|stderr|wine is not installed"
    "with_a_log|SKIPPED: the root could not be made:\\\\nl1\\\\nl2\\\\nl3\\\\nl4\\\\nl5\\\\nl6\\\\n|code|the root could not be made:/l1/l2/l3/l4"
    "plain_last_line|looking for tmux\\\\ntmux is not installed\\\\n|code|tmux is not installed"
    "googletest|[ RUN      ] T.F\\\\nf.cpp:9: Skipped\\\\nroot reads any folder\\\\n[  SKIPPED ] T.F (0 ms)\\\\n|regex|root reads any folder"
    "silent||code|SKIP_RETURN_CODE=77"
    "passes|SKIPPED: a word in passing\\\\n|pass|"
    "fails|SKIPPED: not really\\\\n|fail|"
)
{
    echo 'cmake_minimum_required(VERSION 3.16)'
    echo 'project(skips NONE)'
    echo 'enable_testing()'
    for c in "${cases[@]}"; do
        IFS='|' read -r name says how _ <<<"$c"
        case $how in
        code) end='exit 77' ;; stderr) end='exit 77' ;; regex|pass) end='exit 0' ;; fail) end='exit 1' ;;
        esac
        redirect=; [ "$how" = stderr ] && redirect=' >&2'
        echo "add_test(NAME $name COMMAND sh -c \"printf '$says'$redirect; $end\")"
        case $how in
        code|stderr) echo "set_tests_properties($name PROPERTIES SKIP_RETURN_CODE 77)" ;;
        regex) echo "set_tests_properties($name PROPERTIES SKIP_REGULAR_EXPRESSION \"\\\\[  SKIPPED \\\\]\")" ;;
        esac
    done
} >"$work/src/CMakeLists.txt"
cmake -S "$work/src" -B "$work/build" -G Ninja >/dev/null

status=0
out=$(cellora_ctest "$work/build" 2>&1) || status=$?
echo "$out"
[ "$status" -ne 0 ] || { echo "FAIL: ctest's failure was not passed on"; exit 1; }
# The reasons, one test a line, its lines joined by "/".
got=$(sed -n '/^Skipped, and why:$/,$p' <<<"$out" | tail -n +2 |
      awk '/^  [^ ]/ { if (line != "") print line; line = substr($0, 3); next }
           /^      / { line = line "/" substr($0, 7) } END { if (line != "") print line }')
expected=$(for c in "${cases[@]}"; do
               IFS='|' read -r name _ how why <<<"$c"
               case $how in pass|fail) ;; *) echo "$name: $why" ;; esac
           done)
if [ "$got" != "$expected" ]; then
    echo "FAIL: the reasons given are not those the tests printed:"
    diff <(echo "$expected") <(echo "$got") || true
    exit 1
fi
echo "each skipped test's reason is given, and no other test's"
