#pragma once

#include "document/money.h"

class TTowary;

// What parties and line lists need from the document that owns them. The document classes
// implement it; parties and lists hold a plain pointer (the document owns them, never the
// other way round).
class TDocumentLink {
public:
    virtual ~TDocumentLink() = default;

    // A party or list changed: the document marks itself modified and in need of a new image.
    virtual void Changed() = 0;

    // The discount mode of a sales document: 1 reduces the unit price, 0 the line value.
    // Any other owner answers 0.
    virtual int GetTypRabatu() const { return 0; }

    // The buyer's standing discount that applies to lines of `list` whose own discount is 0;
    // 0 for owners without a buyer, and for the "before" list of a correction.
    virtual Money StandingDiscountFor(const TTowary& list) const
    {
        (void)list;
        return {};
    }
};
