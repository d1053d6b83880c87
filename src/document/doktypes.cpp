#include "document/doktypes.h"

#include <QFileInfo>

#include "document/doclabels.h"
#include "document/dokument.h"

namespace {

struct TypeRow {
    int typ;
    const char* name;
    const char* caption;
    const char* code;
    const char* title;
};

const TypeRow kTypes[] = {
    {0, "Dokument", "Nowy dokument", "D", "Dokument"},
    {1, "Kosztorys", "Nowy kosztorys", "K", "Kosztorys"},
    {2, "Zamówienie", "Nowe zamówienie", "Z", "Zamowienie"},
    {3, "Kosztorys", "Nowy kosztorys", "K", "Kosztorys"},
    {10, "Paragon", "Nowy paragon", "P", "Paragon"},
    {11, "Paragon", "Nowy paragon", "P", "Paragon"},
    {20, "Rachunek", "Nowy rachunek", "R", "Rachunek"},
    {22, "Faktura", "Nowa faktura", "F", "Faktura"},
    {30, "Faktura", "Nowa faktura", "F", "Faktura"},
    {31, "Faktura UE", "Nowa faktura UE", "FEU", "Faktura"},
    {32, "Faktura marża", "Nowa faktura marża", "FM", "FakturaMarza"},
    {34, "Faktura wewnętrzna", "Nowa faktura wewnętrzna", "FW", "FakturaWewn"},
    {35, "Faktura MOSS", "Nowa faktura MOSS", "FMS", "Faktura"},
    {40, "Faktura pro forma", "Nowa faktura pro forma", "PF", "FakturaPF"},
    {41, "Faktura pro forma", "Nowa faktura pro forma", "PF", "FakturaPF"},
    {42, "Faktura marża pro forma", "Nowa faktura marża pro forma", "PFM", "FakturaPFMar"},
    {50, "Nota księgowa", "Nowa nota księgowa", "NKS", "NotaKsiegowa"},
    {60, "Umowa kupna-sprzedaży", "Nowa umowa kupna-sprzedaży", "UKS", "UmowaKS"},
    {100, "Dokument magazynowy", "Nowy dokument magazynowy", "MAG", "Dokument"},
    {199, "WZ", "Nowe WZ", "WZ", "WZ"},
    {220, "Rachunek korygujący", "Nowy rachunek korygujący", "RK", "RachunekKor"},
    {230, "Faktura korygująca", "Nowa faktura korygująca", "FK", "FakturaKor"},
    {231, "Faktura korygująca", "Nowa faktura korygująca", "FK", "FakturaKor"},
    {232, "Faktura korygująca (marża)", "Nowa faktura korygująca (marża)", "FKM", "FakturaKor"},
    {233, "Faktura korygująca", "Nowa faktura korygująca", "FK", "FakturaKor"},
    {235, "Faktura korygująca", "Nowa faktura korygująca", "FK", "FakturaKor"},
};

const TypeRow* find(int typ)
{
    for (const auto& r : kTypes)
        if (r.typ == typ)
            return &r;
    return nullptr;
}

} // namespace

bool IsDokTypKnown(int typ)
{
    return find(typ) != nullptr;
}

QString DokTypName(int typ)
{
    const TypeRow* r = find(typ);
    return r ? QString::fromUtf8(r->name) : QString();
}

QString DokTypNewCaption(int typ)
{
    const TypeRow* r = find(typ);
    return r ? QString::fromUtf8(r->caption) : QString();
}

QString DokTypCode(int typ)
{
    const TypeRow* r = find(typ);
    return r ? QString::fromUtf8(r->code) : QString();
}

QString DokTypTitleKey(int typ)
{
    const TypeRow* r = find(typ);
    return r ? QString::fromUtf8(r->title) : QString();
}

QString DokTypTitle(int typ)
{
    switch (typ) {
    case 30:
    case 31:
    case 35:
        return DokLabel(QStringLiteral("FakturaVat"));
    case 22:
        return DokLabel(QStringLiteral("Faktura"));
    case 230:
    case 231:
    case 232:
    case 233:
    case 235:
        return DokLabel(QStringLiteral("FakturaKor"));
    default: {
        const QString key = DokTypTitleKey(typ);
        return key.isEmpty() ? QString() : DokLabel(key);
    }
    }
}

QString DokCaption(const TDokument& dok)
{
    if (dok.Wystawiony())
        return DokTypName(dok.DokTyp()) + QLatin1Char(' ') + dok.Numer();
    if (!dok.FileName().isEmpty())
        return QFileInfo(dok.FileName()).fileName();
    return DokTypNewCaption(dok.DokTyp());
}

QString DokCaptionNumFirst(const TDokument& dok)
{
    if (dok.Wystawiony())
        return dok.Numer() + QStringLiteral(" - ") + DokTypName(dok.DokTyp());
    return DokCaption(dok);
}

QString DokCaptionLocal(const TDokument& dok)
{
    if (dok.Wystawiony())
        return DokTypTitle(dok.DokTyp()) + QLatin1Char(' ') + dok.Numer();
    if (!dok.FileName().isEmpty())
        return QFileInfo(dok.FileName()).fileName();
    return DokTypTitle(dok.DokTyp());
}

int VatVariant(int typ, bool sellerIsVatPayer)
{
    if (!sellerIsVatPayer) {
        switch (typ) {
        case 10: return 11;
        case 30: case 31: case 32: case 34: case 35: case 40: case 42: return 22;
        default: return typ;
        }
    }
    switch (typ) {
    case 11: return 10;
    case 20: case 22: return 30;
    default: return typ;
    }
}
