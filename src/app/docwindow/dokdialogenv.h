#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include "document/money.h"
#include "masterdata/goods.h"

class QDateEdit;
class QDialog;
class QDialogButtonBox;
class QLineEdit;
class QWidget;
class TDokTowarowy;
class TKontrahent;
class TSettingsManager;
class TVariableList;

// An exchange rate with its table, as the rate services give it.
struct TRateInfo {
    Money Kurs;
    QString Tabela;
    QDate Data;
};

// The help window and the per-user stored window bounds, as the main window provides them. A
// hook left empty does nothing.
struct TDialogHooks {
    std::function<void(const QString& topic)> ShowHelp;
    // The stored bounds of a window (its class name followed by "Bounds"), fitted to the desktop.
    std::function<void(QWidget*)> RestoreBounds;
    std::function<void(QWidget*)> StoreBounds;
};

// Hooks that keep bounds in the per-user form settings of `settings` under the window's class
// name, and show help through `showHelp`.
TDialogHooks FormSettingsHooks(TSettingsManager& settings, std::function<void(const QString& topic)> showHelp);
// The answer of a rate lookup: the rate, or why there is none (a Polish message).
struct TRateReply {
    bool Ok = false;
    TRateInfo Rate;
    QString Message;
};
using TRateDone = std::function<void(const TRateReply&)>;

// The answer of a VIES check of a VAT number.
enum class TViesMark {
    Valid,           // confirmed by VIES
    NotConfirmed,    // VIES does not confirm it (or the number cannot be asked)
    CountryUnusable, // the number's prefix differs from the country, or the country is not in the EU
    Unavailable,     // the service did not answer; Message says why
};
struct TViesReply {
    TViesMark Mark = TViesMark::NotConfirmed;
    QString Message;
};
using TViesDone = std::function<void(const TViesReply&)>;

// The answer of a check on the VAT-payer list: the NIP's status on the day and, when an account
// was given and the status was answered, whether the account is one of the NIP's (else null).
struct TWlResult;
using TWlDone = std::function<void(const TWlResult& status, const TWlResult* account)>;

// A request to an outside service runs on while the window stays usable; calling the function
// a request gave back cancels it, and its `done` is then never called.
using TCancel = std::function<void()>;

// Starts a request that answers later through the function given to `start`, keeping its cancel
// in `slot` while it runs (a placeholder until `start` returns, so the request counts as running
// at once). The slot is empty again before `done` runs, also for an answer given at once.
template <class Reply>
void StartRequest(TCancel& slot, const std::function<TCancel(std::function<void(const Reply&)>)>& start,
                  std::function<void(const Reply&)> done)
{
    slot = [] {};
    auto answered = std::make_shared<bool>(false);
    TCancel cancel = start([&slot, answered, done = std::move(done)](const Reply& reply) {
        *answered = true;
        slot = nullptr;
        done(reply);
    });
    if (!*answered)
        slot = std::move(cancel);
}
// Cancels the request `slot` holds; false when none runs.
bool CancelRequest(TCancel& slot);

// What the document dialogs need from the program around them. The windows of the goods and
// customer tables, the dictionaries and the rate service install their hooks here; a hook left
// empty switches its button off.
struct TDokDialogEnv {
    QSqlDatabase Db;                     // the dictionaries are read from here when it is open
    TVariableList* DbMain = nullptr;     // database settings
    TVariableList* RegForms = nullptr;   // per-user form values (DefJM, SD_DefStawka, ...)
    bool AutoAddOther = true;
    TDialogHooks Hooks;

    // The customers table for selection: the chosen customer id, -1 when cancelled.
    std::function<int(int currentId)> SelectCustomer;
    // Fills a party from a customer row; false when the customer does not exist.
    std::function<bool(int customerId, TKontrahent& party)> LoadCustomer;
    // The VIES check of a VAT number for a country code; the answer comes to `done` later.
    std::function<TCancel(const QString& country, const QString& nip, TViesDone done)> CheckVies;
    // The VAT-payer list ("biała lista"): the NIP's status on `day` and, with an account, its
    // assignment; the answer comes to `done` later.
    std::function<TCancel(const QString& nip, const QString& account, const QDate& day, TWlDone done)> CheckWhiteList;
    // The national bank's rate of a currency for a day (the table of the last working day
    // before it); the answer comes to `done` later.
    std::function<TCancel(const QString& waluta, const QDate& day, TRateDone done)> FetchRate;
    // Dictionary windows; the lists are read again after each.
    std::function<void()> EditBankAccounts;
    std::function<void()> EditNumbering;
    std::function<void()> EditPaymentForms;
    // The payment form's name in a document language (the dictionary's translation).
    std::function<QString(const QString& form, int jezyk)> TranslatePaymentForm;
    // The goods table for choosing goods with a price for a document in `waluta` at rate `kurs`:
    // the chosen key and price row (none when the table offered no price); false when cancelled.
    std::function<bool(int currentTowId, const QString& waluta, Money kurs, int& towId, std::optional<TGoodsPrice>& price)>
        SelectGoods;
    // With the warehouse on, the warehouse contents take the goods table's place for choosing:
    // the chosen key, its warehouse and price row; false when cancelled.
    std::function<bool()> StorageOn;
    std::function<bool(int currentTowId, const QString& waluta, Money kurs, int& towId, int& storeId,
                       std::optional<TGoodsPrice>& price)>
        SelectStoreGoods;
};

// A fixed-point value typed into a field: "1 234,56", "1234.56", "1234,5". An empty field is 0
// when `emptyIsZero`; anything else that is not a number shows `ok` = false.
Money FieldMoney(const QLineEdit* edit, bool* ok = nullptr, bool emptyIsZero = true);
// Marks a field whose text is not a number (red frame and a hint) or clears the mark.
void MarkNumberField(QLineEdit* edit);
// The message of a field that holds no number: Niepoprawna wartość w polu "Ilość".
QString FieldNumberMessage(const QString& caption);

// Centres a dialog over its parent's window, then gives it its stored bounds.
void PlaceDialog(QWidget* dialog, const TDialogHooks& hooks);
// Every showing of the dialog places it (above); closing it (accept, reject, close) stores its
// bounds.
void KeepBounds(QDialog* dialog, const TDialogHooks& hooks);
// F1 (and a "Pomoc" button in `buttons` when given) shows the dialog's help topic. The hooks are
// read when the key is pressed, so they may be installed after the dialog is made.
void InstallHelp(QWidget* dialog, const TDialogHooks* hooks, const QString& topic, QDialogButtonBox* buttons = nullptr);
// A date box of the dialogs: yyyy-mm-dd with a calendar.
QDateEdit* DateBox(QWidget* parent, const char* objectName);

// "OK" (the default button) and "Anuluj", wired to the dialog's accept and reject.
QDialogButtonBox* OkCancelButtons(QDialog* dialog);
// "Wybór kolumn tabeli" of the table windows: a check box per caption, checked where `shown` is.
// The states chosen, or nothing when cancelled. `exec` runs the dialog when given (tests answer
// it), else the dialog runs modally.
std::optional<QList<bool>> ChooseColumnsDialog(QWidget* parent, const QStringList& captions, const QList<bool>& shown,
                                               const std::function<int(QDialog&)>& exec);
