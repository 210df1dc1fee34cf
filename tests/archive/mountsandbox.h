#pragma once

#include <QString>

namespace korvane::archive::testsupport {

/// Moves the process into a private mount namespace, so that a test can mount a read-only file
/// system without touching the rest of the machine. Call first in main(), while the process still
/// has a single thread. False when the system does not allow it.
bool enterPrivateMountNamespace();

/// Mounts an empty read-only tmpfs on the existing directory `dir`; returns the error, or empty.
QString mountReadOnly(const QString &dir);
void unmount(const QString &dir);

} // namespace korvane::archive::testsupport
