// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

#include <memory>
#include <vector>

namespace Quorrel {

// Height of a band of `rows` rows at `scale` percent, halves rounded to the even neighbour
// (5 rows at 90 give 4, 15 rows at 90 give 14). Never negative.
int NewBandHeight(int rows, int scale);

// The band of rows [top, bottom) of a picture `height` rows high, both edges held within
// 0..height. Empty when no row is left.
struct BandRows
{
    int top = 0;
    int bottom = 0;
    bool isEmpty() const { return bottom <= top; }
    int rows() const { return bottom - top; }
};
BandRows ClampBand(int top, int bottom, int height);

// A read-only image over the rows [top, top + rows) of owner, read as `as` (a format of the
// same pixel size; owner's own when Invalid), that keeps a shared copy of owner alive as long
// as it (or any copy of it) lives. Null when no such image can be made.
QImage RowsView(const QImage& owner, int top, int rows, QImage::Format as = QImage::Format_Invalid);

// The height of a picture `height` rows high once its band [top, bottom) (clamped) is
// stretched to scale percent; 0 when there is no such picture (the clamped band holds no row,
// or no row at all would be left).
int StretchedHeight(int height, int top, int bottom, int scale);

// Memory the stretcher lays results into (BandStretch.cpp).
struct ResultBlock;

// The band preview: the band as it is and the whole picture with the band resampled
// vertically (bicubic), both in the master's own layout (Platform::OwnLayout): its transparency and depth are
// kept, straight alpha is resampled as premultiplied colour (no hidden colour shows). Results
// are laid into blocks of memory the stretcher keeps: a block nobody else holds any more is
// reused by a later call whose result fits it, whatever its height, so a preview on a big
// picture costs no fresh page faults. The work is split across Platform::ResampleThreads()
// threads.
class BandStretcher
{
public:
    struct Preview
    {
        QImage band;
        QImage result;
    };

    // Fills out with the band [top, bottom) of master (clamped to the picture) and the whole
    // picture with that band resampled to NewBandHeight(rows, scale) rows; a band whose new
    // height is 0 is left out of the result. False, and out untouched, when the clamped band
    // holds no row or the result would hold no row at all. What out held before is released
    // first, so that its buffers can be reused.
    //
    // When master is in its own layout already, out.band shares master's rows (no copy; it
    // keeps them alive, and writing to it detaches it as for any QImage).
    bool stretch(const QImage& master, int top, int bottom, int scale, Preview& out);

    // Makes a block ready, its pages written once, for the results of bands on master at any
    // scale up to 100 % (a result as tall as master), so that the first stretch pays no fresh
    // pages; a free block that fits already is kept, other free blocks are let go (all of them
    // when master is null). Nothing is made when the block would take more than half the memory
    // the system has available. Slow (the kernel zeroes every page): meant for a worker while a new
    // picture is first looked at.
    void prepare(const QImage& master);
    // The bytes of the blocks the stretcher keeps, free or held by results.
    size_t keptBytes() const;

private:
    QImage takeBuffer(int width, int height, QImage::Format format);
    void keep(const std::shared_ptr<ResultBlock>& block);
    void dropFree();

    // Blocks handed out before, the last used last; one that only the pool still holds is free
    // for reuse.
    std::vector<std::shared_ptr<ResultBlock>> m_pool;
};

} // namespace Quorrel
