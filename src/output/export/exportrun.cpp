// The run every document export shares: the output put in place only on success, the log, the
// period's rows walked once, the rules that keep a document out, progress and cancel.
#include <QFileInfo>
#include <QSaveFile>

#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/doktypes.h"
#include "document/kverror.h"
#include "document/podmiot.h"
#include "document/settingnames.h"
#include "output/export/csvexporter.h"
#include "output/export/exporter.h"
#include "output/export/exportout.h"
#include "output/export/exportservices.h"
#include "output/export/jpkfaexporter.h"
#include "output/export/jpkv7exporter.h"
#include "storage/documentlist.h"
#include "document/countries.h"

using ExportText::NipNumber;

namespace {

const QString kCancelled = QStringLiteral("Eksportowanie dokumentów przerwane przez użytkownika.");

// Used to infer the country PL from a number that has no prefix: ten digits after NipNumber() are
// enough, and the check digit is not computed.
bool isPolishNip(const QString& nip)
{
    const QString n = NipNumber(nip);
    if (n.size() != 10)
        return false;
    for (const QChar c : n)
        if (!c.isDigit())
            return false;
    return true;
}

// One pass over the documents of an export. It keeps references to the environment, the exporter
// and the callbacks, so all three must outlive it. The count of written documents and a "yes to
// all" answer last for the whole run.
class ExportRun {
public:
    ExportRun(TExportEnv& env, TDocExporter& exporter, const TExportUi& ui) : m_env(env), m_exporter(exporter), m_ui(ui) {}

    void write(QIODevice& dev);
    int written() const { return m_written; }

private:
    std::unique_ptr<TDokLoader> read(const TDokRow& row);
    // The rules that keep a document out (logged); true when it goes in.
    bool accept(TDokSprzedazy& d, const QString& description);
    bool kontrCountryPasses(const TDokSprzedazy& d) const;

    TExportEnv& m_env;
    TDocExporter& m_exporter;
    const TExportUi& m_ui;
    bool m_yesToAll = false;
    int m_written = 0;
};

// Loads one document in full and, on failure, throws again with the row's ID and number added, so
// that the user can tell which document stopped the export. An unreadable document ends the run;
// it is not skipped.
std::unique_ptr<TDokLoader> ExportRun::read(const TDokRow& row)
{
    try {
        return ReadStoredDocument(m_env.db, m_env.services, row.id, row.guid);
    } catch (const KvError& e) {
        // The two-argument arg() fills both places in one pass, so a "%1" inside a document number
        // or an error message is not taken for a placeholder.
        const QString message = QStringLiteral("Wystąpił błąd podczas odczytywania dokumentu: %1. Treść błędu:\r\n%2")
                                    .arg(QStringLiteral("%1 (%2)").arg(row.id).arg(row.numer), e.message());
        throw KvError(message, e.detail());
    }
}

// The checks run in order and the first that fails logs its reason and returns false. Countries
// are settled before the country filter at the end, because that filter compares the codes filled
// in here. Codes are set in the loaded document only; nothing here stores them.
bool ExportRun::accept(TDokSprzedazy& d, const QString& description)
{
    const auto skip = [&](const QString& why) {
        m_env.log(QStringLiteral("Błąd. Pomijam dokument ") + description + QStringLiteral(". ") + why);
        return false;
    };
    if (NipNumber(d.Sprzedawca().NIP()) != m_env.seller.nip)
        return skip(QStringLiteral("NIP sprzedawcy niezgodny."));
    if (m_exporter.NeedsCountries()) {
        const QString sc = d.Sprzedawca().CountryCode().trimmed().toUpper();
        // The question arises only when the document has no seller country while the settings hold
        // one. After "yes to all" it is not asked again in this run; without a callback the answer
        // counts as no, and the test below leaves the document out.
        if (sc != QLatin1String("PL") && sc.isEmpty() && !m_env.seller.country.isEmpty()) {
            bool take = m_yesToAll;
            if (!take && m_ui.AskSellerCountry) {
                const TCountryAnswer a = m_ui.AskSellerCountry(QStringLiteral("Dokument ") + description
                                                               + QStringLiteral(". Kraj sprzedawcy nieokreślony. Czy uznać "
                                                                                "Polskę jako kraj sprzedawcy? "));
                take = a != TCountryAnswer::No;
                m_yesToAll = a == TCountryAnswer::YesToAll;
            }
            if (take) {
                d.Sprzedawca().SetCountryCode(QStringLiteral("PL"));
                m_env.log(QStringLiteral("Uwaga. Dokument ") + description
                          + QStringLiteral(". Uznano PL jako kod kraju sprzedawcy."));
            }
        }
        if (d.Sprzedawca().CountryCode().trimmed().toUpper() != QLatin1String("PL"))
            return skip(QStringLiteral("Kraj sprzedawcy nieokreślony lub inny niż Polska."));
        if (d.Nabywca().CountryCode().trimmed().isEmpty()) {
            QString code = d.Nabywca().NipCountryCode();
            // The prefix of a Greek VAT number is EL, but the country field takes the ISO code GR.
            // A number with no prefix that looks like a Polish NIP gives PL; failing both, the
            // document is skipped.
            if (code == QLatin1String("EL"))
                code = QStringLiteral("GR");
            if (code.isEmpty() && isPolishNip(d.Nabywca().NIP()))
                code = QStringLiteral("PL");
            if (code.isEmpty())
                return skip(QStringLiteral("Kraj nabywcy nieokreślony."));
            d.Nabywca().SetCountryCode(code);
            m_env.log(QStringLiteral("Uwaga. Dokument ") + description + QStringLiteral(". Uznano ") + code
                      + QStringLiteral(" jako kod kraju nabywcy."));
        }
        // Without a positive rate the amounts could not be converted to PLN.
        if (m_exporter.NeedsRate() && d.Waluta() != QLatin1String("PLN") && d.Kurs() <= Money())
            return skip(QStringLiteral("Brak kursu waluty ") + d.Waluta() + QLatin1Char('.'));
    }
    return kontrCountryPasses(d);
}

// The filter chosen by the user; a document it leaves out adds no line to the log. For a seller in
// PL, a buyer in DE passes Different and OnlyEU, while a buyer in PL passes neither OnlyEU nor
// OutsideEU, since both also require the countries to differ.
bool ExportRun::kontrCountryPasses(const TDokSprzedazy& d) const
{
    const QString buyer = d.Nabywca().CountryCode().trimmed().toUpper();
    const QString seller = d.Sprzedawca().CountryCode().trimmed().toUpper();
    switch (m_env.params.KontrCountry) {
    case TKontrCountry::All: return true;
    case TKontrCountry::Same: return buyer == seller;
    case TKontrCountry::Different: return buyer != seller;
    case TKontrCountry::Poland: return buyer == QLatin1String("PL");
    case TKontrCountry::OnlyEU: return IsEuMember(buyer, true) && buyer != seller;
    case TKontrCountry::OutsideEU: return !IsEuMember(buyer, true) && buyer != seller;
    }
    return true;
}

// Every document of the period in the order of issue date, type, counter and number, read a
// page at a time so that memory stays flat in the number of documents; the progress is
// reported after each one written.
void ExportRun::write(QIODevice& dev)
{
    TExportOut x(dev);
    x.setFieldLog([this](const QString& l) { m_env.log(l); });
    m_exporter.Begin(x);
    const TExportParams& p = m_env.params;
    TDokFilter filter;
    if (!p.AllPeriod) {
        filter.from = p.FromDate;
        // A period ending today has no upper date, so documents dated ahead are not lost.
        if (p.ToDate != QDate::currentDate())
            filter.to = p.ToDate;
    }
    ForEachDokRow(m_env.db, filter, [&](const TDokRow& row) {
        // The exporter's test on the list row comes first, so a document it does not take is never
        // loaded in full.
        if (!m_exporter.Takes(row))
            return;
        auto loader = read(row);
        TDokSprzedazy& d = *loader->Dok();
        // The number counts documents written, not rows read: if the third candidate is skipped,
        // the next one is called 3 again.
        const QString description = QStringLiteral("%1 (ID %2. %3)").arg(m_written + 1).arg(row.id).arg(DokCaption(d));
        if (!accept(d, description))
            return;
        m_env.log(QStringLiteral("Eksportowanie dokumentu ") + description);
        // The exporter gets the index from zero, so the count goes up only afterwards; the
        // progress callback then sees 1 after the first document.
        m_exporter.Document(x, row, d, m_written);
        ++m_written;
        // Cancelling is an exception, so it leaves the row walk at once and Run() never reaches
        // the commit.
        if (m_ui.Progress && !m_ui.Progress(m_written))
            throw KvError(kCancelled);
    });
    m_exporter.Finish(x, m_written);
    // Failed writes are only remembered along the way; this turns them into an error before the
    // file can be committed.
    if (x.failed())
        throw KvError(QStringLiteral("Nie zapisano danych do pliku."));
}

} // namespace

const QList<TExportFormat>& ExportFormats()
{
    static const QList<TExportFormat> formats{
        {TExportFileType::Csv, QStringLiteral("csv"), QStringLiteral("Dokumenty_"), QStringLiteral("csv")},
        {TExportFileType::JpkFa, QStringLiteral("jpk-fa"), QStringLiteral("JPK-FA_"), QStringLiteral("xml")},
        {TExportFileType::JpkV7M, QStringLiteral("jpk-v7m"), QStringLiteral("JPK-VAT_"), QStringLiteral("xml")},
        {TExportFileType::JpkV7K, QStringLiteral("jpk-v7k"), QStringLiteral("JPK-VAT_"), QStringLiteral("xml")},
    };
    return formats;
}

// A type missing from the table gets the first entry, CSV. The table is a constant static, so the
// reference stays valid.
const TExportFormat& ExportFormatOf(TExportFileType type)
{
    for (const TExportFormat& f : ExportFormats())
        if (f.type == type)
            return f;
    return ExportFormats().first();
}

const TExportFormat* ExportFormatByKey(const QString& key)
{
    for (const TExportFormat& f : ExportFormats())
        if (f.key == key)
            return &f;
    return nullptr;
}

// The monthly and quarterly JPK_V7 share one exporter and differ only in the flag.
std::unique_ptr<TDocExporter> MakeDocExporter(TExportFileType type, TExportEnv& env)
{
    switch (type) {
    case TExportFileType::Csv: return std::make_unique<TCsvExporter>(env);
    case TExportFileType::JpkFa: return std::make_unique<TJpkFaExporter>(env);
    case TExportFileType::JpkV7M: return std::make_unique<TJpkV7Exporter>(env, false);
    case TExportFileType::JpkV7K: return std::make_unique<TJpkV7Exporter>(env, true);
    }
    throw KvError(QStringLiteral("Nieznany rodzaj pliku eksportu."));
}

// Parameters are checked before the log is opened, so a wrong period leaves no files behind. From
// then on a KvError is logged and passed on to the caller, and the output appears under its own
// name only after commit().
TExportResult TDokExport::Run(const TExportParams& params, const QString& outPath, const TExportUi& ui)
{
    if (const QString err = ExportPeriodError(params); !err.isEmpty())
        throw KvError(err);
    if (const QString err = JpkV7VariantError(params); !err.isEmpty())
        throw KvError(err);
    TExportResult result;
    const QFileInfo info(outPath);
    // Only the last suffix is cut: "a.b.xml" gives "a.b_log.txt" in the same folder.
    result.LogFile = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("_log.txt");
    TExportLog log(result.LogFile, ui.Log);
    log(QStringLiteral("Przygotowanie zbioru danych."));
    log(QStringLiteral("Przygotowanie pliku: ") + info.fileName());
    try {
        // QSaveFile writes to a temporary file and discards it if destroyed without a commit, so
        // an earlier file at this path survives an error or a cancel.
        QSaveFile out(outPath);
        if (!out.open(QIODevice::WriteOnly))
            throw KvError(QStringLiteral("Nie zapisano danych do pliku: ") + outPath, out.errorString());
        // The UTF-8 byte order mark, which must come before anything the exporter writes.
        out.write("\xEF\xBB\xBF");
        const TDokServices& s = *m_services;
        TExportEnv env{m_db, std::make_shared<TExportDokServices>(m_services), params, log, m_ksef,
                       {NipNumber(s.DbString(Stng::SprzedNIP, QString())),
                        s.DbString(Stng::SprzedNazwa, QString()),
                        s.DbString(Stng::SprzedKodKraju, QString()).trimmed().toUpper()}};
        const std::unique_ptr<TDocExporter> exporter = MakeDocExporter(params.FileType, env);
        ExportRun run(env, *exporter, ui);
        run.write(out);
        if (!out.commit())
            throw KvError(QStringLiteral("Nie zapisano danych do pliku: ") + outPath, out.errorString());
        result.Written = run.written();
        result.Rows = exporter->Rows();
        log(QStringLiteral("Eksportowanie zakończone."));
        log(QStringLiteral("Dane zostały zapisane w pliku: ") + outPath);
    } catch (const KvError& e) {
        log(e.message());
        throw;
    }
    return result;
}
