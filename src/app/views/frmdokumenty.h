#pragma once

#include <functional>
#include <memory>

#include <QDialog>
#include <QSqlDatabase>

#include "app/docwindow/frmdok.h"
#include "storage/documentlist.h"

class QAction;
class TWindowCommands;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTableView;
class QToolBar;
class QWidget;
class TDokumentyModel;
class TfrmAddPayment;
class TfrmDentalExport;
class TfrmXmlEdit;
class TVariableList;
struct TGroupPrintChoice;

// What the documents table needs from the program around it.
struct TDokumentyEnv {
    QSqlDatabase Db;
    int UserId = 0;
    TVariableList* DbMain = nullptr;  // DefaultDokIndex, DefaultDokID, ... and SprzedVAT
    TVariableList* RegMain = nullptr; // DisableFullDokList, DisableDokDelete, DefaultDokPath, AutoAddOther
    QString IniFile;                  // the per-user registry file (grid layouts)
    QString DataFolder;               // per-user data folder, ending with "/"
    // Document windows over the database (the same as the main window's).
    std::function<TFrmDokEnv()> DokEnv;
    // Shows a new document window in the main window.
    std::function<void(TFrmDokBase*)> AddWindow;
    // The open document window of a GUID, or nullptr; bringing it to the front is the caller's.
    std::function<TFrmDokBase*(const QString& guid)> OpenWindow;
    std::function<void(TFrmDokBase*)> Activate;
    std::function<void(const QString& topic)> ShowHelp;
    // "Wybór stron do wydruku"; false when cancelled.
    std::function<bool(TGroupPrintChoice&)> PrintDialog;
    // The customer dialog for a customer; unset shows the customer's data in a box.
    std::function<void(int kontrId)> EditCustomer;
    // File dialogs: the chosen path for a proposed one, empty when cancelled. Unset, the
    // platform's dialog asks; tests answer here.
    std::function<QString(const QString& proposed)> SaveFileName;
    // The window's stored bounds: applied when it is first shown, stored when it closes.
    std::function<void(QWidget*)> RestoreBounds;
    std::function<void(QWidget*)> StoreBounds;
    // Modal runs of the dialogs (tests fill them in); the default is exec().
    std::function<int(QDialog&)> Exec;
    std::function<int(TfrmAddPayment&)> ExecAdd;
    // "Wyślij do KSeF" for the documents of these ids; unset hides the command.
    std::function<void(const QList<int>& ids)> SendToKsef;
    // "Pobierz UPO" and "Pokaż w KSeF" for the current document; unset hides them.
    std::function<void(int id)> KsefUpo;
    std::function<void(int id)> KsefShow;
};

// The documents table's commands; their actions keep the object names of the table.
enum class TDokumentyCmd {
    Otworz, Drukuj, Szczegoly, PokazKontrahenta, Usun, Korekta, Kopiuj, Szukaj, Kolumny,
    Pierwszy, Poprzedni, Nastepny, Ostatni, ZapiszDoPliku, Wypakuj, EdytujXml, EksportKZBV,
    WyslijKsef, PobierzUpo, PokazWKsef, Pomoc, SzukajDalej,
};

// "Tabela dokumentów": every issued document, filtered by period, payment state, type, buyer
// or text and sorted along an index, read page by page; opening, printing, similar documents,
// corrections, details with payments, deleting and the stored document's file and XML.
class TfrmDokumenty : public QDialog {
    Q_OBJECT
public:
    // `kontrId` > 0 limits the table to one buyer's documents of every year.
    explicit TfrmDokumenty(TDokumentyEnv env, int kontrId = -1, QWidget* parent = nullptr);
    ~TfrmDokumenty() override;

    TDokumentyModel& Model() const { return *m_model; }
    QTableView* Grid() const { return m_grid; }
    QAction* Command(const QString& objectName) const;
    QAction* Command(TDokumentyCmd cmd) const;
    QComboBox* FilterBox() const { return m_filter; }
    QComboBox* YearBox() const { return m_year; }
    QComboBox* SortBox() const { return m_sort; }
    QComboBox* TypeBox() const { return m_type; }
    QComboBox* KsefBox() const { return m_ksef; }
    QLineEdit* SearchBox() const { return m_search; }
    QLabel* Footer() const { return m_footer; }
    QLabel* SearchLabel() const { return m_searchLabel; }

    // The day the filters count from (today unless a test sets it).
    void SetToday(const QDate& today);
    // The row of the current document, or nullptr.
    const TDokRow* CurrentRow() const;
    int CurrentDokId() const;
    bool MoveTo(int dokId);
    void ApplyFilter(int filter, int year);
    void ChooseFilter(int filter);
    void ChooseYear(int year);
    void ChooseSort(int item);
    void ApplySearch();
    void Refresh();
    // The footer sums of the listed documents (read after the first screen).
    void UpdateFooter();
    void UpdateCommands();

    // The commands.
    void OpenDocuments();
    void PrintDocuments();
    void Details();
    void ShowCustomer();
    void DeleteDocument();
    void Similar(SimilarKind kind);
    void Correction();
    void SaveToFile();
    void ExtractValue();
    void EditXml();
    // "Eksportuj KZBV/VDZI XML": a dental-laboratory file for the current and the selected rows,
    // each after the dialog asked for its values.
    void DentalExport();
    // "Wyślij do KSeF": the current and the selected rows.
    void SendToKsef();
    TfrmDentalExport* DentalDialog();
    // The XML editor's "OK": stores the text; false (after showing why) keeps the editor open.
    bool StoreXml(int dokId, const QString& xml);
    void ChooseColumns();
    // Column visibility and order as the chooser sets them: visible column names in order.
    QStringList VisibleColumns() const;
    void SetVisibleColumns(const QStringList& names);

    // Reads the current row's document into the window's own loader; throws KvError.
    TDokSprzedazy* OpenDokToMemory();

protected:
    void done(int result) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void moveTo(int row);
    QList<int> handledRows(bool currentFirst) const;
    QByteArray rowValue(const TDokRow& row);
    bool vatPayer() const;
    void error(const QString& message);
    void info(const QString& message);
    bool ask(const QString& question);
    int run(QDialog& dlg);
    void loadLayout();
    void saveLayout();
    void saveState();
    QString askSaveName(const QString& proposed, bool kv2);

    TDokumentyEnv m_env;
    int m_kontrId = -1;
    TDokumentyModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QToolBar* m_toolBar = nullptr;
    QWidget* m_searchBar = nullptr;
    QLineEdit* m_search = nullptr;
    QLabel* m_searchLabel = nullptr;
    QComboBox* m_filter = nullptr;
    QComboBox* m_year = nullptr;
    QComboBox* m_sort = nullptr;
    QComboBox* m_type = nullptr;
    QComboBox* m_ksef = nullptr;
    QLabel* m_footer = nullptr;
    QMenu* m_context = nullptr;
    QMenu* m_similar = nullptr;
    std::unique_ptr<TWindowCommands> m_commands;
    std::unique_ptr<TDokLoader> m_loader;
    TfrmDentalExport* m_dental = nullptr;
    QDate m_today;
    bool m_updatingFilter = false;
    bool m_opened = false;
    bool m_shown = false;
    bool m_footerPending = false;
    bool m_gridPainted = false;
    std::function<void()> m_afterFirstPaint;
};

