#pragma once

#include <memory>

#include <functional>

#include <QDialog>
#include <QSqlDatabase>

#include "app/docwindow/dokdialogenv.h"
#include "storage/permissions.h"

class QAction;
class TWindowCommands;
class QLabel;
class QComboBox;
class QLineEdit;
class QTableView;
class QToolBar;
class QWidget;
class TCustomersModel;
class TVariableList;
class TfrmKontrProp;

// What the customer windows need from the program around them.
struct TKontrahenciEnv {
    QSqlDatabase Db;
    int UserId = 0;
    TVariableList* DbMain = nullptr;  // DefaultKontrIndexFields, DefaultKontrID, KontrTbrSearchShow, SprzedKodKraju
    QString IniFile;                  // the per-user registry file (grid layout)
    QString WwwCaption = QStringLiteral("Strona WWW");
    // The documents table for a customer; QDialog::Accepted when a document was opened there.
    std::function<int(int kontrId)> ShowDocuments;
    // The sales register restricted to a customer ("Raport sprzedaży").
    std::function<void(int kontrId)> SalesReport;
    TDialogHooks Hooks; // help and the windows' stored bounds
    // The EU VAT-number check, answering later through `done` (0 valid, 1 not confirmed,
    // 2 country not usable; a failure of the service as a message).
    std::function<void(const QString& nip, const QString& country,
                       std::function<void(int status, const QString& failure)> done)>
        CheckVat;
    // The VAT-payer list check of a NIP (and an account) on a day; see TDokDialogEnv.
    std::function<TCancel(const QString& nip, const QString& account, const QDate& day, TWlDone done)> CheckWhiteList;
    // Modal runs of dialogs (tests answer here); the default shows them. Messages and questions
    // go through the program's message boxes.
    std::function<int(QDialog&)> Exec;
};


// The customers table's commands; their actions keep the object names of the table.
enum class TKontrahenciCmd {
    Wybierz, Edytuj, Dodaj, Usun, Kopiuj, Dokumenty, Raport, Kolumny, SzukajBar, Szukaj,
    First, Prior, Next, Last, Pomoc,
};

// "Tabela kontrahentów": browsing (edit on Enter) or choosing a customer ("&Wybierz" shown, the
// chosen one is ChosenId() after OK). What the user may see and change follows the rights.
class TfrmKontrahenci : public QDialog {
    Q_OBJECT
public:
    TfrmKontrahenci(TKontrahenciEnv env, bool choosing, QWidget* parent = nullptr);
    ~TfrmKontrahenci() override;

    // The customer made current on opening (when no stored one is remembered).
    void SetCurrentId(int kontrId) { m_startId = kontrId; }
    int CurrentId() const;
    int ChosenId() const { return m_chosen; }
    bool Choosing() const { return m_choosing; }

    TCustomersModel* Model() const { return m_model; }
    QTableView* Grid() const { return m_grid; }
    QAction* Command(const QString& objectName) const;
    QAction* Command(TKontrahenciCmd cmd) const;
    QComboBox* SortBox() const { return m_sort; }
    QLineEdit* SearchBox() const { return m_search; }

    void Edit();
    void Add();
    void Delete();
    void Choose();
    void Documents();
    void SalesReport();
    void Search();
    void ChooseColumns();
    void UpdateCommands();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void open();
    void moveTo(int kontrId);
    void runProp(int kontrId);
    void error(const QString& message);
    bool ask(const QString& question);
    void loadLayout();
    int defaultWidth(int column) const;
    void saveLayout();

    TKontrahenciEnv m_env;
    TRights m_rights;
    bool m_choosing = false;
    bool m_opened = false;
    int m_startId = -1;
    int m_chosen = -1;
    TCustomersModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QComboBox* m_sort = nullptr;
    QWidget* m_searchBar = nullptr;
    QLineEdit* m_search = nullptr;
    QLabel* m_info = nullptr;
    std::unique_ptr<TWindowCommands> m_commands;
    void step(int kind);
};

// The customers window for choosing, as the document dialogs and the group dialog use it: the
// chosen key, or -1 when cancelled.
int SelectKontrahent(const TKontrahenciEnv& env, int currentId, QWidget* parent);
