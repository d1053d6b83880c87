/*
 * Gives code one constant per setting key, to be used in place of a string literal wherever that
 * setting is read or written. Each constant is spelled exactly like the text it holds, so a search
 * for the key finds both. The header carries keys alone, with no values, types or defaults. The
 * constants are inline, so many source files can include the header and still share one object per
 * key.
 */
#pragma once

// Names of settings read or written in several places. Each names a stored setting of the
// catalogue (storage/settingscatalogue.cpp) and keeps its stored spelling; a misspelt constant
// fails to compile where a misspelt string would read an absent setting.
namespace Stng {

// The list runs in byte order, capitals ahead of small letters; keeping to it makes a duplicate
// key easy to spot. These are null-terminated char arrays, so == between two of them compares
// addresses, and a comparison of keys has to look at the text.
inline constexpr char AppDbVersion[] = "AppDbVersion";
inline constexpr char AutoAddOther[] = "AutoAddOther";
inline constexpr char AutoLoginIfNoPass[] = "AutoLoginIfNoPass";
inline constexpr char DbConnDef[] = "DbConnDef";
inline constexpr char DbCreateConnDef[] = "DbCreateConnDef";
inline constexpr char DbEnableStorage[] = "DbEnableStorage";
inline constexpr char DefaultStoreID[] = "DefaultStoreID";
inline constexpr char DokAlwaysShowSignatures[] = "DokAlwaysShowSignatures";
inline constexpr char DokCurrConvertAll[] = "DokCurrConvertAll";
inline constexpr char DokCurrConvertForce2[] = "DokCurrConvertForce2";
inline constexpr char DokCurrEnableConvert[] = "DokCurrEnableConvert";
inline constexpr char DokCurrPLNOnlyVAT[] = "DokCurrPLNOnlyVAT";
inline constexpr char DokCurrencyInHeaders[] = "DokCurrencyInHeaders";
inline constexpr char DokDataZakDostAlwaysVisible[] = "DokDataZakDostAlwaysVisible";
inline constexpr char DokDataZakDostSwitch[] = "DokDataZakDostSwitch";
inline constexpr char DokDefEuStawka[] = "DokDefEuStawka";
inline constexpr char DokDontShowEmptyPKWIU[] = "DokDontShowEmptyPKWIU";
inline constexpr char DokHideCurrencyInfoIfPLN[] = "DokHideCurrencyInfoIfPLN";
inline constexpr char DokKodKrajuWAdresie[] = "DokKodKrajuWAdresie";
// This key is the beginning of the next one, yet the two are separate settings; a lookup must
// match the whole name.
inline constexpr char DokKontoBankowe[] = "DokKontoBankowe";
inline constexpr char DokKontoBankoweId[] = "DokKontoBankoweId";
inline constexpr char DokMiejsceWyst[] = "DokMiejsceWyst";
// This key and the one ending in 2013 are distinct, so a value stored under one is not found under
// the other.
inline constexpr char DokOrigCopyOff[] = "DokOrigCopyOff";
inline constexpr char DokOrigCopyOff2013[] = "DokOrigCopyOff2013";
inline constexpr char DokParagonBezNabywcy[] = "DokParagonBezNabywcy";
inline constexpr char DokShowKalVEROFooter[] = "DokShowKalVEROFooter";
inline constexpr char DokShowKorDwaPodsumowania[] = "DokShowKorDwaPodsumowania";
inline constexpr char DokShowKwotaSlownie[] = "DokShowKwotaSlownie";
inline constexpr char DokShowNettoBrutto[] = "DokShowNettoBrutto";
inline constexpr char DokShowSymbol[] = "DokShowSymbol";
inline constexpr char DokShowUwagiWord[] = "DokShowUwagiWord";
inline constexpr char DokShowWZ[] = "DokShowWZ";
inline constexpr char DokUserEuStawka[] = "DokUserEuStawka";
inline constexpr char ItfAllowForeignCurrency[] = "ItfAllowForeignCurrency";
inline constexpr char ItfAllowForeignLanguage[] = "ItfAllowForeignLanguage";
inline constexpr char KsefNip[] = "KsefNip";
inline constexpr char KsefOfflineCertFile[] = "KsefOfflineCertFile";
inline constexpr char KsefSrodowisko[] = "KsefSrodowisko";
// Holds the key under which the value is stored, not the value itself.
inline constexpr char KsefToken[] = "KsefToken";
inline constexpr char LastDbBackupDate[] = "LastDbBackupDate";
inline constexpr char LastNumerId[] = "LastNumerId";
inline constexpr char LastUserId[] = "LastUserId";
inline constexpr char LastUserLoginDate[] = "LastUserLoginDate";
inline constexpr char NewDbFirstRun[] = "NewDbFirstRun";
inline constexpr char SprzedAdres[] = "SprzedAdres";
inline constexpr char SprzedEmail[] = "SprzedEmail";
inline constexpr char SprzedKodKraju[] = "SprzedKodKraju";
inline constexpr char SprzedKodPocztowy[] = "SprzedKodPocztowy";
inline constexpr char SprzedMiejscowosc[] = "SprzedMiejscowosc";
inline constexpr char SprzedNIP[] = "SprzedNIP";
inline constexpr char SprzedNazwa[] = "SprzedNazwa";
inline constexpr char SprzedNrDomu[] = "SprzedNrDomu";
inline constexpr char SprzedNrLokalu[] = "SprzedNrLokalu";
inline constexpr char SprzedTelefon[] = "SprzedTelefon";
inline constexpr char SprzedUlica[] = "SprzedUlica";
inline constexpr char SprzedUrzadSkarbowy[] = "SprzedUrzadSkarbowy";
inline constexpr char SprzedVAT[] = "SprzedVAT";
// Stands before SprzedVATMarza because a capital P sorts ahead of a small a.
inline constexpr char SprzedVATMP[] = "SprzedVATMP";
inline constexpr char SprzedVATMarza[] = "SprzedVATMarza";
inline constexpr char SprzedWystawil[] = "SprzedWystawil";
inline constexpr char WhiteListUrl[] = "WhiteListUrl";

} // namespace Stng
