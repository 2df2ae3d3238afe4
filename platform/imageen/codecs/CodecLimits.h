// Stands in for the image library's guard against pictures too large to decode.
// SPDX-License-Identifier: MIT
#pragma once

#include <QSize>
#include <QString>
#include <QtGlobal>

namespace Platform {

// The most memory one decoded picture may take: Qt's decoder allocation limit (raised by
// RaiseDecoderAllocationLimit to half the machine's memory), at most 4 GiB. At four bytes a
// pixel that is a gigapixel, far beyond any camera's photograph. QUORREL_DECODE_BUDGET_MIB in
// the environment lowers it (for tests).
qint64 DecodeBudget();

// Whether decoding a picture claiming size fits DecodeBudget(), at bytesPerPixel: four for the
// picture alone; a decoder that holds its own planes, canvas or copies beside the picture
// counts them too. A size that is not valid claims nothing and passes (the decoder's own
// checks apply). On refusal error names the claimed size and the budget.
bool FitsDecodeBudget(QSize size, QString& error, int bytesPerPixel = 4);

} // namespace Platform
