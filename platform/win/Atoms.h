// Stands in for the system's global atom table, shared by all programs of one user.
// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QtGlobal>

namespace Platform {

using ATOM = quint16;

// Numbers of string atoms run from here to 0xFFFF.
constexpr ATOM MinGlobalAtom = 0xC000;
constexpr int MaxAtomNameLength = 255;

// The table is the folder <runtime>/atoms: one file per atom, named by its number as four
// upper-case hexadecimal digits, holding its reference count on the first line and its name
// (UTF-8, with the letter case it was first added with) on the second. Names are compared
// without regard to case (both sides upper-cased). Every call runs under an exclusive flock
// on <runtime>/atoms/.lock, so that the programs of one user see one consistent table; a
// lock that stays taken for 5 s makes the call fail with EWOULDBLOCK.
//
// The functions never raise: failures answer 0 and leave an errno value as the thread's last
// error (EINVAL for an empty or too long name or a number below MinGlobalAtom, ENOENT for an
// unknown atom, ENOSPC for a full table, the system's code for a file that cannot be written).

// Adds one reference to the atom of name, creating it with the lowest free number; the atom.
ATOM GlobalAddAtom(const QString& name);
// The atom of name, or 0 (last error ENOENT) when there is none.
ATOM GlobalFindAtom(const QString& name);
// Drops one reference; the atom goes when none is left. 0 on success, else atom itself.
ATOM GlobalDeleteAtom(ATOM atom);
// Copies at most size - 1 characters of the stored name into buffer; the number copied, or 0.
quint32 GlobalGetAtomName(ATOM atom, QString& buffer, int size);

// The table's folder, made private (0700) when missing.
QString AtomTableDir();

} // namespace Platform
