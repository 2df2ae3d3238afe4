// SPDX-License-Identifier: MIT
// The updater's HTTP GET: runs in a local event loop, so the window keeps repainting and taking
// input while it waits, with time-outs, at most five redirects (none from https to http), a
// size cap, and a SHA-256 of the body computed while it arrives.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

class QIODevice;
class QNetworkAccessManager;

namespace Korvex {

struct TFetchLimits
{
    // No byte (and no connection) for this long ends the request.
    int StallMs = 5000;
    // The whole answer must have arrived within this time.
    int TotalMs = 20000;
    // More bytes than this end the request; below 0: no cap.
    qint64 MaxBytes = 1 << 20;
    // When set, the body must be exactly MaxBytes long.
    bool ExactSize = false;
};

struct TFetchResult
{
    bool OK = false;
    // For the log's "Exception <class>: <message>".
    QString ErrorClass;
    QString ErrorMessage;
    // The body when no sink was given.
    QByteArray Body;
    qint64 Received = 0;
    // Lower-case hexadecimal.
    QByteArray SHA256;
};

// Reports progress; returning false cancels the request.
using TFetchProgress = std::function<bool(qint64 received, qint64 total)>;

// GET url; the body goes to sink when given (written as it arrives), else into the result.
// Only http and https are fetched. Returns when the request has ended; an event loop that is
// told to quit meanwhile (the application closing) cancels it.
TFetchResult Fetch(QNetworkAccessManager& manager, const QUrl& url, const TFetchLimits& limits,
    QIODevice* sink = nullptr, const TFetchProgress& progress = {});

} // namespace Korvex
