#pragma once

// Print modes of a document.
enum class TPrintMode {
    Original = 0,
    Copy = 1,
    OriginalAndCopy = 2,
    Unmarked = 3,
    Export = 4, // unmarked, without currency conversion
};
