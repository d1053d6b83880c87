#pragma once

#include <functional>

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include "document/money.h"

class TDokMagazynowy;

// Storing a warehouse document: the counterparty's address record, the document row with its
// number, the counter, the lots a receipt creates and the oldest-first consumption of an
// issue, all in one transaction. The document in memory changes only after the commit, so a
// refused or failed store leaves it exactly as it was.

// The write steps of a store, in order, as an observer sees them.
enum class TStoreStep { CounterpartyAddress, DocumentRow, Counter, Lot, LotTaken, Line, Commit };

struct TLotUse {
    int lotId = -1;
    Money quantity; // received into the lot, or taken from it (positive)
    bool created = false;
};

struct TStoreResult {
    int docId = -1;
    QString numer;
    int numNum = 0;
    int adrId = 0;
    QList<QList<TLotUse>> lines; // per document line, the lots it created or drew on
};

// The checks of "Gotowe" in order; the warning text of the first that fails, empty when the
// document may be stored.
QString CheckStorDok(const TDokMagazynowy& dok);
// An opening balance is stored only on a warehouse without documents, every other kind only
// on one that has some; the texts of those refusals.
QString OpeningBalanceRefusal();
QString EmptyWarehouseRefusal();

class TStorDokStore {
public:
    TStorDokStore(QSqlDatabase& db, int userId) : m_db(db), m_userId(userId) {}

    // Told before each write step with the line's index (-1 for the document's own steps); it
    // may throw to abandon the store (tests stop a store at every step this way).
    std::function<void(TStoreStep step, int line)> BeforeStep;

    // Stores the document; throws KvError (nothing stored) when a check fails, stock is short
    // ("Brak odpowiedniej ilości towaru w magazynie. Towar: " and the symbol) or the database
    // refuses. On success the document holds its key, number, address record and lot keys.
    TStoreResult Store(TDokMagazynowy& dok);

private:
    void step(TStoreStep s, int line);
    int counterpartyAddress(const TDokMagazynowy& dok);

    QSqlDatabase m_db;
    int m_userId;
};
