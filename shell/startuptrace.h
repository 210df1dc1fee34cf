#pragma once

namespace korvane::shell {

/// Start-up marks for the start-up benchmark: with KORVANETEAM_STARTUP_TRACE set, each call prints
/// "startup-mark NAME MS" (milliseconds since the first mark, which `runShell` makes on entry) on
/// standard output; otherwise it does nothing.
void startupMark(const char *name);

} // namespace korvane::shell
