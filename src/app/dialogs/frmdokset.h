#pragma once

#include <functional>
#include <memory>

#include <QDialog>
#include <QHash>
#include <QList>

#include "app/docwindow/dokdialogenv.h"
#include "app/views/frmkurs.h"
#include "masterdata/doklists.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class TDokSprzedazy;
class TKontrahent;
class TNumbering;

// "Dane dokumentu": every header value of the active document window's document, written into
// the document as it is edited. Modeless; it follows the active document window.
class TfrmDokSet : public QDialog {
    Q_OBJECT
public:
    TfrmDokSet(const TDokDialogEnv& env, QWidget* parent = nullptr);
    ~TfrmDokSet() override;

    // The document to edit (nullptr: none) and how its image is rebuilt.
    void SetDok(TDokSprzedazy* dok, std::function<void()> rebuild);
    TDokSprzedazy* Dok() const { return m_dok; }
    void RefreshData();
    // Shows the buyer (false) or the recipient (true) on the party page.
    void ShowParty(bool recipient);
    // The rate typed by hand, as "&Edytuj..." takes it; false when refused or cancelled.
    bool SetRate(const TRateInfo& rate);
    // "Pokaż tabelę numeracji": the numbering table, then the number box again.
    void ShowNumberingTable();
    // "&Pobierz": the rate of the issue date (false) or the sale date (true), fetched while the
    // dialog stays usable and written into the document when it comes; remembered as the
    // default of the button.
    void FetchRate(bool bySaleDate);
    bool FetchingRate() const { return bool(m_rateCancel); }
    // The VIES check of the NIP shown (the check button); its mark comes when VIES answers.
    void CheckNip();
    bool CheckingNip() const { return bool(m_viesCancel); }
    // "Biała lista": the buyer's NIP on the VAT-payer list as of the issue date (today for a
    // later one), shown with its request identifier and kept with the buyer's customer record.
    void CheckWhiteList();
    bool CheckingWhiteList() const { return bool(m_wlCancel); }
    QLabel* WhiteListLabel() const { return m_wlLabel; }
    QPushButton* WhiteListButton() const { return m_wlButton; }

    QTabWidget* Pages() const { return m_pages; }
    QComboBox* NumberBox() const { return m_numer; }
    QDateEdit* IssueDate() const { return m_dataWyst; }
    QDateEdit* SaleDate() const { return m_dataSprz; }
    QCheckBox* ContinuousSale() const { return m_ciagla; }
    QLineEdit* RateEdit() const { return m_kurs; }
    QPushButton* RateEditButton() const { return m_kursEdytuj; }
    QPushButton* RateFetchButton() const { return m_kursPobierz; }
    QToolButton* RateFetchMenu() const { return m_kursMenu; }
    QCheckBox* GrossBox() const { return m_odBrutto; }
    QCheckBox* TaxSumBox() const { return m_jakoSuma; }
    QCheckBox* TwoCurrencies() const { return m_dwieWaluty; }
    QCheckBox* ReverseChargeBox() const { return m_reverse; }
    QCheckBox* SplitPaymentBox() const { return m_mpp; }
    QCheckBox* DistanceSaleBox() const { return m_wysylkowa; }
    QCheckBox* RelatedBox() const { return m_powiazania; }
    QCheckBox* VatInfoBox() const { return m_vatInfo; }
    QComboBox* MarginBox() const { return m_marza; }
    QToolButton* PartyToggle() const { return m_toggle; }
    QLineEdit* PartyName() const { return m_nazwa; }
    QPlainTextEdit* PartyAddress() const { return m_adres; }
    QLineEdit* PartyNip() const { return m_nip; }
    QComboBox* PartyCountry() const { return m_kraj; }
    QPushButton* NipCheck() const { return m_nipCheck; }
    QLineEdit* Discount() const { return m_rabat; }
    QComboBox* PaymentForm() const { return m_formaPl; }
    QCheckBox* TermBox() const { return m_termin; }
    QCheckBox* PaidInFullBox() const { return m_calosc; }
    QSpinBox* TermDays() const { return m_dni; }
    QDateEdit* TermDate() const { return m_terminData; }
    QLineEdit* Paid() const { return m_zaplacono; }
    QLineEdit* PaidPln() const { return m_zaplaconoB; }
    QLabel* PaidLabel() const { return m_zaplaconoLabel; }
    QComboBox* BankBox() const { return m_bank; }
    QLineEdit* Wystawil() const { return m_wystawil; }
    QPlainTextEdit* Uwagi() const { return m_uwagi; }
    // The remarks groups fold: one is open at a time ("gbxUwagiSp", "gbxUwagi", "gbxUwagiStale");
    // the one opened last is remembered for the next showing.
    void OpenRemarks(const QString& groupName);
    QString OpenRemarksGroup() const;
    QLabel* CorrectionInfo() const { return m_dotyczy; }
    QLineEdit* CorrectionReason() const { return m_przyczyna; }
    TfrmKurs* RateDialog() const { return m_rateDialog; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildGeneral();
    QWidget* buildVat();
    QWidget* buildParty();
    QWidget* buildPayment();
    QWidget* buildRemarks();
    QWidget* buildContract();
    void enabling();
    void rebuild();
    void fillNumbers();
    void numberChosen(int index);
    void manualNumber();
    void showRate();
    void editRate();
    void rateFetched(const TRateReply& reply);
    void stopRequests();
    bool fetchBySaleDate() const;
    TKontrahent* party() const;
    void showPartyValues();
    void takeCustomer();
    void newParty();
    void showNipMark();
    QString nipCountry() const;
    void showTerm();
    void termDaysChanged(int days);
    void termDateChanged(const QDate& d);
    void paymentFormTyped(const QString& text);
    void paymentFormChosen(int index);
    void fillBanks();
    void bankChosen(int index);
    void showPaid();
    void addRemark(QPlainTextEdit* edit, int kind);
    // Folds all remarks groups but one (an unknown name opens "Uwagi końcowe"); returns its name.
    QString arrangeRemarks(const QString& groupName);
    bool editable() const { return m_dok && m_fill == 0; }
    int typ() const;

    TDokDialogEnv m_env;
    TDokSprzedazy* m_dok = nullptr;
    std::function<void()> m_rebuild;
    std::unique_ptr<TNumbering> m_numbering;
    QList<TPaymentForm> m_forms;
    QList<TBankAccount> m_banks;
    int m_fill = 0;            // > 0 while the controls are filled from the document
    bool m_recipient = false;  // the party page shows the recipient

    QTabWidget* m_pages;
    QComboBox* m_numer;
    QPushButton* m_odreczny;
    QPushButton* m_numeracja;
    QLineEdit* m_miejsce;
    QDateEdit* m_dataWyst;
    QDateEdit* m_dataSprz;
    QCheckBox* m_ciagla;
    QLabel* m_odLabel;
    QLabel* m_doLabel;
    QDateEdit* m_dataKonc;
    QLineEdit* m_waluta;
    QLineEdit* m_kurs;
    QLineEdit* m_tabela;
    QPushButton* m_kursEdytuj;
    QPushButton* m_kursPobierz;
    QToolButton* m_kursMenu;
    QLineEdit* m_zamow;
    QLabel* m_dotyczy;
    QLabel* m_przyczynaLabel;
    QLineEdit* m_przyczyna; // "Przyczyna korekty" of a correction

    QCheckBox* m_odBrutto;
    QCheckBox* m_jakoSuma;
    QCheckBox* m_dwieWaluty;
    QCheckBox* m_reverse;
    QCheckBox* m_wysylkowa;
    QCheckBox* m_mpp;
    QCheckBox* m_powiazania;
    QCheckBox* m_vatInfo;
    QComboBox* m_marza;

    QWidget* m_partyPage;
    QToolButton* m_toggle;
    QLabel* m_idLabel;
    QPushButton* m_nowy;
    QPushButton* m_pobierz;
    QLineEdit* m_nazwa;
    QPlainTextEdit* m_adres;
    QLineEdit* m_nip;
    QPushButton* m_nipCheck;
    QComboBox* m_kraj;
    QLineEdit* m_rabat;
    QComboBox* m_typRabatu;

    QWidget* m_paymentBlock;
    QComboBox* m_formaPl;
    QLineEdit* m_formaPl2;
    QCheckBox* m_termin;
    QSpinBox* m_dni;
    QLabel* m_dniLabel;
    QDateEdit* m_terminData;
    QLabel* m_zaplaconoLabel;
    QLineEdit* m_zaplacono;
    QCheckBox* m_calosc;
    QLabel* m_zaplaconoBLabel;
    QLineEdit* m_zaplaconoB;
    QCheckBox* m_caloscB;
    QComboBox* m_bank;
    QPushButton* m_bankTable;
    QLineEdit* m_wystawil;
    QLineEdit* m_odebral;

    struct RemarksGroup {
        QString name;
        QWidget* box;
        QToolButton* header;
        QWidget* body;
    };
    QList<RemarksGroup> m_remarks;
    QPlainTextEdit* m_uwagiSp;
    QPlainTextEdit* m_uwagi;
    QPlainTextEdit* m_stala;
    QLineEdit* m_naglUmowy;
    QPlainTextEdit* m_tekstUmowy;

    TfrmKurs* m_rateDialog;
    TCancel m_rateCancel;
    TCancel m_viesCancel;
    TCancel m_wlCancel;
    QPushButton* m_wlButton = nullptr;
    QLabel* m_wlLabel = nullptr;
    // VIES answers of this run by country and number, shown again while they stand unchanged:
    // 0 unchecked, 1 confirmed, 2 a Polish NIP not confirmed, 3 not confirmed, 4 bad country.
    QHash<QString, int> m_nipMarks;
};
