#pragma once

namespace tellaro::ipc {

// `tellaro --check-lines`: looks at every line of the port box (see
// dialer/LineCheck.h), prints the report on standard output and returns the
// exit status (0: everything could be checked, whatever the lines'
// readiness; 1: a check failed). Makes its own QCoreApplication (there must
// be none yet) and needs no display. ModemManager is asked once, with a time
// limit of limitMs; nothing else waits.
int RunLineCheck(int argc, char** argv, int limitMs = 10000);

} // namespace tellaro::ipc
