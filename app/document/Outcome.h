// SPDX-License-Identifier: MIT
#pragma once

#include <QMetaType>
#include <QString>

namespace Quorrel {

// What a document command did. A command never answers with a bare Boolean: the caller learns
// whether the document changed, why not, and what to tell the user.
struct TOutcome
{
    enum Kind {
        Done, // the document changed as asked
        Unchanged, // nothing to do (no picture, no band, no result, the same value again)
        Busy, // a load or save is running; the command waits for it
        Cancelled, // the user stopped the work; nothing was changed or written
        Failed, // the work failed; error says why, the document is as it was
    };

    Kind kind = Done;
    QString error;
    // Done with a word for the user all the same: what a written file's format could not keep.
    QString note;

    bool succeeded() const { return kind == Done; }

    static TOutcome done() { return { Done, {}, {} }; }
    static TOutcome unchanged() { return { Unchanged, {}, {} }; }
    static TOutcome busy() { return { Busy, {}, {} }; }
    static TOutcome cancelled() { return { Cancelled, {}, {} }; }
    static TOutcome failed(const QString& why) { return { Failed, why, {} }; }
};

} // namespace Quorrel

Q_DECLARE_METATYPE(Quorrel::TOutcome)
