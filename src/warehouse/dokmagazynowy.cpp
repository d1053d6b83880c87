/*
 * Holds the warehouse document in memory, the table of its kinds and the named texts of its
 * printout. The kind number drives the rest: code, name and direction come from one lookup, and
 * the storing code asks the same predicates whether goods come in or go out. Setters report to the
 * document only when a value really differs, and the document's warehouse passes its own changes
 * on to it. Assign fills the document from a sale or from another warehouse document; for a sale
 * the warehouse has to be chosen beforehand, because it selects the lines.
 */
#include "warehouse/dokmagazynowy.h"

#include "document/doksprzedazy.h"
#include "document/doktypes.h"
#include "document/podmiot.h"
#include "document/towar.h"

namespace {

struct KindRow {
    const char* code;
    const char* name;
    // True when the kind brings goods in, false when it takes them out.
    bool receipt;
};

// Finds a kind by position, so the rows must stand in the order of TMagDokTyp: mdPZ = 1 gives
// rows[0], mdMMr = 9 gives rows[8]. The result is null outside 1 to 9, for example for the 0 of a
// document whose kind is not set yet, and callers have to test for it. A new kind needs both a row
// at the end and a higher limit.
const KindRow* kindRow(int kind)
{
    static const KindRow rows[] = {
        {"PZ", "Przyjęcie z zewnątrz", true},
        {"WZ", "Wydanie na zewnątrz", false},
        {"PW", "Przyjęcie wewnętrzne", true},
        {"RW", "Rozchód wewnętrzny", false},
        {"ZW", "Zwrot wewnętrzny", true},
        {"BO", "Bilans otwarcia", true},
        {"BZ", "Bilans zamknięcia", false},
        {"MMp", "Przesunięcie międzymagazynowe p", true},
        {"MMr", "Przesunięcie międzymagazynowe r", false},
    };
    if (kind < 1 || kind > 9)
        return nullptr;
    return &rows[kind - 1];
}

} // namespace

QString StorDokTypCode(int kind)
{
    const KindRow* r = kindRow(kind);
    return r ? QString::fromUtf8(r->code) : QString();
}

QString StorDokTypName(int kind)
{
    const KindRow* r = kindRow(kind);
    // The table holds UTF-8 bytes; read in another encoding, the Polish letters would come out
    // wrong.
    return r ? QString::fromUtf8(r->name) : QString();
}

bool IsReceiptKind(int kind)
{
    const KindRow* r = kindRow(kind);
    return r && r->receipt;
}

// Not the plain opposite of IsReceiptKind: an unknown kind is neither, and TStorDokStore::Store
// refuses a document for which both are false.
bool IsIssueKind(int kind)
{
    const KindRow* r = kindRow(kind);
    return r && !r->receipt;
}

bool HasCounterparty(int kind)
{
    return kind == mdPZ || kind == mdWZ;
}

// ---------------------------------------------------------------------------------------------

void TMagazyn::changed()
{
    // A warehouse without a parent has nobody to tell.
    if (m_parent)
        m_parent->Changed();
}

// The early return keeps an assignment of the value already held from being reported as a change.
#define KV_MAG_SETTER(Setter, Type, member)                                                                   \
    void TMagazyn::Setter(Type v)                                                                             \
    {                                                                                                         \
        if (member == v)                                                                                      \
            return;                                                                                           \
        member = v;                                                                                           \
        changed();                                                                                            \
    }
KV_MAG_SETTER(SetName, const QString&, m_name)
KV_MAG_SETTER(SetID, int, m_id)
KV_MAG_SETTER(SetAddress, const QString&, m_address)
KV_MAG_SETTER(SetSymbol, const QString&, m_symbol)
#undef KV_MAG_SETTER

void TMagazyn::Assign(const TMagazyn& source)
{
    // Going through the setters tells the owner about the fields that differ. The parent is not
    // copied: this warehouse stays with its own document.
    SetID(source.ID());
    SetName(source.Name());
    SetSymbol(source.Symbol());
    SetAddress(source.Address());
}

// ---------------------------------------------------------------------------------------------

TDokMagazynowy::TDokMagazynowy()
    : m_kontrahent(std::make_unique<TKontrahent>(this)),
      m_wystawca(std::make_unique<TSprzedawca>(this)),
      m_magazyn(std::make_unique<TMagazyn>(this))
{
    setDokTyp(int(DokTyp::Magazynowy));
    clearOwn();
    // Comes last, so that a new document starts unmodified whatever the steps above have reported.
    SetModified(false);
}

// Defined here because the header only declares TKontrahent and TSprzedawca, and unique_ptr cannot
// delete an incomplete type.
TDokMagazynowy::~TDokMagazynowy() = default;

#define KV_MAGDOK_SETTER(Setter, Type, member)                                                                \
    void TDokMagazynowy::Setter(Type v)                                                                       \
    {                                                                                                         \
        if (member == v)                                                                                      \
            return;                                                                                           \
        member = v;                                                                                           \
        Changed();                                                                                            \
    }
KV_MAGDOK_SETTER(SetDataWyst, const QDate&, m_dataWyst)
KV_MAGDOK_SETTER(SetMiejsceWyst, const QString&, m_miejsceWyst)
KV_MAGDOK_SETTER(SetDataCzynnosci, const QDate&, m_dataCzynnosci)
KV_MAGDOK_SETTER(SetNumerZamow, const QString&, m_numerZamow)
KV_MAGDOK_SETTER(SetOdebral, const QString&, m_odebral)
KV_MAGDOK_SETTER(SetWystawil, const QString&, m_wystawil)
KV_MAGDOK_SETTER(SetUwagi, const QString&, m_uwagi)
KV_MAGDOK_SETTER(SetMagDokTyp, int, m_magDokTyp)
KV_MAGDOK_SETTER(SetDokumentPotw, const QString&, m_dokumentPotw)
KV_MAGDOK_SETTER(SetDokumentPotwID, int, m_dokumentPotwID)
#undef KV_MAGDOK_SETTER

TTowarMag* TDokMagazynowy::Line(int index) const
{
    // Gives null for an item of another class, so the result has to be tested before use.
    return dynamic_cast<TTowarMag*>(Towary().Item(index));
}

TTowarMag* TDokMagazynowy::AddLine()
{
    auto line = std::make_unique<TTowarMag>();
    // Taken before the move, which leaves `line` empty. The list then owns the line, and the
    // returned pointer is good only while the line stays there.
    TTowarMag* t = line.get();
    Towary().Add(std::move(line));
    return t;
}

// Resets the fields this class adds to its base, for the constructor and for Clear. The objects
// m_magazyn and m_wystawca are not touched, so the chosen warehouse survives a Clear. Its own
// members are written directly, past the setters and their notification.
void TDokMagazynowy::clearOwn()
{
    m_dataWyst = QDate::currentDate();
    m_miejsceWyst.clear();
    m_dataCzynnosci = QDate::currentDate();
    m_numerZamow.clear();
    m_odebral.clear();
    m_wystawil.clear();
    m_uwagi.clear();
    m_magDokTyp = 0;
    m_dokumentPotw.clear();
    m_dokumentPotwID = 0;
    StoreId = 0;
    StoreSymbol.clear();
    StoreName.clear();
    m_kontrahent->SetName(QString());
    m_kontrahent->SetAddress(QString());
    m_kontrahent->SetNIP(QString());
    m_kontrahent->SetCountryCode(QString());
    // Stands for no counterparty: CheckStorDok refuses a PZ or WZ while this ID is 0 or less.
    m_kontrahent->ID = -1;
    m_kontrahent->AdrId = 0;
}

void TDokMagazynowy::Clear()
{
    TDokTowarowy::Clear();
    clearOwn();
}

void TDokMagazynowy::Assign(const TDokument* source)
{
    if (!source)
        return;
    // The base part comes first and the branches then replace or add to it; a source of any other
    // class gets the base part alone.
    TDokTowarowy::Assign(source);
    if (const auto* s = dynamic_cast<const TDokSprzedazy*>(source)) {
        SetDokumentPotwID(s->ID());
        SetDokumentPotw(DokCaption(*s));
        SetDataCzynnosci(s->DataSprz());
        // The buyer is copied whatever the kind of this document; for a kind without a
        // counterparty, Store leaves it out of the row.
        m_kontrahent->Assign(&s->Nabywca());
        SetUwagi(s->Uwagi());
        SetNumerZamow(s->NumerZamow());
        SetOdebral(s->Odebral());
        // Only the lines taken from this document's warehouse move.
        Towary().Clear();
        // With warehouse 3 chosen, a sale whose lines come from warehouses 3, 5 and 3 gives two
        // lines here.
        for (int i = 0; i < s->Towary().Count(); ++i) {
            const TTowar* t = s->Towary().Item(i);
            if (t->StoreID() != m_magazyn->ID())
                continue;
            AddLine()->Assign(t);
        }
        Towary().First();
    } else if (const auto* m = dynamic_cast<const TDokMagazynowy*>(source)) {
        SetDataCzynnosci(m->DataCzynnosci());
        m_kontrahent->Assign(&m->Kontrahent());
        // Unlike a sale, a warehouse document brings its warehouse along, so all of its lines are
        // taken without a filter.
        m_magazyn->Assign(m->Magazyn());
        SetUwagi(m->Uwagi());
        SetNumerZamow(m->NumerZamow());
        SetOdebral(m->Odebral());
        // The base copied the lines as plain goods lines; they carry their lots again.
        Towary().Clear();
        for (int i = 0; i < m->Towary().Count(); ++i)
            AddLine()->Assign(m->Towary().Item(i));
        Towary().First();
    }
}

QMap<QString, QString> StorDokPrintValues(const TDokMagazynowy& dok, const TStorDokIssuer& issuer)
{
    const QString crlf = QStringLiteral("\r\n");
    QMap<QString, QString> v;
    // Joining keeps empty parts: an issuer without an address still gets a blank line between name
    // and NIP.
    v.insert(QStringLiteral("KontrahentA"),
             QStringList{issuer.Nazwa.trimmed(), issuer.Adres.trimmed(), issuer.Nip.trimmed()}.join(crlf));
    v.insert(QStringLiteral("KontrahentATitle"), QStringLiteral("Wystawca:"));
    const int kind = dok.MagDokTyp();
    if (HasCounterparty(kind)) {
        v.insert(QStringLiteral("KontrahentBTitle"), kind == mdPZ ? QStringLiteral("Dostawca:") : QStringLiteral("Odbiorca:"));
        const TKontrahent& k = dok.Kontrahent();
        v.insert(QStringLiteral("KontrahentB"),
                 QStringList{k.Name().trimmed(), k.AddressWithCC().trimmed(), k.NIP().trimmed()}.join(crlf));
    } else {
        // Empty values rather than absent keys, so the map has the same keys for every kind.
        v.insert(QStringLiteral("KontrahentBTitle"), QString());
        v.insert(QStringLiteral("KontrahentB"), QString());
    }
    v.insert(QStringLiteral("StorageName"), dok.Magazyn().Name() + QStringLiteral(" (") + dok.Magazyn().Symbol() + QLatin1Char(')'));
    // A PZ numbered "5" gives "Przyjęcie z zewnątrz nr 5".
    v.insert(QStringLiteral("StorDokTitle"), StorDokTypName(kind) + QStringLiteral(" nr ") + dok.Numer());
    v.insert(QStringLiteral("StorDokTyp"), StorDokTypCode(kind));
    v.insert(QStringLiteral("MiejsceWystawienia"), issuer.Miejsce.trimmed());
    // An invalid date becomes an empty text.
    v.insert(QStringLiteral("DataWystawienia"), dok.DataWyst().toString(QStringLiteral("yyyy-MM-dd")));
    v.insert(QStringLiteral("DataWykonania"), dok.DataCzynnosci().toString(QStringLiteral("yyyy-MM-dd")));
    v.insert(QStringLiteral("DokumentHandlowy"), dok.DokumentPotw());
    v.insert(QStringLiteral("Uwagi"), dok.Uwagi());
    return v;
}
