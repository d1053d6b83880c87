#pragma once

#include <functional>
#include <memory>

#include <QSqlDatabase>
#include <QStringList>

#include "app/docwindow/frmdokbase.h"
#include "storage/dokstore.h"

class QAction;
class QLineEdit;
class QMenu;
class QPainter;
class QPrinter;
class QTimer;
class QToolBar;
class QToolButton;
class TDokLoader;
class TRights;
class TDokReport;
class TDokServices;
class TNumbering;
class TSettings;
class TVariableList;
class TWindowCommands;
class TfrmDok;
struct TGroupPrintChoice;
struct TLayoutSettings;

// What a document window needs from the program around it. Hooks left empty switch their
// commands off (the dialogs of later windows install theirs).
// What a document window has done for it by the main window and the dialogs it shares.
enum class TDokTask {
    Drukuj,
    Wyslij,
    EksportujPdf,
    EksportujHtml,
    DaneDokumentu,
    DodajTowar,
    Towary,
    UstawieniaDokumentu,
    Help,
    OdswiezDane, // the buyer changed: an open data dialog shows it again
};

// The document window's commands; their actions keep the object names of the table.
enum class TDokCmd {
    DaneDokumentu,
    DodajTowar,
    Towary,
    Gotowe,
    Korekta,
    Help,
    ZnajdzNabywce,
    Nastepny,
    BlankietWplaty,
    Wyslij,
    UstawieniaDokumentu,
};

struct TFrmDokEnv {
    QSqlDatabase Db;
    std::shared_ptr<TDokServices> Services;
    int UserId = 0;
    TIssueOptions Options;
    TVariableList* DbMain = nullptr;  // database settings; remembered issue values go here
    TVariableList* RegMain = nullptr; // per-user values (MaximizeDokForm, LastNumerId, ...)
    TSettings* Program = nullptr;     // program settings; the margin procedure last used goes here
    QString DataFolder;               // per-user data folder (the group report)

    // Shows a newly made document window (similar document, correction) in the main window.
    std::function<void(TFrmDokBase*)> AddWindow;
    // Tasks run for this window by other windows.
    std::function<void(TfrmDok*, TDokTask task)> RunTask;
    std::function<bool(TDokTask task)> HasTask;
    // Picks a customer for the buyer (the customers table for selection); -1 when cancelled.
    std::function<int(int currentId)> SelectCustomer;
    // The dialog after an issue; the default shows "Dokument wystawiony".
    std::function<void(TfrmDok*)> AfterIssue;
    // Told of every issue and store before the dialog after it (sending to KSeF after issuing).
    std::function<void(TfrmDok*)> Issued;
    // The group print dialog; false when cancelled. The default is "Wybór stron do wydruku"
    // without the printer set-up.
    std::function<bool(TGroupPrintChoice&)> GroupPrintDialog;
    // The printer the image is laid out for and printed on (the program's printer set-up).
    QPrinter* Printer = nullptr;
    // Fills the print layout's settings from the program's settings before each rebuild.
    std::function<void(TLayoutSettings&)> FillLayoutSettings;
    // Opens a file with the program the system associates with it.
    std::function<void(const QString& path)> OpenExternal;
};

// The "Utwórz podobny" commands, in menu order; each action carries its kind in its data.
enum class SimilarKind {
    SameType, Faktura, FakturaUE, FakturaMarza, ProForma, ProFormaMarza, Wewnetrzna, Rachunek,
    Kosztorys, NotaKsiegowa, WZ,
};

// The type a "Utwórz podobny" command makes (0 for "Ten sam typ").
int SimilarTypeFor(SimilarKind kind, bool vatPayer);

// The document window: owns one document loader, shows the printed image, and runs the
// workflow commands around it (issuing, corrections, similar documents, buyer search,
// payment form file).
class TfrmDok : public TFrmDokBase {
    Q_OBJECT
public:
    explicit TfrmDok(TFrmDokEnv env, QWidget* parent = nullptr);
    ~TfrmDok() override;

    // The variants of creation; each throws KvError when the document cannot be made.
    static TfrmDok* CreateNew(const TFrmDokEnv& env, int dokTyp, int grupId = -1);
    static TfrmDok* CreateSimilar(const TFrmDokEnv& env, const TDokSprzedazy& source, int dokTyp = 0);
    static TfrmDok* CreateFromFile(const TFrmDokEnv& env, const QString& fileName);
    static TfrmDok* CreateFromStream(const TFrmDokEnv& env, const QByteArray& value);

    TDokLoader& Loader() const { return *m_loader; }
    TDokSprzedazy* Dok() const override;
    TpgPreview* Preview() const override { return m_preview; }
    TDokReport& Report() const { return *m_report; }
    void SaveToFile(const QString& fileName) override;
    void ReMakeReport() override;
    void RefreshReport();
    // The structured e-invoice FA(3) of the issued document, kept with it for sending (see
    // Fa3ForSending); the printout then shows its verification code. `offline`: the invoice
    // is issued offline (handed over before it is sent), its file never changes again and the
    // printout adds the certificate code. Throws KvError.
    QByteArray MakeKsefInvoice(bool offline = false);
    bool MaybeClose() override;

    void PrevPage();
    void NextPage();
    int PagesCount() const;
    int PageNumber() const;
    // Prints in the document's print mode; the document is marked printed. Throws KvError.
    void PrintReport(const QString& pages, int copies);
    void PrintOnCanvas(QPainter* canvas, int page, int dpi);

    void SetCaption();
    // The caption as for the image title.
    QString ReportTitle() const;

    // "Gotowe". The result says what happened; errors are shown, not thrown.
    TIssueResult Gotowe();
    // "Korekta": the new window (already handed to AddWindow), or nullptr.
    TfrmDok* Korekta();
    // "Utwórz podobny": the new window (already handed to AddWindow), or nullptr.
    TfrmDok* Similar(SimilarKind kind);
    // "Blankiet wpłaty": returns the file written, empty on failure (shown).
    QString BlankietWplaty();

    // Buyer search.
    void ShowBuyerSearch();
    void SetSearchText(const QString& text);
    bool RunSearch();       // the timer's work; true when a buyer was taken
    void NextBuyer();
    void SelectBuyer();
    // Takes the customer row as the buyer; false when it does not exist.
    bool TakeBuyer(int kontrId);
    QLineEdit* SearchBox() const { return m_search; }

    QAction* Command(const QString& objectName) const;
    QAction* Command(TDokCmd cmd) const;
    // Recomputes the commands' enabling and visibility.
    void UpdateCommands();

    // The last group issue's report file.
    QString GroupReportPath() const { return m_groupReport; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool takeBuyer(int kontrId, const TRights& rights);
    void loaded();
    void buildUi();
    void runTask(TDokTask task);
    bool ask(const QString& question);
    void warn(const QString& message);
    void error(const QString& message);
    void remember(const TDokStore::TRemembered& r);
    bool groupIssue(TDokStore& store);
    void refreshTick();
    void searchChanged(const QString& text);
    void storeMaximized();
    TfrmDok* openSimilar(int typ, bool euRates);
    bool vatPayer() const;
    void defaultAfterIssue();
    // The KSeF number and verification codes of the stored document for its printout.
    void applyKsefMarks();

    TFrmDokEnv m_env;
    QString m_ksefWarning; // the last KOD II warning shown, not repeated on every rebuild
    std::unique_ptr<TDokLoader> m_loader;
    std::unique_ptr<TDokReport> m_report;
    TpgPreview* m_preview = nullptr;
    QToolBar* m_toolBar = nullptr;
    QMenu* m_context = nullptr;
    QMenu* m_similar = nullptr;
    QLineEdit* m_search = nullptr;
    QAction* m_searchBoxAction = nullptr;
    QTimer* m_refresh = nullptr;
    QTimer* m_searchTimer = nullptr;
    std::unique_ptr<TWindowCommands> m_commands;
    QList<int> m_matches;
    int m_matchIndex = -1;
    bool NeedSearch = false;
    bool m_shown = false;
    bool m_closing = false;
    QString m_groupReport;
};
