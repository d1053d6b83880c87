#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QDate>
#include <QDialog>
#include <QList>
#include <QSqlDatabase>
#include <QSslCertificate>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class TSecretStore;
class TSettings;
class TVariableList;
class TWhiteListClient;
struct TWlResult;

// What the settings wizard reads and writes.
struct TKsefOptions;

struct TKreatorEnv {
    TVariableList* DbMain = nullptr; // the database settings
    TSettings* Program = nullptr;    // AutoCreateDB, saved to the registry
    QSqlDatabase Db;                 // bank accounts and numbering schemes
    TSecretStore* Secrets = nullptr; // the e-invoice token
    QString WhiteListBase;           // scheme and host of the VAT-payer list (setting WhiteListUrl)
    QString WhiteListCache;          // the per-user cache file of its answers
    QList<QSslCertificate> ExtraCa;  // private authorities trusted besides the system's
    int TimeoutMs = 8000;
    QDate Today; // today when null
};

// "Kreator ustawień": the questions a new user answers before the first document. Pages, in
// order: welcome, the kind of taxpayer, the seller (NIP first, with the data fetched from the
// VAT-payer list, the address in parts, tax office, e-mail, telephone and the bank account),
// the numbering of the main document kinds with a preview, the e-invoice system (may be
// skipped), foreign languages and currencies, the database, the end. Every page can be left
// and returned to; nothing is stored until "Zakończ", and "Anuluj" stores nothing.
class TfrmKreator : public QDialog {
    Q_OBJECT
public:
    enum Page { Witaj, Podatek, Sprzedawca, Numeracja, Ksef, Jezyki, Baza, Koniec, PageCount };

    explicit TfrmKreator(TKreatorEnv env, QWidget* parent = nullptr);
    ~TfrmKreator() override;

    // "Sprawdź połączenie" of the e-invoice page: the options before the check starts (tests
    // point it at a local service).
    std::function<void(TKsefOptions&)> AdjustKsefCheck;

    // Fills every control from the settings (each opening starts from what is stored).
    void Fill();
    int CurrentPage() const;
    void Next();
    void Back();
    // Writes every answer; false (with the message shown) when something could not be stored.
    bool Finish();

    QPushButton* BackButton() const { return m_back; }
    QPushButton* NextButton() const { return m_next; }
    QPushButton* CancelButton() const { return m_cancel; }
    QWidget* PageWidget(Page p) const;
    // A control by its object name (the setting it edits, or its own name).
    template <class T> T* Field(const QString& name) const { return findChild<T*>(name); }

    // The last answer of "Pobierz dane" as shown under the NIP.
    QLabel* LookupStatus() const { return m_lookupStatus; }
    // Preview of a numbering row ("F0001/03/26").
    QString NumberPreview(int dokTyp) const;

protected:
    void done(int result) override;

private:
    struct TSchemeEdit {
        int DokTyp = 0;
        QLineEdit* Prefix = nullptr;
        QLineEdit* Sufix = nullptr;
        QSpinBox* Size = nullptr;
        QLabel* Preview = nullptr;
    };

    QWidget* buildWelcome();
    QWidget* buildTax();
    QWidget* buildSeller();
    QWidget* buildNumbering();
    QWidget* buildKsef();
    QWidget* buildLanguages();
    QWidget* buildDatabase();
    QWidget* buildEnd();
    void updateButtons();
    void updateTaxBoxes();
    void updateNipWarning();
    void updatePreviews();
    void updateKsef();
    void lookup();
    void lookupDone(const TWlResult& r);
    QString composedAddress() const;
    void storeBank();
    void storeNumbering();

    TKreatorEnv m_env;
    QStackedWidget* m_pages = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_lookupStatus = nullptr;
    QLabel* m_nipWarning = nullptr;
    QPushButton* m_lookupButton = nullptr;
    std::vector<TSchemeEdit> m_schemes;
    std::unique_ptr<TWhiteListClient> m_whiteList;
    int m_lookupSerial = 0;
};
