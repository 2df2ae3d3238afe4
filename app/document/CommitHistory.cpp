// SPDX-License-Identifier: MIT
#include "CommitHistory.h"

namespace Quorrel {

namespace {

qint64 bytesOf(const BandState& state)
{
    return state.master.sizeInBytes() + state.result.sizeInBytes() + state.bandPicture.sizeInBytes();
}

} // namespace

CommitHistory::CommitHistory(qint64 budgetBytes, QObject* parent)
    : QObject(parent)
    , m_budget(budgetBytes)
{
}

void CommitHistory::recordCommit(BandState before)
{
    while (!m_redo.empty())
        pop(m_redo);
    push(m_undo, std::move(before));
    keepWithinBudget();
    Q_EMIT changed();
}

std::optional<BandState> CommitHistory::undo(BandState current)
{
    if (m_undo.empty())
        return std::nullopt;
    BandState back = pop(m_undo);
    push(m_redo, std::move(current));
    keepWithinBudget();
    Q_EMIT changed();
    return back;
}

std::optional<BandState> CommitHistory::redo(BandState current)
{
    if (m_redo.empty())
        return std::nullopt;
    BandState forward = pop(m_redo);
    push(m_undo, std::move(current));
    keepWithinBudget();
    Q_EMIT changed();
    return forward;
}

void CommitHistory::clear()
{
    if (m_undo.empty() && m_redo.empty())
        return;
    m_undo.clear();
    m_redo.clear();
    m_bytes = 0;
    Q_EMIT changed();
}

void CommitHistory::push(std::deque<BandState>& stack, BandState state)
{
    m_bytes += bytesOf(state);
    stack.push_back(std::move(state));
}

BandState CommitHistory::pop(std::deque<BandState>& stack)
{
    BandState state = std::move(stack.back());
    stack.pop_back();
    m_bytes -= bytesOf(state);
    return state;
}

void CommitHistory::keepWithinBudget()
{
    // The steps farthest from the present go first: the oldest undo, then the last redo.
    while (m_bytes > m_budget && !m_undo.empty()) {
        m_bytes -= bytesOf(m_undo.front());
        m_undo.pop_front();
    }
    while (m_bytes > m_budget && !m_redo.empty()) {
        m_bytes -= bytesOf(m_redo.front());
        m_redo.pop_front();
    }
}

} // namespace Quorrel
