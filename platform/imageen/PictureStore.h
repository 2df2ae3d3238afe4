// SPDX-License-Identifier: MIT
#pragma once

#include "PictureInfo.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QIODevice;

namespace Platform {

// What a read or a write of a picture file came to. The reason is in plain words and names no
// file; message() names it once, for whoever tells the user without naming it themselves.
struct TStoreOutcome
{
    enum Kind {
        Done,
        Cancelled, // stopped by its caller; nothing was written
        Refused, // the file system said no: a missing file, a read-only target, a full disk ...
        Exists, // the target exists and the caller would not have it replaced
        Failed, // the codec failed: a broken picture, a format without a writer ...
    };
    enum Direction { Reading, Writing };

    Kind kind = Done;
    Direction direction = Reading;
    QString fileName; // absolute
    QString reason;
    // A written file's word on what its format could not keep, for the user, said once
    // ("JPEG holds no transparency: composed over white"); empty when it kept everything.
    QString note;

    bool succeeded() const { return kind == Done; }
    // 'Cannot open "<file>": <reason>' for a refused read, 'Cannot read ...' for a picture that
    // cannot be decoded, 'Cannot write ...' for a write; empty when done or cancelled.
    QString message() const;
};

// How a caller wants a file read. By default once, the format taken from the name's extension
// (a format without a signature needs it) and else from the content.
struct TReadOptions
{
    int fileType = 0; // the format to try first; 0: the one the extension names
    // A failed read is tried again, up to attempts in all, only while the file may still
    // become readable: it changed during the read or a moment ago (within stillWritingMs), or,
    // with retryMissing, it is not there yet. No attempt starts after giveUpAfterMs (<0: none).
    int attempts = 1;
    int pauseMs = 0;
    int stillWritingMs = 0;
    bool retryMissing = false;
    int giveUpAfterMs = -1;
    const std::atomic<bool>* cancelled = nullptr;
    // Told of every failed attempt, before the next one.
    std::function<void(const TStoreOutcome&)> failedAttempt;
};

struct TReadPicture
{
    TStoreOutcome outcome;
    QImage image; // null unless done
    int fileType = 0; // the format it was read as
    TPictureInfo info;
};

struct TWriteOptions
{
    int fileType = 0; // the format to write; 0: the one the name's extension names
    bool overwrite = true; // false: an existing file is refused
    const std::atomic<bool>* cancelled = nullptr;
};

// Reads a picture file: only a regular file, opened without blocking (see OpenPictureFile).
TReadPicture ReadPicture(const QString& fileName, const TReadOptions& options = {});

// A reduced picture of a JPEG file that covers atLeast, decoded in the DCT domain at a fraction
// of the full decode's cost, and the upright size of the whole picture; false (nothing decoded)
// for other formats and for pictures too small to gain from it. Opened as ReadPicture opens.
bool ReadPicturePreview(const QString& fileName, QSize atLeast, QImage& preview, QSize& fullSize);

// Writes image to fileName through one atomic file (TAtomicFile), with info's metadata where
// the format holds it. A target is refused before anything is written when the user cannot
// or would not have it replaced: a file or folder marked read-only (by its mode bits too, so
// that root is refused alike), a missing folder, a folder in the way, an existing file without
// overwrite. A failed or cancelled write leaves the target as it was and nothing beside it.
TStoreOutcome WritePicture(
    const QImage& image, const QString& fileName, const TPictureInfo& info, const TWriteOptions& options = {});

// A picture file written while its bytes are made, for encoders that stream: the target is
// checked before anything is written as WritePicture checks it, the bytes go into one atomic
// file (TAtomicFile), and only close() without an error puts the file under its name. Closed
// with an error or dropped, it leaves the target as it was and nothing beside it.
class TPictureStream
{
public:
    TPictureStream(const QString& fileName, const TWriteOptions& options);
    ~TPictureStream();
    TPictureStream(const TPictureStream&) = delete;
    TPictureStream& operator=(const TPictureStream&) = delete;

    // Done when the file is open for writing, else why not, as WritePicture says it.
    const TStoreOutcome& opened() const { return m_opened; }
    // Where the bytes go, while opened() is done.
    QIODevice* device();
    // The file under its name when encoderError is empty; else dropped, the outcome naming
    // the encoder's error (or the file system's, when a write failed).
    TStoreOutcome close(const QString& encoderError);

private:
    class Device;
    QString m_fileName;
    TStoreOutcome m_opened;
    std::unique_ptr<Device> m_device;
};

} // namespace Platform
