// SPDX-License-Identifier: MIT
#include "Korvex.ImageEn.Base.h"

#include "Korvex.ImageEn.Funcs.h"
#include "Exceptions.h"

namespace Korvex {

namespace TImageEnIOHelper {

Platform::TImageEnIO& Detach(Platform::TImageEnIO& io)
{
    // Each detachment stands alone: one failing must not keep the others attached.
    try {
        io.DetachIEBitmap();
    } catch (const Platform::Exception&) {
    }
    try {
        io.DetachBitmap();
    } catch (const Platform::Exception&) {
    }
    return io;
}

Platform::TImageEnIO& SetBMP(Platform::TImageEnIO& io, Platform::TIEBitmap* bitmap)
{
    Detach(io).AttachIEBitmap(bitmap);
    return io;
}

Platform::TImageEnIO& SetBMP(Platform::TImageEnIO& io, QImage* bitmap)
{
    try {
        Detach(io).AttachBitmap(bitmap);
        return io;
    } catch (const Platform::Exception&) {
        // One fresh reader; if it refuses too, the error is the caller's.
        Platform::TImageEnIO& fresh = IO(true);
        Detach(fresh).AttachBitmap(bitmap);
        return fresh;
    }
}

} // namespace TImageEnIOHelper

namespace TImageEnProcHelper {

Platform::TImageEnProc& Detach(Platform::TImageEnProc& proc)
{
    try {
        proc.DetachIEBitmap();
    } catch (const Platform::Exception&) {
    }
    try {
        proc.DetachBitmap();
    } catch (const Platform::Exception&) {
    }
    return proc;
}

Platform::TImageEnProc& SetBMP(Platform::TImageEnProc& proc, Platform::TIEBitmap* bitmap)
{
    Detach(proc).AttachIEBitmap(bitmap);
    return proc;
}

Platform::TImageEnProc& SetBMP(Platform::TImageEnProc& proc, QImage* bitmap)
{
    Detach(proc).AttachBitmap(bitmap);
    return proc;
}

} // namespace TImageEnProcHelper

} // namespace Korvex
