// SPDX-License-Identifier: MIT
#include "Korvex.AutoUpdate.Fetch.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace Korvex {

namespace {

const QString kNetworkError = QStringLiteral("ENetworkError");

} // namespace

TFetchResult Fetch(QNetworkAccessManager& manager, const QUrl& url, const TFetchLimits& limits,
    QIODevice* sink, const TFetchProgress& progress)
{
    TFetchResult result;
    auto fail = [&result](const QString& message) {
        if (result.ErrorMessage.isEmpty()) {
            result.ErrorClass = kNetworkError;
            result.ErrorMessage = message;
        }
    };
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        fail(QStringLiteral("Not an http or https address"));
        return result;
    }

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(limits.StallMs);
    // An exact size is checked on the bytes themselves; a compressed transfer would hide them.
    request.setRawHeader("Accept-Encoding", "identity");

    QCryptographicHash hash(QCryptographicHash::Sha256);
    QEventLoop loop;
    QTimer total;
    total.setSingleShot(true);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    bool ended = false;

    auto abortWith = [&](const QString& message) {
        fail(message);
        reply->abort();
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        const QByteArray chunk = reply->readAll();
        if (limits.MaxBytes >= 0 && result.Received + chunk.size() > limits.MaxBytes) {
            abortWith(limits.ExactSize
                    ? QStringLiteral("The download is larger than the announced %1 bytes")
                          .arg(limits.MaxBytes)
                    : QStringLiteral("The answer is larger than %1 bytes").arg(limits.MaxBytes));
            return;
        }
        result.Received += chunk.size();
        hash.addData(chunk);
        if (sink) {
            if (sink->write(chunk) != chunk.size()) {
                abortWith(QStringLiteral("Cannot write the download: %1").arg(sink->errorString()));
                return;
            }
        } else {
            result.Body += chunk;
        }
        if (progress && !progress(result.Received, limits.ExactSize ? limits.MaxBytes : -1))
            abortWith(QStringLiteral("Cancelled"));
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, [&] {
        ended = true;
        loop.quit();
    });
    QObject::connect(&total, &QTimer::timeout, &loop,
        [&] { abortWith(QStringLiteral("No complete answer within %1 s").arg(limits.TotalMs / 1000.0)); });
    total.start(limits.TotalMs);
    loop.exec();

    if (!ended) {
        // The event loop was told to quit from outside: the application is closing.
        reply->disconnect(&loop);
        abortWith(QStringLiteral("Cancelled"));
        return result;
    }
    if (!result.ErrorMessage.isEmpty())
        return result;
    if (reply->error() == QNetworkReply::OperationCanceledError) {
        // Qt's own transfer time-out: nothing arrived for StallMs.
        fail(QStringLiteral("No answer for %1 s").arg(limits.StallMs / 1000.0));
        return result;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail(reply->errorString());
        return result;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) {
        fail(QStringLiteral("HTTP status %1").arg(status));
        return result;
    }
    if (limits.ExactSize && result.Received != limits.MaxBytes) {
        fail(QStringLiteral("The download ended after %1 of the announced %2 bytes")
                 .arg(result.Received)
                 .arg(limits.MaxBytes));
        return result;
    }
    result.SHA256 = hash.result().toHex();
    result.OK = true;
    return result;
}

} // namespace Korvex
