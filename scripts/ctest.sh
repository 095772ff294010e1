#!/usr/bin/env bash
# ctest --preset PRESET, where a test that failed only because
# LeakSanitizer's own scan at exit faulted ("Tracer caught signal", after
# the test itself had passed) runs once more. The scan faults on the
# thread-local storage of plug-in libraries a test has unloaded, so the
# second run leaves thread-local storage out of the roots it scans (leaks
# are still checked, and a block reachable only from there would be
# reported). Any other failure stands.
set -uo pipefail
cd "$(dirname "$0")/.."
preset=$1
ctest --preset "$preset" && exit 0
dir=build/$preset/Testing/Temporary
python3 - "$dir" <<'PY' || exit 1
import re, sys
d = sys.argv[1]
failed = [l.split(':', 1)[1].strip() for l in open(d + '/LastTestsFailed.log') if ':' in l]
log = open(d + '/LastTest.log', errors='replace').read()
tracer = set()
for block in re.split(r'\n(?=\d+/\d+ Testing: )', log):
    m = re.match(r'\d+/\d+ Testing: (\S+)', block)
    if m and 'Tracer caught signal' in block and 'LeakSanitizer has encountered a fatal error' in block \
            and '[  FAILED  ]' not in block:
        tracer.add(m.group(1))
if not failed or not set(failed) <= tracer:
    sys.exit(1)
print('ctest.sh: the leak checker itself faulted in: ' + ', '.join(failed) + '; running them again')
PY
TOLV_LSAN_EXTRA=:use_tls=0 ctest --preset "$preset" --rerun-failed --output-on-failure
