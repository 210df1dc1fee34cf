/*
 * Hands the process's arguments to runShell and returns its exit code.
 */
#include "shell/shell.h"

int main(int argc, char **argv)
{
    return korvane::shell::runShell(argc, argv);
}
