/*
 * Holds a single table of the settings the program knows, with the store, type, layer, default,
 * older registry name and secrecy of each, and fills setting lists from it. The table is built on
 * first use and then shared read-only; TSettings takes its defaults and older names from it too.
 * For a database's main settings, the application layer prefers values that TSettings::Load
 * collected under older names and falls back to the table. A hook on the settings manager runs
 * that step when the manager asks for defaults, so the program settings should be loaded by then.
 */
#include "storage/settingscatalogue.h"

#include "document/doktypes.h"
#include "document/settingnames.h"
#include "document/xmlvalues.h"
#include "storage/settings.h"
#include "storage/settingsmanager.h"

namespace {

using S = TSettingStore;
using L = TSettingLayer;

// An entry with a real default. `from` is the registry name of an earlier version whose value, if
// TSettings::Load finds one, takes precedence over the default in a database list; left out,
// nothing is carried over.
TSettingDef def(S store, const char* name, TDataType type, L layer, QVariant value, const char* from = "")
{
    // The values are positional and must follow the member order of TSettingDef. The closing false
    // is Secret, which build() turns on afterwards for the few entries that need it.
    return {QString::fromUtf8(name), store, type, layer, true, std::move(value), QString::fromUtf8(from), false};
}

// Exists without a value.
TSettingDef empty(S store, const char* name, TDataType type, L layer, const char* from = "")
{
    // HasDefault is true although the variant is invalid: the filling functions therefore create
    // the item and setValue marks it empty. This is the difference from none(), which leads to no
    // item.
    return {QString::fromUtf8(name), store, type, layer, true, QVariant(), QString::fromUtf8(from), false};
}

// With HasDefault false the filling functions skip the entry, so a list has no such item until
// something else adds it. The entry still makes the name known to FindSetting. The window state
// names at the end of build() use it with stEmpty, because no default is ever converted for them.
TSettingDef none(S store, const char* name, TDataType type, L layer = L::Application)
{
    return {QString::fromUtf8(name), store, type, layer, false, QVariant(), QString(), false};
}

// Puts the table together, group by group. A name should occur once per store, compared without
// regard to case, because FindSetting returns the first match and a later duplicate would be out
// of its reach. Changing a default here changes what TSettings::ResetToDefaults gives for program
// settings and what the filling functions put into lists for the others.
QList<TSettingDef> build()
{
    // Entries keep the order in which they are appended, and the loops over the catalogue follow
    // it.
    QList<TSettingDef> c;
    // Per-user settings.
    c << def(S::RegMain, "StartsCount", stInteger, L::Base, 0)
      << def(S::RegMain, "BgColor", stInteger, L::Base, 9667123)
      << none(S::RegMain, "SelectedSkinIndex", stInteger)
      << none(S::RegMain, "MaximizeDokForm", stBool)
      << none(S::RegMain, "MainFormMaximized", stBool)
      << none(S::RegMain, "ImportedKV2DbfBase", stDateTime)
      << def(S::RegMain, Stng::DbCreateConnDef, stBool, L::Connection, true)
      << empty(S::RegMain, Stng::DbConnDef, stString, L::Connection)
      << empty(S::RegMain, "Db2ndConnDef", stString, L::Connection)
      << def(S::RegMain, "DbAutoConnect", stBool, L::Connection, true)
      << def(S::RegMain, "DbSequentialReading", stBool, L::Connection, false)
      << def(S::RegMain, "DbAutoCreate", stBool, L::Connection, true)
      << def(S::RegMain, "DbNotifyLostConnection", stBool, L::Connection, true);
    // Outside services: the scheme and host before the service's own path.
    c << def(S::RegMain, "NbpApiUrl", stString, L::Base, QStringLiteral("https://api.nbp.pl"))
      << def(S::RegMain, "ViesUrl", stString, L::Base, QStringLiteral("https://ec.europa.eu"))
      << def(S::RegMain, Stng::WhiteListUrl, stString, L::Base, QStringLiteral("https://wl-api.mf.gov.pl"));
    // Window state.
    c << none(S::RegForms, "DefJM", stString) << none(S::RegForms, "SD_DefStawka", stDouble)
      << none(S::RegForms, "TowarSearchMRU", stString) << none(S::RegForms, "DefPobierzWgDaty", stInteger)
      << none(S::RegForms, "DefaultUwagiGbx", stString);
    // Program settings: live fields.
    c << empty(S::Program, "LogoFileName", stString, L::Application)
      << def(S::Program, "LogoWidth", stInteger, L::Application, 50)
      << empty(S::Program, "BGFileName", stString, L::Application)
      << empty(S::Program, "SignFileName", stString, L::Application)
      << def(S::Program, "AutoAddTowar", stBool, L::Application, true)
      << def(S::Program, "AutoAddKontrahent", stBool, L::Application, true)
      << def(S::Program, Stng::AutoAddOther, stBool, L::Application, true)
      << def(S::Program, "DbfRestrInterval", stInteger, L::Application, 3)
      << def(S::Program, "DoNotAskForDbfRestructure", stBool, L::Application, false)
      << def(S::Program, "AutoCreateDB", stBool, L::Application, true)
      << def(S::Program, "NotifyIncorrectDBPath", stBool, L::Application, true)
      << def(S::Program, "DocTemplate", stInteger, L::Application, 0)
      << def(S::Program, "ElementsDist", stInteger, L::Application, 0)
      << def(S::Program, "EnvelopePrint", stBool, L::Application, false)
      << def(S::Program, "TranslationLayout", stInteger, L::Application, 0)
      << def(S::Program, "PageNumbering", stInteger, L::Application, 0)
      << def(S::Program, "PageHeaderOnFirst", stBool, L::Application, true)
      << def(S::Program, "LinesColor", stInteger, L::Application, 0)
      << def(S::Program, "HdrFillColor", stInteger, L::Application, 12511194)
      << def(S::Program, "HdrTextColor", stInteger, L::Application, 0)
      << def(S::Program, "ShowShadows", stBool, L::Application, false)
      << def(S::Program, "ShadowColor", stInteger, L::Application, 10461087)
      << def(S::Program, "FontName", stString, L::Application, QStringLiteral("Arial"))
      << def(S::Program, "FontCharset", stInteger, L::Application, 1)
      << def(S::Program, "FontSize", stInteger, L::Application, 10)
      << def(S::Program, "PageMargin", stBinary, L::Application, 15.0) // four binary64 of 15.0
      << def(S::Program, "FrameOverLogo", stBool, L::Application, true)
      << def(S::Program, "RowAlignment", stInteger, L::Application, 2)
      << def(S::Program, "SellerOnRight", stBool, L::Application, false)
      << def(S::Program, "ReverseCharge", stBool, L::Application, false)
      << def(S::Program, "ProceduraMarzy", stInteger, L::Application, 0)
      << def(S::Program, "IloscUruchomien", stInteger, L::Application, 0)
      << none(S::Program, "PierwszeUruchomienie", stDateTime) // the moment of the first start
      << empty(S::Program, "DefaultDokPath", stString, L::Application)
      << empty(S::Program, "DefaultHtmlPath", stString, L::Application)
      << def(S::Program, Stng::LastNumerId, stInteger, L::Application, -1)
      << def(S::Program, "ZamowDoZaplCenaBrutto", stBool, L::Application, false)
      << def(S::Program, "DisableCurrencyConvertOneSheet", stBool, L::Application, false)
      << def(S::Program, "DisableReports", stBool, L::Application, false)
      << def(S::Program, "DisableDokDelete", stBool, L::Application, false)
      << def(S::Program, "DisableFullDokList", stBool, L::Application, false)
      << def(S::Program, "EnableKZBV_VDZI_XML_Export", stBool, L::Application, false)
      << def(S::Program, "ReplaceVATUEwithZaliczkowa", stBool, L::Application, false)
      // read at start, never written
      << def(S::Program, "ColumnWWWName", stString, L::Application, QStringLiteral("Strona WWW"))
      << none(S::Program, "CurrencyConvert", stInteger);
    // Database settings: the manager's own.
    c << def(S::DbMain, "ManagerDbVersion", stInteger, L::Base, 0)
      << def(S::DbMain, Stng::AppDbVersion, stInteger, L::Base, 0)
      << none(S::DbMain, Stng::NewDbFirstRun, stBool, L::Base)
      << def(S::DbMain, Stng::LastUserId, stInteger, L::Base, 0)
      << def(S::DbMain, Stng::LastUserLoginDate, stDateTime, L::Base, 0.0)
      << def(S::DbMain, Stng::AutoLoginIfNoPass, stBool, L::Base, false)
      << def(S::DbMain, Stng::LastDbBackupDate, stDateTime, L::Base, 0.0) // the application sets today
      << none(S::DbMain, "CollationVersion", stString, L::Base); // what the SQLite indexes were built under
    // Database settings: the application's.
    const L A = L::Application;
    // Many entries from here on end with an older registry name: SellerName, for instance, can
    // supply the seller's name. The ShowToolTips default of true is only provisional, since
    // DefineApplicationDbDefaults replaces it according to the number of starts.
    c << def(S::DbMain, Stng::DbEnableStorage, stBool, A, false)
      << def(S::DbMain, "ShowToolTips", stBool, A, true) // StartsCount < 3000
      << def(S::DbMain, "NextTipName", stString, A, QStringLiteral("TipSettings"))
      << empty(S::DbMain, "TipNewDok", stBool, A) << empty(S::DbMain, "TipSettings", stBool, A)
      << def(S::DbMain, "NewDokTyp", stInteger, A, DokCode(DokTyp::FakturaVAT))
      << def(S::DbMain, "NewDokWaluta", stString, A, QStringLiteral("PLN"))
      << def(S::DbMain, "NewDokJezyk", stInteger, A, 0)
      << def(S::DbMain, "NewDokOdCenBrutto", stBool, A, true)
      << def(S::DbMain, "NewDokPodatekJakoSuma", stBool, A, false)
      << empty(S::DbMain, Stng::SprzedNazwa, stString, A, "SellerName")
      << empty(S::DbMain, Stng::SprzedAdres, stString, A, "SellerAddr")
      << empty(S::DbMain, Stng::SprzedNIP, stString, A, "SellerNIP")
      << def(S::DbMain, "SprzedInfo", stString, A, QString(), "InfoText")
      << def(S::DbMain, "SprzedPrintInfo", stBool, A, true, "PrintInfo")
      << def(S::DbMain, Stng::SprzedVAT, stBool, A, true, "VatSeller")
      << def(S::DbMain, Stng::SprzedVATMP, stBool, A, false, "VatMP")
      << def(S::DbMain, Stng::SprzedVATMarza, stBool, A, false, "VatMargin")
      << empty(S::DbMain, Stng::SprzedWystawil, stString, A, "Wystawil");
    // The split address parts have no older name, so they begin empty even where an earlier
    // SellerAddr value is carried over; that text goes whole into the one address setting.
    for (const char* n : {"SprzedRegon", Stng::SprzedKodKraju, "SprzedWojewodztwo", "SprzedPowiat", "SprzedGmina",
                          Stng::SprzedUlica, Stng::SprzedNrDomu, Stng::SprzedNrLokalu, Stng::SprzedMiejscowosc, Stng::SprzedKodPocztowy,
                          "SprzedPoczta"})
        c << empty(S::DbMain, n, stString, A);
    // The default bank account of new documents (its row and the text a document keeps), as the
    // settings wizard asks for it; the seller's contacts and the e-invoice settings are below.
    for (const char* n : {Stng::DokKontoBankowe})
        c << empty(S::DbMain, n, stString, A);
    // Unlike the account text above, this one starts with a number, -1, and not as an empty item.
    c << def(S::DbMain, Stng::DokKontoBankoweId, stInteger, A, -1);
    // How default and older value combine, with DokTerminPlatnosci: if the program's key holds a
    // TerminPlatnosci of 30, the list gets 30, otherwise the 14 given here. The older value must
    // also match the type declared here, because TSettings::Load chooses its read call by that
    // type.
    c << def(S::DbMain, Stng::SprzedUrzadSkarbowy, stInteger, A, 0)
      << def(S::DbMain, "WyglWystawilZPrawej", stBool, A, false)
      << empty(S::DbMain, Stng::DokMiejsceWyst, stString, A, "MiejsceWyst")
      << empty(S::DbMain, "DokFormaPlatnosci", stString, A, "FormaPlatnosci")
      << def(S::DbMain, "DokZaplaconoCalosc", stBool, A, true, "ZaplaconoCalosc")
      << def(S::DbMain, "DokTerminPlatnosci", stInteger, A, 14, "TerminPlatnosci")
      << def(S::DbMain, "DokStalaUwaga", stString, A, QStringLiteral("Dziękujemy i zapraszamy ponownie"), "StalaUwaga")
      << def(S::DbMain, Stng::DokDefEuStawka, stDouble, A, 0.0, "DefEuStawka")
      << def(S::DbMain, Stng::DokUserEuStawka, stBool, A, false, "UserEuStawka")
      << def(S::DbMain, Stng::DokCurrEnableConvert, stBool, A, true, "EnableCurrencyConvert")
      << def(S::DbMain, Stng::DokCurrPLNOnlyVAT, stBool, A, false, "PLNOnlyVAT")
      << def(S::DbMain, Stng::DokCurrencyInHeaders, stBool, A, false, "CurrencyInHeaders")
      << def(S::DbMain, Stng::DokCurrConvertAll, stBool, A, false, "CurrencyConvertAll")
      << def(S::DbMain, Stng::DokCurrConvertForce2, stBool, A, false, "CurrencyConvertForce2")
      << def(S::DbMain, Stng::DokShowNettoBrutto, stBool, A, false, "ShowNettoBrutto")
      << def(S::DbMain, Stng::DokDontShowEmptyPKWIU, stBool, A, true, "DontShowEmptyPKWIU")
      << def(S::DbMain, Stng::DokShowSymbol, stBool, A, false, "ShowSymbol")
      << def(S::DbMain, Stng::DokShowWZ, stBool, A, false, "ShowWZ")
      << def(S::DbMain, Stng::DokShowKwotaSlownie, stBool, A, true, "ShowKwotaSlownie")
      << def(S::DbMain, Stng::DokShowUwagiWord, stBool, A, true, "ShowUwagiWord")
      << def(S::DbMain, Stng::DokOrigCopyOff, stBool, A, false, "OrigCopyOff")
      << def(S::DbMain, Stng::DokOrigCopyOff2013, stBool, A, true, "OrigCopyOff2013")
      << def(S::DbMain, Stng::DokDataZakDostSwitch, stBool, A, true, "DataZakDostawySwitch")
      << def(S::DbMain, Stng::DokDataZakDostAlwaysVisible, stBool, A, false, "DataZakDostawyAlwaysVisible")
      << def(S::DbMain, Stng::DokHideCurrencyInfoIfPLN, stBool, A, false, "HideCurrencyInfoIfPLN")
      << def(S::DbMain, Stng::DokShowKorDwaPodsumowania, stBool, A, true, "ShowKorDwaPodsumowania")
      << def(S::DbMain, Stng::DokAlwaysShowSignatures, stBool, A, false, "AlwaysShowSignatures")
      << def(S::DbMain, Stng::DokShowKalVEROFooter, stBool, A, true, "ShowKalVEROFooter")
      << def(S::DbMain, Stng::DokParagonBezNabywcy, stBool, A, true, "ParagonBezNabywcy")
      << def(S::DbMain, Stng::DokKodKrajuWAdresie, stBool, A, true)
      << def(S::DbMain, "ItfDocDblClick", stInteger, A, 0, "DocDblClick")
      << def(S::DbMain, Stng::ItfAllowForeignCurrency, stBool, A, true, "AllowForeignCurrency")
      << def(S::DbMain, Stng::ItfAllowForeignLanguage, stBool, A, true, "AllowForeignLanguage")
      << def(S::DbMain, "ItfAutoCreateNewDok", stBool, A, true, "AutoCreateNewDok")
      << def(S::DbMain, "ItfAutoCloseMadeDok", stBool, A, true, "AutoCloseMadeDok")
      << def(S::DbMain, "ItfShowDokTypeColors", stBool, A, true, "ShowDokTypeColors")
      << empty(S::DbMain, "MailSMTPHost", stString, A, "SMTPHost")
      << def(S::DbMain, "MailSMTPPort", stInteger, A, 587, "SMTPPort")
      << def(S::DbMain, "MailSMTPUseTLS", stBool, A, false, "SMTPUseTLS")
      << empty(S::DbMain, "MailSMTPUser", stString, A, "SMTPUser");
    // Built as a separate variable because empty() always returns an entry that is not secret.
    TSettingDef pass = empty(S::DbMain, "MailSMTPPass", stString, A, "SMTPPass");
    // The flag has to be set before the entry is appended, as the list stores a copy and later
    // changes to the variable would not reach it.
    pass.Secret = true;
    // The e-invoice system: the seller's contact data and basis of VAT exemption on the files,
    // the environment (0 test, 1 pre-production, 2 production) and the offline certificate with
    // its key for KOD II; the key's passphrase lives only in the per-user secret store.
    c << empty(S::DbMain, Stng::SprzedEmail, stString, A) << empty(S::DbMain, Stng::SprzedTelefon, stString, A)
      << empty(S::DbMain, "KsefPodstawaZwolnienia", stString, A)
      << def(S::DbMain, Stng::KsefSrodowisko, stInteger, A, 2) << empty(S::DbMain, Stng::KsefOfflineCertFile, stString, A)
      << empty(S::DbMain, "KsefOfflineKeyFile", stString, A);
    // Has no older name, so nothing from the program's registry key can fill it.
    TSettingDef ksefPass = empty(S::DbMain, "KsefOfflineKeyPass", stString, A);
    ksefPass.Secret = true;
    c << ksefPass;
    // The mail password joins the table here, after the key passphrase, so it also comes second in
    // SecretSettingNames.
    c << pass << empty(S::DbMain, "MailFromName", stString, A, "MailFromName")
      << empty(S::DbMain, "MailFromAddr", stString, A, "MailFromAddr")
      << empty(S::DbMain, "DefaultCSVTowPath", stString, A);
    // Sending to the e-invoice system: the context NIP (empty: the seller's NIP), whether issuing
    // sends at once; the token only in the per-user secret store.
    TSettingDef ksefToken = empty(S::DbMain, Stng::KsefToken, stString, A);
    // Without this flag the token would be missing from SecretSettingNames, and code that goes by
    // that list would treat it as an ordinary setting.
    ksefToken.Secret = true;
    c << empty(S::DbMain, Stng::KsefNip, stString, A) << def(S::DbMain, "KsefSendAfterIssue", stBool, A, false) << ksefToken;
    // Remembered window state: no defaults.
    for (const char* n : {"DefaultDokIndex", "DefaultDokID", "DefaultDokGridRowSize", "DokTbrSearchShow",
                          "DefaultKontrIndexFields", "DefaultKontrID", "KontrTbrSearchShow",
                          "DefaultTowarIndexFields", "DefaultTowarID", "DefaultTowarGroupID", "TowarTbrSearchShow",
                          "TowarPnlGroupsVisible", "TowarPnlGroupsWidth", Stng::DefaultStoreID,
                          "DefaultStorDokIndexFields", "DefaultStorDokID", "StorDokFilterVisible",
                          "StorDokSearchVisible", "StorDokItemsPnlHeight", "DefaultSendAttachmentFormat",
                          "DefaultSendPrintMode", "DefaultSendCCMailAddress", "DefaultSendCCMailName",
                          "DefaultDisposNotification", "DefaultSendDisableCurrencyConvert",
                          "DefaultExportPrintMode", "DefaultExportPdfPath", "DefaultExportHtmlPath",
                          "DefaultExportDisableCurrencyConvert", "DefaultExportPdfText", "DefaultDbExportPath", "DefaultDbImportPath"})
        c << none(S::DbMain, n, stEmpty);
    return c;
}

// Puts a catalogue value of the entry's type into the item.
void setValue(TData* d, TDataType type, const QVariant& v)
{
    // Entries made by empty() arrive with an invalid variant. Converting it would give an empty
    // text, 0 or false, which is a value, whereas the item should exist without one.
    if (!v.isValid()) {
        d->SetEmpty();
        return;
    }
    // The entry's declared type decides, not the type inside the variant, so the two have to be
    // convertible in build().
    switch (type) {
    case stString: d->SetString(v.toString()); break;
    case stInteger: d->SetInteger(v.toInt()); break;
    case stBool: d->SetBoolean(v.toBool()); break;
    case stDouble: d->SetDouble(v.toDouble()); break;
    // Date-times are kept as a count of days, so the catalogue gives them as a double; 0.0 is day
    // zero.
    case stDateTime: d->SetDateTime(v.toDouble()); break;
    // Types without a case, such as stBinary, leave the item empty even when the catalogue has a
    // default. The 15.0 of PageMargin is used by TSettings::ResetToDefaults, not through here.
    default: d->SetEmpty(); break;
    }
}

} // namespace

// The table is a local static, created on the first call, so it does not depend on the
// initialisation order of other source files, and C++ guarantees that concurrent first calls build
// it once. It is never changed afterwards, which keeps the pointers from FindSetting valid while
// the program runs.
const QList<TSettingDef>& SettingsCatalogue()
{
    static const QList<TSettingDef> catalogue = build();
    return catalogue;
}

// Searches the table from the start, ignoring case. The store is part of the key, so the same name
// in two stores means two separate settings. The caller does not own the result and must expect
// null for an unknown name.
const TSettingDef* FindSetting(TSettingStore store, const QString& name)
{
    for (const TSettingDef& d : SettingsCatalogue())
        if (d.Store == store && d.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

// Collects the names marked Secret from every store, in table order: at present the offline key
// passphrase, the mail password and the e-invoice token. Only names are returned, never values,
// and the store of each is not given.
QStringList SecretSettingNames()
{
    QStringList r;
    for (const TSettingDef& d : SettingsCatalogue())
        if (d.Secret)
            r << d.Name;
    return r;
}

// Fills in the defaults of one store and one layer, so a caller can apply the layers separately.
// The value is set on whatever item the list returns, without testing whether it already held one,
// so this belongs before stored values are read into the list.
void ApplyCatalogueDefaults(TVariableList& list, TSettingStore store, TSettingLayer layer)
{
    for (const TSettingDef& d : SettingsCatalogue()) {
        // Entries from none() are dropped here, while those from empty() pass and produce an empty
        // item.
        if (d.Store != store || d.Layer != layer || !d.HasDefault)
            continue;
        setValue(list.AddItemIfDoesntExists(d.Name), d.Type, d.Default);
    }
}

// Does for the application layer of the main database settings what ApplyCatalogueDefaults does,
// but puts values of earlier versions ahead of the catalogue. It then sets two values that cannot
// be constants in the table, because they depend on the number of starts and on the day.
void DefineApplicationDbDefaults(TVariableList& list, const TSettings& program, int startsCount, const QDate& today)
{
    // Filled only by TSettings::Load. Before that the list is empty and every setting gets its
    // catalogue default.
    const TVariableList& legacy = program.Legacy();
    for (const TSettingDef& d : SettingsCatalogue()) {
        if (d.Store != TSettingStore::DbMain || d.Layer != TSettingLayer::Application || !d.HasDefault)
            continue;
        TData* item = list.AddItemIfDoesntExists(d.Name);
        // Looked up by the older name, not by d.Name. If CurrencyConvert was stored as 0, Load
        // left EnableCurrencyConvert as false, and that false replaces the catalogue's true. The
        // type is copied together with the data, and it already fits because Load typed the value
        // after this same entry.
        const TData* from = d.From.isEmpty() ? nullptr : legacy.Find(d.From);
        if (from)
            item->SetData(from->SType(), from->SData());
        else
            setValue(item, d.Type, d.Default);
    }
    // Has to come after the loop, which would otherwise put the catalogue's true back. At 2999
    // starts the result is true, from 3000 on it is false.
    list.SetBool(QStringLiteral("ShowToolTips"), startsCount < 3000);
    // This setting belongs to the Base layer, so the loop does not touch it. The value is a whole
    // number of days since ZeroDate, with no time of day: a day ten days after ZeroDate is stored
    // as 10.0. Left at the catalogue's 0.0, a new database would appear to have had its last
    // backup on day zero.
    list.SetDateTimeDays(Stng::LastDbBackupDate, static_cast<double>(ZeroDate().daysTo(today)));
}

// Only installs the handler; nothing is filled until the manager calls it. The assignment replaces
// a handler set earlier.
void InstallApplicationDbDefaults(TDbSettingsManager& manager, const TSettings& program)
{
    // `program` is captured by reference, so it must live as long as the manager can still call
    // the handler. Its older values are read at the time of the call, which means a Load between
    // installing and calling still counts.
    manager.OnDefineDbSettings = [&program](TDbSettingsManager& m, TVariableList& list) {
        // The handler can be called for lists other than the main one, and those must not receive
        // the application's settings. If the main list is not open and the pointer is null, the
        // comparison fails too and nothing is added.
        if (&list != m.DbMainIfOpen())
            return;
        // The count comes from the per-user settings, not from IloscUruchomien in the program
        // settings. A missing StartsCount is taken as 0, which leaves the tool tips on.
        const int starts = m.RegMain().Exists(QStringLiteral("StartsCount")) ? m.RegMain().GetInt(QStringLiteral("StartsCount")) : 0;
        DefineApplicationDbDefaults(list, program, starts);
    };
}
