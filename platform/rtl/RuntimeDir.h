// Stands in for the user's temporary folder: the private runtime folder the program's files live in.
// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace Platform {

// The private runtime folder, computed once and kept for the process (thread-safe):
// $XDG_RUNTIME_DIR/korvex when XDG_RUNTIME_DIR holds an absolute path, else
// /tmp/korvex-<uid> for the effective user. The folder is created (mode 0700) when missing and
// must then be a real folder, not a link, owned by the effective user, with mode 0700, inside
// an XDG_RUNTIME_DIR of the user's own that others cannot change. When that fails, a fresh
// folder made by mkdtemp ($TMPDIR or /tmp, "korvex-<uid>-XXXXXX") serves this run and
// RuntimeDirProblem() says why; EOSError only when even that cannot be made.
QString RuntimeDir();
// Why this run does not use the rule's folder (naming it), empty when it does.
QString RuntimeDirProblem();

// Sets the folder without computing or checking it: a process that changed user (the
// elevated updater) is told its caller's folder on the command line and must not make its own.
// The path must be absolute (else EArgumentException); a trailing slash is dropped.
void SetRuntimeDir(const QString& path);

// The folder the rule above names for an XDG_RUNTIME_DIR value (empty or relative: unset) and
// a user id; nothing is touched.
QString RuntimeDirCandidate(const QString& xdgRuntimeDir, quint32 uid);

// The rule's folder for this process's environment and user, made sure of, or the fresh
// fallback with the reason in problem: what RuntimeDir caches.
QString ComputeRuntimeDir(QString* problem = nullptr);

// Creates path with mode 0700 when missing (its parent must exist) and checks that it is a
// folder, not a symbolic link, owned by ownerUid, with permissions exactly 0700. Raises
// EOSError naming the folder otherwise: with the system's error code when a call fails,
// ELOOP for a link, ENOTDIR for something that is not a folder, EPERM for a wrong owner or
// mode.
void EnsurePrivateDir(const QString& path, quint32 ownerUid);
// The same for the effective user.
void EnsurePrivateDir(const QString& path);

} // namespace Platform
