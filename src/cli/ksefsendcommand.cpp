// kalvero2-cli ksef send, status and upo: sending documents to the national e-invoice service, their state, the UPO.
#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "cli/commands.h"
#include "cli/jsonwriter.h"
#include "document/kverror.h"
#include "cli/documentio.h"
#include "document/dokloader.h"
#include "document/doksprzedazy.h"
#include "document/settingnames.h"
#include "ksef/ksefdocument.h"
#include "ksef/ksefenv.h"
#include "ksef/ksefsender.h"
#include "ksef/ksefstore.h"
#include "storage/connsettings.h"
#include "storage/dbsettings.h"
#include "storage/dokservices.h"
#include "storage/sqlquery.h"
#include "storage/settings.h"
#include "storage/settingscatalogue.h"
#include "storage/settingssecrets.h"

namespace {

int docId(const QString& text)
{
    bool ok = false;
    const int id = text.toInt(&ok);
    // Zero is refused as well as negative numbers, text that is not a number and values too large
    // for an int.
    if (!ok || id <= 0)
        throw CliUsageError{QStringLiteral("Nieprawidłowy numer dokumentu: %1").arg(text)};
    return id;
}

// Gives finished JSON text, either the bare word null or a quoted string, so callers pass it to
// raw(). Through string() a missing value would be written as a text value instead of null.
QString nullable(const QString& s)
{
    return s.isEmpty() ? QStringLiteral("null") : JsonWriter::quote(s);
}

// Times are converted to UTC, so 12:00 at an offset of +02:00 is written as 10:00:00Z. An unset or
// invalid time becomes null; like nullable(), the result is ready for raw().
QString timeText(const QDateTime& t)
{
    return t.isValid() ? JsonWriter::quote(t.toUTC().toString(Qt::ISODate)) : QStringLiteral("null");
}

// The client's options from the database settings, the command line and the environment.
TKsefOptions clientOptions(QSqlDatabase& db, const CliArgs& a)
{
    TSecretStore secrets;
    TDBSettings list(db, QStringLiteral("settings"));
    // The secret store and both sets of defaults are put in place before Load(), so that values
    // read from the database come on top of the defaults.
    list.SetSecrets(&secrets, TDBSettings::SecretScope(db), SecretSettingNames());
    ApplyCatalogueDefaults(list, TSettingStore::DbMain, TSettingLayer::Base);
    // The application defaults need a program settings object, so one is made on a temporary path
    // and reset, and the user's own program settings are not involved. The folder is declared
    // first and is therefore removed only after the settings object has been destroyed.
    QTemporaryDir dir;
    TSettings program(dir.filePath(QStringLiteral("program.ini")));
    program.ResetToDefaults();
    DefineApplicationDbDefaults(list, program, 0);
    list.Load();
    list.NeedSave(); // reading writes nothing

    TKsefOptions o;
    // The environment is taken from --env if given, else from the database setting, else from the
    // value 2. An unknown --env name is an error and does not fall back to the setting.
    TKsefEnv env = KsefEnvFromSetting(list.Exists(Stng::KsefSrodowisko) ? list.GetInt(Stng::KsefSrodowisko) : 2);
    if (a.has(QStringLiteral("--env")) && !KsefEnvFromName(a.value(QStringLiteral("--env")), env))
        throw CliUsageError{QStringLiteral("Nieznane środowisko KSeF: %1 (test, demo lub prod)").arg(a.value(QStringLiteral("--env")))};
    // --url replaces only the service address. The environment chosen above still decides the name
    // of the key cache file below.
    o.Base = KsefCheckBase(a.has(QStringLiteral("--url")) ? a.value(QStringLiteral("--url")) : KsefApiBase(env));
    o.CaFile = a.value(QStringLiteral("--ca"));
    QString nip = list.GetStr(Stng::KsefNip);
    // A blank KSeF NIP falls back to the seller's NIP. After that everything but digits is
    // dropped, so 123-456-78-90 becomes 1234567890.
    if (nip.trimmed().isEmpty())
        nip = list.GetStr(Stng::SprzedNIP);
    nip.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    o.ContextNip = nip;
    // The environment variable wins over the stored setting, so a token can be supplied for one
    // run without changing the database. With neither set the command stops here, before a client
    // is built.
    o.Token = qEnvironmentVariable("KALVERO_KSEF_TOKEN");
    if (o.Token.isEmpty())
        o.Token = list.GetStr(Stng::KsefToken);
    if (o.Token.isEmpty())
        throw KvError(QStringLiteral("Brak tokena KSeF: ustaw go w ustawieniach KSeF albo w zmiennej KALVERO_KSEF_TOKEN."));
    // The environment name is part of the file name, which keeps the cached keys of different
    // environments apart.
    o.CertCacheFile = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                      QStringLiteral("/kalvero2/ksef-keys-%1.json").arg(KsefEnvName(env));
    return o;
}

CliResult send(const CliArgs& a)
{
    if (a.positional().size() < 3)
        throw CliUsageError{QStringLiteral("Podaj bazę i numery dokumentów.")};
    // All numbers are parsed before the database is opened, so one malformed number stops the
    // command before anything is sent. mid(2) skips the subcommand and the database.
    QList<int> ids;
    for (const QString& t : a.positional().mid(2))
        ids << docId(t);
    return WithDatabase(a.positional().at(1), [&](QSqlDatabase& db, TBasicConnSettings& settings) {
        TKsefSender::Options so;
        so.Client = clientOptions(db, a);
        auto services = MakeDokServices(db, settings.DbSettings(true), &settings.RegMain());
        // The file is made from the stored document until it has left.
        so.PrepareFile = [&](int id) { Fa3ForSendingStored(db, services, id); };
        // The PrepareFile callback holds db and services by reference, so the sender must not
        // outlive this lambda. Everything needed from it is taken as values in results.
        TKsefSender sender(db, so);
        const std::vector<TKsefSendResult> results = sender.Send(ids);
        JsonWriter w;
        w.beginArray();
        bool allOk = true;
        for (const TKsefSendResult& r : results) {
            // One failed document does not hide the others: each result gets its own object in the
            // array, and a single failure is enough to make the exit status 1. Scripts find out
            // which one failed from the state and error fields.
            allOk = allOk && r.Ok();
            w.beginObject()
                .key(QStringLiteral("id")).raw(QString::number(r.DokId))
                .field(QStringLiteral("state"), r.StateName())
                .key(QStringLiteral("ksefNumber")).raw(nullable(r.KsefNumber))
                .key(QStringLiteral("error")).raw(nullable(r.Error))
                .endObject();
        }
        w.endArray();
        return CliResult{w.text() + QLatin1Char('\n'), allOk ? 0 : 1};
    });
}

CliResult status(const CliArgs& a)
{
    if (a.positional().size() != 3)
        throw CliUsageError{QStringLiteral("Podaj bazę i numer dokumentu.")};
    const int id = docId(a.positional().at(2));
    return WithDatabase(a.positional().at(1), [&](QSqlDatabase& db, TBasicConnSettings&) {
        TKsefStore store(db);
        const std::optional<TKsefRow> row = store.Load(id);
        // A document with no row in the store is not an error: a default row is printed in its
        // place, under the id that was asked for.
        const TKsefRow r = row.value_or(TKsefRow{});
        JsonWriter w;
        // The error field joins code and text, so code 5 with text abc gives "5: abc". It is null
        // only when the code is zero and the text is empty; a text without a code is written as
        // "0: abc".
        w.beginObject()
            .key(QStringLiteral("id")).raw(QString::number(id))
            .field(QStringLiteral("state"), KsefStanName(r.Stan))
            .key(QStringLiteral("ksefNumber")).raw(nullable(r.NrKsef))
            .key(QStringLiteral("referenceNumber")).raw(nullable(r.InvoiceRef))
            .key(QStringLiteral("sessionReference")).raw(nullable(r.SessionRef))
            .key(QStringLiteral("sentAt")).raw(timeText(r.SentAt))
            .key(QStringLiteral("acceptedAt")).raw(timeText(r.AcceptedAt))
            .key(QStringLiteral("error")).raw(nullable(r.ErrorCode || !r.ErrorText.isEmpty()
                                                           ? QStringLiteral("%1: %2").arg(r.ErrorCode).arg(r.ErrorText)
                                                           : QString()))
            .endObject();
        // The status is 0 whatever state the document is in; callers have to read the state field.
        return CliResult{w.text() + QLatin1Char('\n'), 0};
    });
}

CliResult upo(const CliArgs& a)
{
    if (a.positional().size() != 4)
        throw CliUsageError{QStringLiteral("Podaj bazę, numer dokumentu i plik UPO.")};
    const int id = docId(a.positional().at(2));
    const QString out = a.positional().at(3);
    return WithDatabase(a.positional().at(1), [&](QSqlDatabase& db, TBasicConnSettings&) {
        TKsefStore store(db);
        const std::optional<TKsefRow> row = store.Load(id);
        // Past this check the row exists and is accepted, which the dereferences of row below rely
        // on.
        if (!row || row->Stan != TKsefStan::Accepted)
            throw KvError(QStringLiteral("Dokument %1 nie został przyjęty przez KSeF, nie ma UPO.").arg(id));
        // A stored UPO is used as it is. No client options are built in that case, so the command
        // then works without a token or a connection to the service.
        QByteArray bytes = row->Upo;
        if (bytes.isEmpty()) {
            // Accepted while the UPO could not be fetched: fetched now and kept.
            TKsefClient client(clientOptions(db, a));
            // The invoice reference is preferred; when the row has none, the UPO is looked up by
            // the KSeF number within the same session.
            bytes = row->InvoiceRef.isEmpty() ? client.InvoiceUpoByNumber(row->SessionRef, row->NrKsef)
                                              : client.InvoiceUpo(row->SessionRef, row->InvoiceRef);
            // Stored before the output file is written, so if that write fails the next run can
            // take the UPO from the database without fetching it again.
            store.SetUpo(id, bytes);
        }
        // The target path is replaced only by commit(), so a failed write does not leave half a
        // UPO there.
        QSaveFile f(out);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
            throw KvError(QStringLiteral("Nie można zapisać pliku %1.").arg(QuoteForMessage(out)), f.errorString());
        return CliResult{QStringLiteral("%1\n").arg(QDir::toNativeSeparators(out)), 0};
    });
}

} // namespace

CliResult KsefSendCommand(const QStringList& args)
{
    // Position 0 is the subcommand, which is why the handlers look for the database at 1 and for
    // document numbers from 2 on.
    const CliArgs a(args, {QStringLiteral("--env"), QStringLiteral("--url"), QStringLiteral("--ca")}, {});
    const QString sub = a.positional().value(0);
    if (sub == QLatin1String("send"))
        return send(a);
    if (sub == QLatin1String("status"))
        return status(a);
    if (sub == QLatin1String("upo"))
        return upo(a);
    throw CliUsageError{QStringLiteral("Nieznane polecenie ksef: %1").arg(sub)};
}
