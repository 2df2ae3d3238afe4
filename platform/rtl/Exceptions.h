// Stands in for the run-time library's exception classes.
// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <exception>

namespace Platform {

// The general error class: every error the program raises on purpose derives from it,
// and the application's error handler shows its message.
class Exception : public std::exception
{
public:
    explicit Exception(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toUtf8())
    {
    }

    const QString& Message() const noexcept { return m_message; }
    // The plain class name, as error reports print it ("Exception", "EOSError", ...).
    virtual QString ClassName() const { return QStringLiteral("Exception"); }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

#define PLATFORM_EXCEPTION(Name, Base)                                                                       \
    class Name : public Base                                                                                 \
    {                                                                                                        \
    public:                                                                                                  \
        using Base::Base;                                                                                    \
        QString ClassName() const override { return QStringLiteral(#Name); }                                 \
    }

// Ends the current user action without any message.
PLATFORM_EXCEPTION(EAbort, Exception);
PLATFORM_EXCEPTION(EArgumentException, Exception);
PLATFORM_EXCEPTION(EArgumentOutOfRangeException, EArgumentException);
PLATFORM_EXCEPTION(ERangeError, Exception);
PLATFORM_EXCEPTION(EConvertError, Exception);
PLATFORM_EXCEPTION(EAssertionFailed, Exception);
PLATFORM_EXCEPTION(EStreamError, Exception);
PLATFORM_EXCEPTION(EFileStreamError, EStreamError);
PLATFORM_EXCEPTION(EFOpenError, EFileStreamError);
PLATFORM_EXCEPTION(EFCreateError, EFileStreamError);
PLATFORM_EXCEPTION(EReadError, EStreamError);
PLATFORM_EXCEPTION(EWriteError, EStreamError);

#undef PLATFORM_EXCEPTION

// Input/output error with the operating system's error number.
class EInOutError : public Exception
{
public:
    EInOutError(QString message, int errorCode)
        : Exception(std::move(message))
        , m_errorCode(errorCode)
    {
    }
    int ErrorCode() const noexcept { return m_errorCode; }
    QString ClassName() const override { return QStringLiteral("EInOutError"); }

private:
    int m_errorCode;
};

// An operating-system call failed: the error code and the system's text for it.
class EOSError : public Exception
{
public:
    EOSError(QString message, quint32 errorCode)
        : Exception(std::move(message))
        , m_errorCode(errorCode)
    {
    }
    quint32 ErrorCode() const noexcept { return m_errorCode; }
    QString ClassName() const override { return QStringLiteral("EOSError"); }

private:
    quint32 m_errorCode;
};

// The system's text for an error number (errno on POSIX).
QString SysErrorMessage(quint32 errorCode);

// Raises EOSError for errorCode with the message "System Error.  Code: N.\n<text>".
[[noreturn]] void RaiseLastOSError(quint32 errorCode);
// The same for the calling thread's last error (errno).
[[noreturn]] void RaiseLastOSError();

} // namespace Platform
