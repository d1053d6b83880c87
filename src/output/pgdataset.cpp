/*
 * Passes requests for records on to the owner's callbacks, keeping just the rewind mark itself; an
 * unset callback is skipped, which leaves Eof false and a read value empty.
 */
#include "output/pgdataset.h"

void TpgDataset::Init()
{
    if (m_initialised)
        return;
    m_initialised = true;
    First();
}

void TpgDataset::First()
{
    if (OnFirst)
        OnFirst(this);
}

void TpgDataset::Next()
{
    m_initialised = false;
    if (OnNext)
        OnNext(this);
}

bool TpgDataset::Eof()
{
    bool eof = false;
    if (OnCheckEOF)
        OnCheckEOF(this, eof);
    return eof;
}

QString TpgDataset::GetValue(const QString& Field)
{
    m_initialised = false;
    if (Eof())
        return {};
    QString value;
    if (OnGetValue)
        OnGetValue(this, Field, value);
    return value;
}
