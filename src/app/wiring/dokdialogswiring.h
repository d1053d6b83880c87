#pragma once

#include <functional>

#include <QObject>
#include <QPointer>

#include "app/docwindow/dokdialogenv.h"

class TfrmDok;
enum class TDokTask;
class TfrmDokSet;
class TfrmDokTowary;
class TfrmDokUstawienia;
class TfrmMain;
class TfrmNewDok;

// The dialogs that edit the document of the active document window, made once per database
// connection and kept by the main window: the data dialog, the lines list, the document
// settings and the new-document dialog.
class TDokDialogs : public QObject {
    Q_OBJECT
public:
    explicit TDokDialogs(TfrmMain& main);
    ~TDokDialogs() override;

    // The document window's tasks done by these dialogs: its data, lines and settings, and
    // showing the buyer again.
    static bool Handles(TDokTask task);
    void Run(TfrmDok* window, TDokTask task);

    // "&Nowy dokument...": the dialog, then the quick new command on OK.
    void NewDok();
    // "&Nowy": a document of the stored type.
    void QuickNew();
    // "&Numeracja dokumentów...": through the data dialog while it is visible.
    void NumberingTable();

    TfrmDokSet* DataDialog();
    TfrmDokTowary* LinesDialog();
    TfrmDokUstawienia* SettingsDialog();
    TfrmNewDok* NewDokDialog();
    TDokDialogEnv Env() const;

private:
    void ensureConnection();
    void follow();
    void target(TfrmDok* w);

    TfrmMain& m_main;
    QString m_connection;
    // The window the dialogs follow, held as an object: while a window is being destroyed its
    // children's signals still arrive, and it must not be taken for a TfrmDok then.
    QPointer<QObject> m_window;
    QPointer<TfrmDokSet> m_data;
    QPointer<TfrmDokTowary> m_lines;
    QPointer<TfrmDokUstawienia> m_settings;
    QPointer<TfrmNewDok> m_newDok;
    std::function<void()> m_numberingTable; // the main window's own command
    friend TDokDialogs* InstallDokDialogs(TfrmMain& main);
};

// Installs the dialogs in the main window (its NewDok and QuickNew commands); they live as long
// as the main window.
TDokDialogs* InstallDokDialogs(TfrmMain& main);
