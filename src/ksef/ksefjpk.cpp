/*
 * Builds a callable that reads a document's state afresh on each call, adding the number only once
 * accepted.
 */
#include "ksef/ksefjpk.h"

#include "ksef/ksefstore.h"

TJpkKsefLookup KsefJpkLookup(QSqlDatabase db)
{
    return [db](int dokId) {
        TKsefStore store(db);
        TJpkKsefState s;
        s.Stan = static_cast<int>(store.State(dokId));
        if (s.Stan == static_cast<int>(TKsefStan::Accepted))
            s.NrKsef = store.KsefNumber(dokId);
        return s;
    };
}
