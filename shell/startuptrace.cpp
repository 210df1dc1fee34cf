/*
 * Prints timed start-up marks only when the trace variable is set. The variable is read once, and
 * the clock starts at the first call that finds tracing on.
 */
#include "shell/startuptrace.h"

#include <QElapsedTimer>
#include <QtGlobal>

#include <cstdio>

namespace korvane::shell {

void startupMark(const char *name)
{
    static const bool enabled = qEnvironmentVariableIsSet("KORVANETEAM_STARTUP_TRACE");
    if (!enabled)
        return;
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    std::printf("startup-mark %s %.1f\n", name, double(clock.nsecsElapsed()) / 1e6);
    std::fflush(stdout);
}

} // namespace korvane::shell
