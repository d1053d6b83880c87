#pragma once

#include <QDialog>

#include "app/views/frmkontrahenci.h"
#include "masterdata/customertable.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QLabel;

// "Dane kontrahenta": the customer dialog. It writes the record itself on OK (appending it when
// its id is negative) and stays open with a message when a check or the write fails.
class TfrmKontrProp : public QDialog {
    Q_OBJECT
public:
    TfrmKontrProp(const TKontrahenciEnv& env, const TRights& rights, TCustomerRecord rec, QWidget* parent = nullptr);
    ~TfrmKontrProp() override;

    const TCustomerRecord& Record() const { return m_rec; }
    // The mark of the NIP box: 0 neutral, 1 good, 2 bad; its hint is the box's tool tip.
    int NipMark() const { return m_mark; }
    QString NipHint() const;

    QTabWidget* Pages() const { return m_pages; }
    QLineEdit* SymbolBox() const { return m_symbol; }
    QLineEdit* NipBox() const { return m_nip; }
    QPlainTextEdit* NameBox() const { return m_nazwa; }
    QPlainTextEdit* AddressBox() const { return m_adres; }
    QComboBox* CountryBox() const { return m_kraj; }
    QSpinBox* TermBox() const { return m_termin; }
    QLineEdit* DiscountBox() const { return m_rabat; }

    // "Sprawdź": the check through the service, its answer shown when it comes.
    void CheckNip();
    // Shows a check's result (also used when the answer arrives).
    void ShowNipResult(int status);

    // "Biała lista": the NIP's status (and the account's, when one is given) on today's date
    // from the VAT-payer list; the window stays usable while the service answers.
    void CheckWhiteList();
    QLabel* WhiteListLabel() const { return m_wlLabel; }
    // The check that goes with the record when it is stored (the last one made or remembered).
    const std::optional<TCustomerWlCheck>& WhiteListCheck() const { return m_wlCheck; }
    bool CheckingWhiteList() const { return bool(m_wlCancel); }

    void accept() override;

private:
    void setMark(int mark, const QString& hint);
    void showWlCheck(const TCustomerWlCheck& c, const QString& intro);
    // Asks the VAT-payer list without blocking: the label says `status`, the button waits, and
    // `answered` gets the subject's answer and the account's (when one was asked).
    void askWhiteList(const QString& status, const QString& nip, const QString& account, const QDate& day,
                      std::function<void(const TWlResult& subject, const TWlResult* account)> answered);
    // Writes the record; `accountChecked` once a changed account went through the list.
    void save(bool accountChecked);

    TKontrahenciEnv m_env;
    TRights m_rights;
    TCustomerRecord m_rec;
    int m_mark = 0;
    int m_checkSerial = 0;
    QTabWidget* m_pages = nullptr;
    QLineEdit* m_id = nullptr;
    QLineEdit* m_symbol = nullptr;
    QLineEdit* m_nip = nullptr;
    QToolButton* m_nipMark = nullptr;
    QPlainTextEdit* m_nazwa = nullptr;
    QPlainTextEdit* m_adres = nullptr;
    QComboBox* m_kraj = nullptr;
    QLineEdit* m_telefon = nullptr;
    QLineEdit* m_osoba = nullptr;
    QSpinBox* m_termin = nullptr;
    QLineEdit* m_rabat = nullptr;
    QPlainTextEdit* m_uwagi = nullptr;
    QLineEdit* m_konto = nullptr;
    QLineEdit* m_www = nullptr;
    QLineEdit* m_fax = nullptr;
    QLineEdit* m_email = nullptr;
    QPushButton* m_wlButton = nullptr;
    QLabel* m_wlLabel = nullptr;
    std::optional<TCustomerWlCheck> m_wlCheck;
    TCancel m_wlCancel;
};
