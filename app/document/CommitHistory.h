// SPDX-License-Identifier: MIT
#pragma once

#include "BandOperation.h"

#include <QImage>
#include <QObject>

#include <deque>
#include <optional>

namespace Quorrel {

// What a commit replaces and undo brings back: the picture, the band operation and its result
// as they were (the band picture and result null while they were not made), and whether the
// result was written.
struct BandState
{
    QImage master;
    BandOperation operation;
    QImage bandPicture;
    QImage result;
    bool resultWritten = false;
};

// Undo and redo of commits, kept in memory within a budget of bytes: when the pictures held
// pass it, the oldest steps are dropped first. A step whose picture alone passes the budget
// is not kept.
class CommitHistory : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kDefaultBudget = qint64(1) << 30; // 1 GiB

    explicit CommitHistory(qint64 budgetBytes = kDefaultBudget, QObject* parent = nullptr);

    // Before a commit: the state it replaces. What could be redone is dropped.
    void recordCommit(BandState before);
    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    // The state to go back to; current is kept for redo. nullopt when there is nothing to undo.
    std::optional<BandState> undo(BandState current);
    // The state undo left; current is kept for undo. nullopt when there is nothing to redo.
    std::optional<BandState> redo(BandState current);
    // Forgets every step (another picture was opened).
    void clear();

    int undoSteps() const { return int(m_undo.size()); }
    int redoSteps() const { return int(m_redo.size()); }
    // The bytes the kept pictures take (a picture shared by two steps counts twice).
    qint64 bytes() const { return m_bytes; }

Q_SIGNALS:
    void changed();

private:
    void push(std::deque<BandState>& stack, BandState state);
    BandState pop(std::deque<BandState>& stack);
    void keepWithinBudget();

    qint64 m_budget;
    qint64 m_bytes = 0;
    // Oldest first in both: the back is the next step to undo or redo.
    std::deque<BandState> m_undo;
    std::deque<BandState> m_redo;
};

} // namespace Quorrel
