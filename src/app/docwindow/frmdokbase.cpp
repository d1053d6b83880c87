#include "app/docwindow/frmdokbase.h"

#include "document/doksprzedazy.h"

QString TFrmDokBase::DokFileName() const
{
    return Dok() ? Dok()->FileName() : QString();
}

QString TFrmDokBase::DokGUID() const
{
    return Dok() ? Dok()->GUID() : QString();
}

QString TFrmDokBase::DokTitle() const
{
    if (!Dok())
        return QString();
    QString t = Dok()->Tytul();
    if (!Dok()->Numer().isEmpty())
        t += QStringLiteral(" ") + Dok()->Numer();
    return t;
}

bool TFrmDokBase::DokModified() const
{
    return Dok() && Dok()->Modified();
}

bool TFrmDokBase::DokIssued() const
{
    return Dok() && Dok()->Wystawiony();
}
