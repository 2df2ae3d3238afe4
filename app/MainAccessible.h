// SPDX-License-Identifier: MIT
#pragma once

class TMainForm;

namespace Quorrel {

// Names every control of the window for screen readers and describes what each does; the three
// views are pictures to assistive tools, and their descriptions follow the document: the
// picture's size, the band's rows, the result's scale and size.
void DescribeForScreenReaders(TMainForm& form);

} // namespace Quorrel
